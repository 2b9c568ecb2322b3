#ifndef AUDIO_EVENT_MANAGER_H
#define AUDIO_EVENT_MANAGER_H

#include "kgeext-fmod-designer/Source/EventInstance.h"
#include "kgeext-fmod-designer/Source/EventProperties.h"
#include "kgeext-fmod-designer/Source/VoiceLRU.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class DspEffect;

namespace audiokit {
class Channel;
class EventCategory;
class EventSystem;
class Geometry;
struct DSPState;
class System;
}

//================================================================//
// CaptureBuffer
//================================================================//
// What a raw sound played through its effects, as 16-bit samples; samples
// past the capacity are dropped.
struct CaptureBuffer {
	static constexpr u32 kCAPACITY = ( 2u << 20 ) / sizeof ( s16 );

	s16             m_aSamples [ kCAPACITY ];
	u32             m_uCount;

	void            Append          ( float sample );
};

//================================================================//
// CategoryState
//================================================================//
// What the manager holds for a kit category a script or event has named: the
// kit gets 0 while muted, else base x duck level x volume.
struct CategoryState {
	std::string                 m_name;
	bool                        m_bMuted = false;
	bool                        m_bPaused = false;
	float                       m_fVolume = 1.0f;
	float                       m_fDuckLevel = 1.0f;
	float                       m_fBaseVolume = 1.0f;
	audiokit::EventCategory*    m_pCategory = nullptr;
};

//================================================================//
// ReverbInstance
//================================================================//
// One weighted reverb setting; the tick blends them into the kit's reverb.
struct ReverbInstance {
	static constexpr int kNUM_BLENDED = 12;

	float                       m_fWeight = 0.0f;
	std::string                 m_name;
	Handle < ReverbInstance >   m_handle;
	float                       m_afValues [ kNUM_BLENDED ] = {};
};

//================================================================//
// VoiceLineEntry
//================================================================//
// Where a line code's line lives: its sub-sound and bank, and its length.
struct VoiceLineEntry {
	u16             m_line = 0xFFFF;
	u16             m_bank = 0xFFFF;
	float           m_fDuration = 0.0f;     // seconds
};

// A voice project's line list: (line code, duration in seconds) in sub-sound order.
typedef std::vector < std::pair < std::string, float >> VoiceLineList;

//================================================================//
// EventManagerInitParams
//================================================================//
// The start-up settings a script hands to KGEFmodEventMgr.init.
struct EventManagerInitParams {
	s32             m_iSoundMemoryMB = 32;
	s32             m_iRsxMemoryMB = 0;
	s32             m_iVoiceLRUBufferMB = 0;
	s32             m_iVoiceLRUMaxMB = 0;
	s32             m_iNumVirtualChannels = 256;
	s32             m_iNumRealChannels = 32;
	s32             m_iNumPCMCodecs = 16;
	s32             m_iNumADPCMCodecs = 32;
	s32             m_iNumCompressedCodecs = 32;
	s32             m_iMaxInputChannels = 6;
	bool            m_bEnableSoundSystem = true;
	bool            m_bEnableDistantLowpass = false;
	bool            m_bEnableEnvironmentalReverb = true;
	bool            m_bEnableNear2DBlend = false;
	bool            m_bEnableAuditioning = false;
	bool            m_bEnableProfiling = false;
	bool            m_bEnableFsCallbacks = false;
	bool            m_bEnableRightHandedCoordinates = false;
	bool            m_bDisableSound = false;
	float           m_fDopplerScale = 0.0f;
	std::string     m_soundName;        // names recorded and processed raw sounds
};

//================================================================//
// GroupData
//================================================================//
struct GroupData {
	std::string     m_path;
	s32             m_iRefCount = 0;
	float           m_fPendingUnloadTime = 0.0f;
	s32             m_iProjectIndex = -1;
	s32             m_iGroupIndex = -1;
};

//================================================================//
// EventManager
//================================================================//
// The audio extension's one process-wide object: owns the kit's event
// system and its memory pool, the projects' groups, the live event instances
// and the listener. It does nothing with the kit until Init.
class EventManager {
public:

