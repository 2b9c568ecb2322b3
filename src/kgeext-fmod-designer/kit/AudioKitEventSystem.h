#ifndef AUDIO_KIT_EVENT_SYSTEM_H
#define AUDIO_KIT_EVENT_SYSTEM_H

#include "kgeext-fmod-designer/kit/AudioKitProjectFile.h"
#include "kgeext-fmod-designer/kit/AudioKitSystem.h"

#include <map>

namespace audiokit {

class SoundEvent;
class EventGroup;
class EventProject;
class EventCategory;
class EventSystem;

// Fetching an event: a playable instance, or the event's facts only.
enum : u32 {
	EVENT_NONBLOCKING           = 1,
	EVENT_INFOONLY              = 4,
};

// Built-in event properties by index; user properties follow from
// EVENTPROPERTY_USER_BASE on.
enum {
	EVENTPROPERTY_MODE          = 14,   // int: MODE_2D or MODE_3D
	EVENTPROPERTY_MAX_DISTANCE  = 18,   // float; -1 when unlimited
	EVENTPROPERTY_3D_POSITION   = 19,   // int: MODE_3D_HEADRELATIVE or MODE_3D_WORLDRELATIVE
	EVENTPROPERTY_USER_BASE     = 53,
};

// Pitch units.
enum {
	PITCHUNITS_RAW              = 0,    // a quarter of an octave per unit: -1 ... 1 spans +-4 octaves
	PITCHUNITS_OCTAVES          = 1,
	PITCHUNITS_SEMITONES        = 2,
	PITCHUNITS_TONES            = 3,
};

// The kinds of the event callback.
enum {
	EVENT_CALLBACK_FINISHED         = 3,    // played to its end or stopped
	EVENT_CALLBACK_STOLEN           = 4,    // taken for a newer playback
	EVENT_CALLBACK_SOUNDDEF_CREATE  = 6,    // data1: the slot's name; data2: Sound** to fill
	EVENT_CALLBACK_SOUNDDEF_RELEASE = 7,    // data1: the slot's name; data2: the Sound given
};

typedef Result ( *EventCallback )( SoundEvent* event, int kind, void* data1, void* data2, void* userData );

struct EventInfo {
	int             mPositionMs = 0;
	int             mLengthMs = 0;          // -1: endless
	int             mInstancesActive = 0;   // of the event, not of this instance
	u32             mSystemId = 0;
	int             mMaxInstances = 0;      // in: room in mInstances; out: how many were written
	SoundEvent**         mInstances = nullptr;   // optional: the playing instances
};

struct ProjectInfo {
	int             mIndex = -1;
	int             mNumGroups = 0;
	int             mNumEvents = 0;
};

struct LoadInfo {
	int             mSize = sizeof ( LoadInfo );
	const char*     mEncryptionKey = nullptr;   // for scrambled banks
};

//================================================================//
// SoundEvent
//================================================================//
// One event of a project. The event's own object answers its facts; its
// instances (at most "max_playbacks", the oldest stolen for a new one) play.
class SoundEvent :
	public KitObject {
private:

	friend class EventGroup;
	friend class EventProject;
	friend class EventSystem;

	enum State { IDLE, PLAYING, ENDED };

	const EventDesc*        m_desc;
	EventGroup*             m_group;
	SoundEvent*                  m_owner;            // null for the event's own object
	u32                     m_systemId;
	int                     m_projectId;
	std::vector < SoundEvent* >  m_instances;        // the event's own object only
	std::vector < Sound* >  m_sounds;           // the event's own object only

	State                   m_state = IDLE;
	PlayClock               m_clock;
	bool                    m_paused = false;           // as asked of the instance
	bool                    m_held = false;             // its category is paused
	EventCategory*          m_category = nullptr;
	bool                    m_mute = false;
	float                   m_volume = 1.0f;
	float                   m_pitchOctaves = 0.0f;
	std::vector < float >   m_parameters;
	std::vector < bool >    m_keyedOff;
	Vector                  m_position = { 0.0f, 0.0f, 0.0f };
	Vector                  m_velocity = { 0.0f, 0.0f, 0.0f };
	float                   m_directOcclusion = 0.0f;
	float                   m_reverbOcclusion = 0.0f;
	EventCallback           m_callback = nullptr;
	void*                   m_userData = nullptr;
	ChannelGroup            m_channelGroup;
	std::vector < std::pair < const SoundDesc*, Sound* >> m_programmerSounds;

	//----------------------------------------------------------------//
	Result          AcquireChannels     ();
	void            ApplyPause          ();
	int             CountPlaying        () const;
	Result          DescProperty        ( int index, bool* isFloat, int* intValue, float* floatValue );
	void            Finish              ( int kind );
	bool            IsInstance          () const { return m_owner != nullptr; }
	const SoundEvent&    Master              () const { return m_owner ? *m_owner : *this; }
	void            Reset               ();
	Result          SampleResult        () const;
	u32             SoundMode           () const;
	void            UpdateChannelStops  ();

public:

	//----------------------------------------------------------------//
	Result      get3DAttributes         ( Vector* position, Vector* velocity );
	Result      get3DOcclusion          ( float* direct, float* reverb );
	Result      getChannelGroup         ( ChannelGroup** group );
	Result      getInfo                 ( int* index, const char** name, EventInfo* info );
	Result      getMute                 ( bool* mute );
	Result      getNumParameters        ( int* count );
	Result      getNumProperties        ( int* count );
	Result      getParameterName        ( int index, const char** name );
	Result      getParameterValue       ( int index, float* value );
	Result      getParentGroup          ( EventGroup** group );
	Result      getPaused               ( bool* paused );
	Result      getPitch                ( float* pitch, int units );
	Result      getPropertyByIndex      ( int index, int* value );
	Result      getPropertyByIndex      ( int index, float* value );
	Result      getPropertyName         ( int index, const char** name );
	Result      getVolume               ( float* volume );
	Result      isPlaying               ( bool* playing );
	Result      keyOffParameter         ( int index );
	Result      set3DAttributes         ( const Vector* position, const Vector* velocity );
	Result      set3DOcclusion          ( float direct, float reverb );
	Result      setCallback             ( EventCallback callback, void* userData );
	Result      setMute                 ( bool mute );
	Result      setParameterValue       ( int index, float value );
	Result      setPaused               ( bool paused );
	Result      setPitch                ( float pitch, int units );
	Result      setVolume               ( float volume );
	Result      start                   ();
	Result      stop                    ( bool immediate = false );

	//----------------------------------------------------------------//
	// An instance ready to start: a new one, an idle one, or the oldest
	// playing one, stolen (its callback hears so at once).
	Result          AcquireInstance     ( SoundEvent** instance );
	                SoundEvent               ( const EventDesc* desc, EventGroup* group, SoundEvent* owner, u32 systemId, int projectId );
	// False when the arena had no room for one of the event's sounds.
	bool            IsComplete          () const;
	bool            IsParameterKeyedOff ( int index ) const;
	// Decodes the event's short sample files ahead of play; drops them again.
	void            LoadSamples         ( const FileAccess& files );
	void            FreeSamples         ();
	// Holds the playing instances of a paused category, as a pause would.
	void            SetHeld             ( bool held );
	// Ends every playing instance with the finished callback.
	void            StopAll             ();
	// Ends the instances that reached their length; called by the system's update.
	void            Tick                ();
	                ~SoundEvent              () override;
};

//================================================================//
// EventGroup
//================================================================//
class EventGroup :
	public KitObject {
private:

	friend class EventProject;
	friend class EventSystem;

	const GroupDesc*        m_desc;
	EventProject*           m_project;
	int                     m_index;
	std::vector < SoundEvent* >  m_events;
	void*                   m_data = nullptr;   // the group's loaded sample data

public:

	//----------------------------------------------------------------//
	Result      freeEventData       ( SoundEvent* event, bool wait );
	Result      getEvent            ( const char* name, u32 mode, SoundEvent** event );
	Result      getInfo             ( int* index, const char** name );
	Result      getParentProject    ( EventProject** project );
	Result      loadEventData       ();

	//----------------------------------------------------------------//
	const std::vector < SoundEvent* >&   Events  () const { return m_events; }
	                EventGroup          ( const GroupDesc* desc, EventProject* project, int index );
	bool            IsLoaded            () const { return m_data != nullptr; }
	EventSystem&    Owner               () const;
	                ~EventGroup         () override;
};

//================================================================//
// EventProject
//================================================================//
class EventProject :
	public KitObject {
private:

	friend class EventSystem;

	EventSystem*                m_system;
	ProjectDesc                 m_desc;
	int                         m_index;
	std::vector < EventGroup* > m_groups;
	std::vector < SoundEvent* >      m_events;       // by project-local id

public:

	//----------------------------------------------------------------//
	Result      getEventByProjectID ( int id, u32 mode, SoundEvent** event );
	Result      getGroup            ( const char* name, EventGroup** group );
	Result      getGroupByIndex     ( int index, bool cacheEvents, EventGroup** group );
	Result      getInfo             ( ProjectInfo* info );
	Result      release             ();

	//----------------------------------------------------------------//
	const std::string&  Name            () const { return m_desc.mName; }
	EventSystem&        Owner           () const { return *m_system; }
	                    EventProject    ( EventSystem* system, const ProjectDesc& desc, int index );
	void                StopAll         ();
	void                Tick            ();
	                    ~EventProject   () override;
};

//================================================================//
// EventCategory
//================================================================//
class EventCategory :
	public KitObject {
private:

	EventSystem*    m_system;
	std::string     m_name;
	float           m_volume;
	bool            m_paused = false;
	bool            m_mute = false;
	ChannelGroup    m_channelGroup;

public:

	//----------------------------------------------------------------//
	Result      getChannelGroup     ( ChannelGroup** group );
	Result      getMute             ( bool* mute );
	Result      getName             ( const char** name );
	Result      getPaused           ( bool* paused );
	Result      getVolume           ( float* volume );
	Result      setMute             ( bool mute );
	Result      setPaused           ( bool paused );
	Result      setVolume           ( float volume );

	            EventCategory       ( EventSystem* system, const std::string& name, float volume );
	ChannelGroup&   Group               () { return m_channelGroup; }
	bool            IsPaused            () const { return m_paused; }
	const std::string&  Name            () const { return m_name; }
};

//================================================================//
// EventSystem
//================================================================//
class EventSystem :
	public KitObject {
private:

	System*                             m_system = nullptr;
	bool                                m_initialized = false;
	std::string                         m_mediaPath;
	std::vector < EventProject* >       m_projects;     // by project index; null once released
	std::map < std::string, EventCategory* > m_categories;
	u32                                 m_nextSystemId = 0;
	Vector                              m_listener [ 4 ];   // position, velocity, forward, up
	std::vector < ReverbPresetDesc >    m_reverbPresets;    // of every project loaded, in load order
	ReverbProperties                    m_reverb = REVERB_OFF;

	//----------------------------------------------------------------//
	Result          AddCategories       ( const ProjectDesc& desc );
	Result          Build               ( const ProjectDesc& desc, EventProject** project );
	void            ReadSampleFiles     ( ProjectDesc& desc, const std::string& folder );
	Result          FindProject         ( const std::string& name, EventProject** project );

public:

	//----------------------------------------------------------------//
	static Result   create              ( EventSystem** system );

	Result      get3DListenerAttributes ( int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up );
	Result      getCategory         ( const char* name, EventCategory** category );
	Result      getEvent            ( const char* path, u32 mode, SoundEvent** event );
	Result      getEventBySystemID  ( u32 id, u32 mode, SoundEvent** event );
	Result      getGroup            ( const char* path, bool cacheEvents, EventGroup** group );
	Result      getProject          ( const char* name, EventProject** project );
	Result      getReverbPreset     ( const char* name, ReverbProperties* properties, int* index );
	Result      getReverbPresetByIndex ( int index, ReverbProperties* properties, const char** name );
	Result      getReverbProperties ( ReverbProperties* properties );
	Result      getProjectByIndex   ( int index, EventProject** project );
	Result      getSystemObject     ( System** system );
	Result      init                ( int maxChannels, u32 flags, void* extraDriverData, u32 eventFlags );
	Result      load                ( const char* name, const LoadInfo* info, EventProject** project );
	Result      release             ();
	Result      set3DListenerAttributes ( int listener, const Vector* position, const Vector* velocity, const Vector* forward, const Vector* up );
	Result      setMediaPath        ( const char* path );
	Result      setReverbProperties ( const ReverbProperties* properties );
	Result      update              ();

	//----------------------------------------------------------------//
	                EventSystem         ();
	u32             NextSystemId        () { return m_nextSystemId++; }
	EventCategory*  FindCategory        ( const std::string& name ) const;
	void            ForgetProject       ( EventProject* project );
	// Holds or frees every playing instance of the category's events.
	void            HoldCategory        ( const std::string& name, bool held );
	System&         LowLevel            () { return *m_system; }
	                ~EventSystem        () override;
};

} // namespace audiokit

#endif
