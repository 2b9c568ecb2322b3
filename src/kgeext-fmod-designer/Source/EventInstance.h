#ifndef AUDIO_EVENT_INSTANCE_H
#define AUDIO_EVENT_INSTANCE_H

#include "kgeext-fmod-designer/Source/Event.h"
#include "kgeext-fmod-designer/Source/HandleFactory.h"
#include "kgeext-fmod-designer/kit/AudioKit.h"

#include <string>
#include <utility>
#include <vector>

class EventManager;

namespace audiokit {
class Channel;
class ChannelGroup;
class SoundEvent;
class Sound;
}

//================================================================//
// DuckingRequestHandle
//================================================================//
struct DuckingRequestHandle {
	static constexpr s32 kINVALID_HANDLE = -1;
	s32     m_id = kINVALID_HANDLE;
};

//================================================================//
// EventInstance
//================================================================//
// One playback: owns the kit event (or, for a raw sound, the kit channel)
// that sounds, and offers what scripts may do to it. Every operation answers
// its stated fallback while no kit object plays.
class EventInstance {
public:

	enum : u16 {
		kSIF_RawSound           = 0x0001,
		kSIF_3D                 = 0x0002,
		kSIF_RetriggerRadius    = 0x0004,
		kSIF_DistanceCutoff     = 0x0008,
		kSIF_UnloadOnSilence    = 0x0010,
		kSIF_Released           = 0x0020,
		kSIF_KeepAlive          = 0x0040,
		kSIF_Muted              = 0x0080,
		kSIF_HeadRelative       = 0x0100,
		kSIF_DelayedStart       = 0x0400,
		kSIF_ResidentVoice      = 0x1000,
	};

	u16                             m_uFlags;
	u32                             m_uTime = 0;            // ms to the next check or delayed start
	void*                           m_pInternalData;        // audiokit::SoundEvent, or audiokit::Channel when raw
	Event                           m_event;
	Handle < EventInstance >        m_handle;
	audiokit::Sound*                m_pResidentVoice = nullptr;
	audiokit::Vector                m_position = { 0.0f, 0.0f, 0.0f };
	DuckingRequestHandle            m_duckingRequest;
	EventManager*                   m_pManager;

private:

	//----------------------------------------------------------------//
	audiokit::Channel*  Channel             () const { return ( audiokit::Channel* )m_pInternalData; }
	audiokit::SoundEvent*    KitEvent            () const { return ( audiokit::SoundEvent* )m_pInternalData; }
	bool                IsRaw               () const { return GetFlag ( kSIF_RawSound ); }
	// The sound whose markers give the timing data: the raw channel's, else the
	// first of the event's channels that has a marker.
	audiokit::Sound*    MarkedSound         () const;
	// The raw channel, or the channels of the event's group, with their sounds.
	typedef std::pair < std::vector < audiokit::Channel* >, std::vector < audiokit::Sound* >> Voices;
	Voices              GetVoices           () const;

public:

	//----------------------------------------------------------------//
	                    EventInstance       ( EventManager* manager, const Event& event, void* kitObject, bool raw );

	static constexpr int kNUM_SPEAKER_LEVELS = 6;
	static constexpr size_t kMAX_SUB_SOUND_NAME = 31;

	void                ApplyMuted          ();
	float               GetBeatFraction     ();
	float               GetDominantFrequency () const;
	// Position over length of the first channel; -1 when either can't be read.
	float               GetElapsed          ();
	// Seconds of the first channel's sound; 0 when none.
	float               GetLength           ();
	// The first channel's sound's name, at most 31 characters.
	std::string         GetSubSoundName     ();
	// True while any of its sounds is still opening, connecting, buffering or seeking.
	bool                IsLoading           ();
	bool                GetFlag             ( u16 flag ) const { return ( m_uFlags & flag ) != 0; }
	float               GetMeasureFraction  ();
	int                 GetNumChannels      ();
	float               GetParameter        ( int index );
	float               GetPitch            ();
	float               GetTempo            ();
	u32                 GetTime             ( bool perChannel );
	float               GetTimeSeconds      ( bool perChannel ) { return GetTime ( perChannel ) * 0.001f; }
	void                GetTimingData       ( std::vector < float >& times );
	float               GetVolume           ();
	bool                IsPaused            ();
	void                KeyOff              ( int index );
	void                MakeResidentVoice   ( audiokit::Sound* ptr );
	void                Mute                ( bool muted );
	audiokit::Sound*    ReadResidentVoice   () const;
	void                ReleaseResidentVoice ();
	// Every channel starts (flag) or stops (else) 'ms' from now on the DSP clock.
	void                Schedule            ( u32 ms, bool start );
	void                Set3DOcclusion      ( float occlusion );
	void                Set3DPanLevel       ( float level );
	void                SetFlag             ( u16 flag, bool on ) { m_uFlags = on ? ( m_uFlags | flag ) : ( m_uFlags & ~flag ); }
	// Seconds; an end of -1 is each sound's end.
	void                SetLoopPoints       ( float fStartTime, float fEndTime );
	void                SetSpeakerLevels    ( const float* left, const float* right );
	// Seconds from the start, on every channel.
	void                SetTime             ( float fTime );
	void                SetParameter        ( int index, float value );
	void                SetPaused           ( bool paused );
	void                SetPitch            ( float ratio );
	void                SetPosition         ( const audiokit::Vector& position );
	void                SetVolume           ( float volume );
	void                Stop                ( bool immediate );
};

#endif