	static constexpr u32    kLOG_TRACE = 4;         // printed only above the status level
	static constexpr float  kTICK_PERIOD = 1.0f / 30.0f;
	static constexpr s32    kMAX_SOUND_MEMORY_MB = 1024;
	static constexpr s32    kMAX_VOICE_LRU_MB = 4095;
	static constexpr s32    kMAX_VOICE_LINES = 3;
	static constexpr float  kPENDING_UNLOAD_SECONDS = 5.0f;
	static constexpr float  kDUCK_RATE = 2.5f;          // duck level change per second
	static constexpr const char* kDEFAULT_REVERB = "DEFAULT_REVERB";
	static constexpr int    kMAX_RETRIGGER_INSTANCES_LISTED = 100;
	static constexpr u32    kCHECK_DELAY_MS = 896;      // plus 0 ... 255, so records spread their checks
	static constexpr u32    kFILE_BLOCK_SIZE = 2048;
	static constexpr u32    kSTREAM_BUFFER_SIZE = 16384;
	static constexpr u32    kEVENT_INIT_FLAGS = 2;
	static constexpr u32    kEMULATED_DSP_BUFFER_LENGTH = 1024;
	static constexpr int    kEMULATED_DSP_BUFFERS = 10;
	static constexpr int    kSIGMATEL_FORMAT = 5;
	// The default bank key, passed to the kit with every project load for
	// scrambled banks; a build may set its own with SetBankKey.
	static constexpr const char* kDEFAULT_BANK_KEY = "KGEAudio10";
	// Raw sounds: the recording sound (5 s of mono 16-bit at 48000 Hz), how long
	// the input runs before it is monitored, the spectrum read, and the category
	// raw sounds play in.
	static constexpr u32    kRECORD_BYTES = 480000;
	static constexpr int    kRECORD_RATE = 48000;
	static constexpr u32    kRECORD_LEAD_MS = 200;
	static constexpr u32    kRECORD_MODE = 0x448;      // user sound, software, 2D
	static constexpr u32    kPROCESSED_MODE = 0x1848;  // raw bytes from memory, software, 2D
	static constexpr int    kSPECTRUM_VALUES = 8192;
	static constexpr float  kSPECTRUM_FLOOR = 0.01f;   // smaller peaks are noise
	static constexpr float  kSPECTRUM_BIN_HZ = 2.9296875f;
	static constexpr const char* kRAW_SOUND_CATEGORY = "Voice/Main";

	struct Range {
		float   m_fMin = 0.0f;
		float   m_fMax = 0.0f;
	};

private:

	audiokit::EventSystem*                      m_pEventSystem = nullptr;
	void*                                       m_pMemoryPool = nullptr;
	u32                                         m_uMemoryPoolSize = 0;
	bool                                        m_bInitialized = false;
	EventManagerInitParams                      m_initParams;
	std::string                                 m_bankKey = kDEFAULT_BANK_KEY;
	std::map < std::string, GroupData >         m_aGroups;
	std::vector < GroupData >                   m_aPendingUnloads;
	std::map < std::string, EventProperties >   m_aEventProperties;

	HandleFactory < EventInstance >             m_instanceHandles;
	std::vector < EventInstance* >              m_aInstances;
	std::map < std::string, float >             m_aRetriggerCooldowns;
	float                                       m_fTickAccumulator = 0.0f;

	audiokit::Vector                            m_listenerPosition = { 0.0f, 0.0f, 0.0f };
	audiokit::Vector                            m_listenerVelocity = { 0.0f, 0.0f, 0.0f };
	audiokit::Vector                            m_listenerForward = { 0.0f, 0.0f, 1.0f };
	audiokit::Vector                            m_listenerUp = { 0.0f, 1.0f, 0.0f };
	audiokit::Vector                            m_listenerRight = { -1.0f, 0.0f, 0.0f };

	Range                                       m_distantOcclusionRange;
	float                                       m_fDistantOcclusion = 0.0f;
	Range                                       m_near2DRange;
	float                                       m_fNear2DBlend = 0.0f;

	std::map < std::string, CategoryState* >    m_aCategories;
	HandleFactory < ReverbInstance >            m_reverbHandles;
	std::vector < ReverbInstance* >             m_aReverbInstances;
	std::string                                 m_defaultReverbName;
	std::map < std::string, int >               m_aReverbPresetCache;

	struct DuckingRequest {
		std::vector < std::string >     m_aCategories;
		std::vector < float >           m_aVolumes;
		float                           m_fTime;
		s32                             m_id;
	};
	std::vector < DuckingRequest >              m_aDuckingRequests;
	s32                                         m_iNextDuckingId = 0;

	std::vector < VoiceLineEntry >              m_aVoiceLines;      // by line code
	std::vector < std::string >                 m_aVoiceBanks;
	s32                                         m_iScrambledBanks = 0;
	VoiceLRU                                    m_voiceLRU { *this };
	s32                                         m_iNumActiveVoices = 0;

	// Raw sounds the manager made and still holds (recorded and processed);
	// whatever is left of them goes with the kit at shutdown.
	std::set < audiokit::Sound* >               m_aRawSounds;

