#ifndef AUDIO_EVENT_INSTANCE_H
#define AUDIO_EVENT_INSTANCE_H

#include "kgeext-fmod-designer/Source/Event.h"
#include "kgeext-fmod-designer/Source/HandleFactory.h"
#include "kgeext-fmod-designer/kit/AudioKit.h"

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

public:

	//----------------------------------------------------------------//
	                    EventInstance       ( EventManager* manager, const Event& event, void* kitObject, bool raw );

	void                ApplyMuted          ();
	float               GetBeatFraction     ();
	float               GetDominantFrequency () const;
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
	void                SetFlag             ( u16 flag, bool on ) { m_uFlags = on ? ( m_uFlags | flag ) : ( m_uFlags & ~flag ); }
	void                SetParameter        ( int index, float value );
	void                SetPaused           ( bool paused );
	void                SetPitch            ( float ratio );
	void                SetPosition         ( const audiokit::Vector& position );
	void                SetVolume           ( float volume );
	void                Stop                ( bool immediate );
};

#endif
