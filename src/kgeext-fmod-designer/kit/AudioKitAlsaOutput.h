#ifndef AUDIO_KIT_ALSA_OUTPUT_H
#define AUDIO_KIT_ALSA_OUTPUT_H

#include "kgeext-fmod-designer/kit/AudioKitOutput.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;

namespace audiokit {

//================================================================//
// AlsaOutput
//================================================================//
// The sound device. The mixer hands its frames over on its own thread (in
// System::update, at the caller's pace); a device thread of this output
// writes them on to ALSA a period at a time, blocking on the device. The
// ring between them starts playing once it holds a lead of frames, so that
// the caller's uneven updates don't run the device dry; when it does run
// dry the device gets silence until the lead is back. A device that fails
// for good ends the thread, and the next write answers false.
class AlsaOutput :
	public Output,
	public KitThread {
private:

	snd_pcm_t*              m_pcm = nullptr;
	std::string             m_device;
	std::thread             m_thread;
	std::mutex              m_mutex;
	std::condition_variable m_ready;

	// Guarded by the mutex: the ring of stereo frames, the thread's state.
	std::vector < s16 >     m_ring;
	size_t                  m_read = 0;         // frame index
	size_t                  m_count = 0;        // frames waiting
	bool                    m_buffering = true;
	bool                    m_stop = false;
	bool                    m_lost = false;
	std::string             m_problem;

	u32                     m_period = 0;       // frames written to the device at a time
	u32                     m_lead = 0;         // frames the ring gathers before it plays
	u32                     m_periodMs = 0;

	//----------------------------------------------------------------//
	void        Take                ( s16* period );
	void        Run                 ();
	bool        WriteDevice         ( const s16* period, std::string& problem );

public:

	static constexpr u32 PERIOD_MS = 10;
	static constexpr u32 LEAD_MS = 70;          // two updates of a 30 Hz caller and some slack
	static constexpr u32 RING_MS = 250;         // beyond this the oldest frames are dropped
	static constexpr u32 DEVICE_LATENCY_US = 40000;

	//----------------------------------------------------------------//
	bool        Open                ( const std::string& device, int rate, std::string& problem );
	void        Stop                () override;
	bool        Write               ( const float* frames, u32 count, std::string& problem ) override;
	            ~AlsaOutput         () override;
};

} // namespace audiokit

#endif