	static audiokit::Sound*                     sg_pRecordedSound;
	static audiokit::Channel*                   sg_pMonitorChannel;
	static CaptureBuffer*                       sg_pCaptureBuffer;

	friend class VoiceLRU;

	//----------------------------------------------------------------//
	EventInstance*      AddLive             ( EventInstance* record );
	void                AddReverbRecord     ( const std::string& name, float weight, const audiokit::ReverbProperties& properties );
	void                BlendReverb         ();
	void                DeleteCategoriesAndReverbs ();
	void                UpdateDucking       ( float elapsed );
	void                ApplyListener       ();
	void                AdoptRawSound       ( audiokit::Sound* sound, Event& out, const char* defaultName );
	static audiokit::Result CopyDspRead     ( audiokit::DSPState* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels, int outchannels );
	void                EndRawSounds        ();
	static audiokit::Result OnMonitorChannelCallback ( audiokit::Channel* channel, int kind, void* data1, void* data2 );
	static audiokit::Result OnRawChannelCallback ( audiokit::Channel* channel, int kind, void* data1, void* data2 );
	audiokit::Channel*  StartRawChannel     ( audiokit::Sound* sound, const DspEffect* chain, bool silent );
	bool                CheckRetriggerRadius ( const audiokit::Vector& position, Event& event, const EventProperties& properties, EventInstance* record );
	bool                FreeGroupData       ( const GroupData& group, bool wait );
	void                EndResidentVoice    ( EventInstance* record );
	static u32          NextCheckDelay      ();
	static audiokit::Result OnEventCallback ( audiokit::SoundEvent* event, int kind, void* data1, void* data2, void* pUserData );
	void                OnInstanceEnded     ( EventInstance* pInstance );
	void                TickInstance        ( EventInstance* record, u32 stepMs );
	void                TickInstances       ( float elapsed );
	void                TickRetriggerCooldowns ( float elapsed );
	void                UpdateDistanceEffects ();
	audiokit::Vector    WorldPosition       ( const audiokit::Vector& position, bool headRelative ) const;
	audiokit::System*   LowLevel            () const;
	bool                OpenOutput          ( audiokit::System& system, u32 lowLevelFlags );
	bool                StartKit            ();
	bool                StartSoundSystem    ();

public:

	//----------------------------------------------------------------//
	static EventManager&    Get                 ();
	// The name before its first '_'; false (and the whole name) without one.
	static bool             GetBankPrefix       ( const std::string& name, std::string& prefix );
	// False, with one warning per kind of position, for a point that isn't finite.
	static bool             IsFinitePosition    ( const audiokit::Vector& position, const char* what );

	//----------------------------------------------------------------//
	                        EventManager        () = default;
	                        EventManager        ( const EventManager& ) = delete;
	EventManager&           operator =          ( const EventManager& ) = delete;
	                        ~EventManager       ();

