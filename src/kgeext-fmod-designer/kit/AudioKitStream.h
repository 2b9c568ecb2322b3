#ifndef AUDIO_KIT_STREAM_H
#define AUDIO_KIT_STREAM_H

#include "kgeext-fmod-designer/kit/AudioKitSampleFile.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace audiokit {

//================================================================//
// Stream
//================================================================//
// A long sample file that one channel plays as it decodes: the stream
// thread opens it and keeps a ring of decoded frames ahead of the mixer,
// which takes them on its own thread (one writer, one reader).
class Stream {
private:

	FileAccess              m_files;
	std::string             m_name;
	int                     m_channels;
	bool                    m_loop;
	u64                     m_limit;            // frames to play; looping streams have none
	SampleFile              m_file;
	bool                    m_opened = false;
	u64                     m_decoded = 0;      // frames decoded since the start (stream thread)

	std::vector < s16 >     m_ring;
	size_t                  m_capacity;         // frames
	std::atomic < u64 >     m_written { 0 };
	std::atomic < u64 >     m_read { 0 };
	std::atomic < bool >    m_ended { false };  // nothing more will be written
	std::atomic < Result >  m_openResult { RESULT_OK };

	//----------------------------------------------------------------//
	bool        Decode              ( u32 frames );

public:

	static constexpr u32 RING_MS = 500;
	static constexpr u32 DECODE_FRAMES = 4096;   // at a time

	//----------------------------------------------------------------//
	// Stream thread: opens the file on the first call, then decodes until
	// the ring is full or the file (or the sound's length) is done.
	void        Fill                ();
	// Mixer: up to 'frames' decoded frames; fewer while the stream thread is
	// behind or once it is done.
	u32         Read                ( s16* samples, u32 frames );
	// Everything decoded was read and nothing more will come.
	bool        IsDone              () const { return m_ended && ( m_read.load () == m_written.load ()); }
	// Mixer: says so when the file could not be opened again to stream.
	void        ReportFailure       () const;
	            Stream              ( const FileAccess& files, const std::string& name, const SampleFormat& format, bool loop, u64 limit );
};

//================================================================//
// Streamer
//================================================================//
// The stream thread of a system: it tops up every playing stream whenever a
// stream is added and every few milliseconds.
class Streamer :
	public KitThread {
private:

	std::mutex                              m_mutex;
	std::condition_variable                 m_wake;
	std::vector < std::shared_ptr < Stream >>   m_streams;
	bool                                    m_stop = false;
	std::thread                             m_thread;       // last: it starts once the rest is made

	//----------------------------------------------------------------//
	void        Run                 ();

public:

	static constexpr u32 WAKE_MS = 20;

	//----------------------------------------------------------------//
	void        Add                 ( const std::shared_ptr < Stream >& stream );
	void        Remove              ( const Stream* stream );
	void        Stop                () override;
	            Streamer            ();
	            ~Streamer           () override;
};

} // namespace audiokit

#endif