	Handle < ReverbInstance > AddReverbInstance ( const std::string& presetName );
	// An occluding unit cube (corners at +-0.5) for the caller to place; none
	// while stopped or when the kit refuses.
	audiokit::Geometry*     CreateOcclusionBox  ();
	// The strongest spectrum bin above the noise floor among the first 'count'
	// of a channel's output (0 when none); the kit's result tells whether it read.
	static int              DominantBin         ( audiokit::Channel& channel, size_t count, audiokit::Result& result );
	// Releases a raw sound's kit sound and forgets it; warns for other events.
	void                    DestroyRawSound     ( Event& event );
	static const CaptureBuffer* GetCaptureBuffer () { return sg_pCaptureBuffer; }
	// The strongest frequency of the recording input in Hz; 0 while nothing
	// is monitored or when the spectrum can't be read.
	float                   GetInputDominantFrequency ();
	audiokit::System*       GetLowLevel         () const { return this->LowLevel (); }
	static audiokit::Channel* GetMonitorChannel () { return sg_pMonitorChannel; }
	static audiokit::Sound* GetRecordedSound    () { return sg_pRecordedSound; }
	// What the last raw sound played, as a raw sound; an empty event when
	// nothing was captured.
	void                    MakeProcessedSound  ( Event& out );
	// Plays a raw sound paused, through the chain and the capturing unit; the
	// capture stays open until MakeProcessedSound.
	Handle < EventInstance > PlayRawSound       ( Event& event, const DspEffect* chain, bool silent );
	void                    StartRecording      ();
	// Hands the recording to 'out' as a raw sound, or releases it without one.
	void                    StopRecording       ( Event* out );
	void                    ApplyCategoryVolume ( CategoryState* pCategoryState );
	EventInstance*          CreateInstance      ( Event& event, bool keepAlive, const audiokit::Vector* position, EventInstance* existing, s32 lineCode = -1 );
	bool                    FillEventProperties ( const std::string& name, EventProperties& properties );
	void                    Finalize            ();
	int                     GetActiveInstanceCount ( Event& event );
	CategoryState*          GetCategory         ( const std::string& name );
	float                   GetCategoryVolume   ( const std::string& name, bool fromKit );
	const std::string&      GetDefaultReverbName () const { return m_defaultReverbName; }
	std::vector < std::string > GetDuckedCategories () const;
	audiokit::Result        GetReverbPreset     ( const std::string& name, audiokit::ReverbProperties& properties );
	const std::vector < ReverbInstance* >& GetReverbInstances () const { return m_aReverbInstances; }
	const EventProperties*  GetEventProperties  ( const Event& event );
	GroupData*              GetGroupData        ( const std::string& path );
	const std::vector < EventInstance* >& GetInstances () const { return m_aInstances; }
	const audiokit::Vector& GetListenerPosition () const { return m_listenerPosition; }
	const std::vector < GroupData >& GetPendingUnloads () const { return m_aPendingUnloads; }
	audiokit::EventSystem*  GetEventSystem      () const { return m_pEventSystem; }
	const EventManagerInitParams& GetInitParams () const { return m_initParams; }
	bool                    Init                ( const EventManagerInitParams& params );
	bool                    IsCategoryMuted     ( const std::string& name );
	bool                    IsCategoryPaused    ( const std::string& name );
	bool                    IsInitialized       () const { return m_bInitialized; }
	bool                    LoadGroup           ( const std::string& path );
	bool                    LoadProject         ( const char* szProject );
	bool                    LoadVoiceProject    ( const char* name, const VoiceLineList* list );
	s32                     GetNumActiveVoices  () const { return m_iNumActiveVoices; }
	const std::vector < std::string >& GetVoiceBanks () const { return m_aVoiceBanks; }
	const VoiceLineEntry*   GetVoiceLine        ( s32 lineCode ) const;
	size_t                  GetVoiceLineCount   () const { return m_aVoiceLines.size (); }
	VoiceLRU&               GetVoiceLRU         () { return m_voiceLRU; }
	bool                    IsVoiceBankPresent  ( const std::string& name ) const;
	bool                    IsVoiceLineReady    ( s32 lineCode ) const;
	// Whether a live record still plays this cached line sound.
	bool                    IsVoiceSoundPlaying ( const audiokit::Sound* sound ) const;
	void                    PreloadVoiceLine    ( Event& event, s32 lineCode );
	bool                    UnloadAllVoiceProjects ();
	// The bank key while any scrambled bank is loaded, else none.
	const char*             VoiceBankKey        () const { return m_iScrambledBanks > 0 ? m_bankKey.c_str () : nullptr; }
	void                    MuteAll             ( bool muted );
	void                    MuteCategory        ( const std::string& name, bool muted );
	void                    PauseCategory       ( const std::string& name, bool paused );
	Handle < EventInstance > PlayEvent2D        ( Event& event, bool keepAlive, s32 lineCode = -1 );
	Handle < EventInstance > PlayEvent3D        ( Event& event, const audiokit::Vector& position, bool keepAlive, s32 lineCode = -1 );
	void                    SetBankKey          ( const char* key ) { m_bankKey = key ? key : ""; }
	void                    ReleaseDucking      ( DuckingRequestHandle& handle );
	void                    RemoveReverbInstance ( ReverbInstance* record );
	void                    RequestDucking      ( DuckingRequestHandle& handle, const std::vector < std::string >& categories, const std::vector < float >& volumes, float time );
	void                    ResetDefaultReverb  ();
	void                    SetCategoryVolume   ( const std::string& name, float volume );
	void                    SetDefaultReverb    ( const std::string& reverbName );
	void                    SetDistantOcclusion ( float minimum, float maximum, float value );
	void                    SetListener         ( const audiokit::Vector& position, const audiokit::Vector& right );
	void                    SetNear2DBlend      ( float minimum, float maximum, float value );
	void                    SetReverbWeight     ( ReverbInstance* record, float weight ) { record->m_fWeight = weight; }
	void                    Shutdown            ();
	void                    StopAll             ();
	void                    TickPendingUnloads  ( float seconds );
	bool                    UnloadEvent         ( Event& event, bool wait );
	bool                    UnloadGroup         ( const std::string& path, bool immediate );
	void                    UnloadPendingUnloads ( bool wait );
	bool                    UnloadProject       ( const char* szProject );
	void                    Update              ( float seconds );
	void                    UpdateDuckingVolumes ( const DuckingRequestHandle& handle, const std::vector < float >& volumes );
};

#endif
