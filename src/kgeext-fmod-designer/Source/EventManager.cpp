#include "kgeext-fmod-designer/Source/EventManager.h"
#include "kgeext-fmod-designer/Source/FmodFileCallbacks.h"
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"

#include "kgecore/core/KGELogMgr.h"
#include "zlcore/zl_mem.h"

#include <cmath>
#include <cstring>

using namespace audiokit;

namespace {

// Built-in event properties and their values that mark 3D and head-relative events.
constexpr int kPROPERTY_MODE = 14;
constexpr int kPROPERTY_MAX_DISTANCE = 18;
constexpr int kPROPERTY_3D_POSITION = 19;
constexpr int kPROPERTY_USER_BASE = 53;
constexpr int kMODE_3D = 16;
constexpr int kPOSITION_HEAD_RELATIVE = 0x40000;

constexpr const char* kDUCK_PREFIX = "Duck_";

//----------------------------------------------------------------//
Result OnSystemCallback ( System* system, int kind, void* data1, void* data2 ) {
	static bool reported = false;
	if (( kind == SYSTEM_CALLBACK_MEMORYALLOCATIONFAILED ) && !reported ) {
		reported = true;
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "ZOMG, we ran out of sound memory. Someone tell team Audio to look into it ASAP!" );
	}
	else if (( kind == SYSTEM_CALLBACK_THREADDESTROYED ) || ( kind == SYSTEM_CALLBACK_BADDSPCONNECTION )) {
		KGE_ASSERT ( false );
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
// Reads one user property into the record; names are compared exactly.
void ReadUserProperty ( audiokit::SoundEvent& event, int index, const std::string& name, EventProperties& properties ) {
	int intValue = 0;
	float floatValue = 0.0f;
	if ( name == "UnloadOnSilence" ) {
		if (( event.getPropertyByIndex ( index, &intValue ) == RESULT_OK ) && intValue ) properties.m_bUnloadOnSilence = true;
	}
	else if ( name == "MaxRetriggerInstances" ) {
		if ( event.getPropertyByIndex ( index, &intValue ) == RESULT_OK ) properties.m_iMaxRetriggerInstances = intValue;
	}
	else if ( name == "MinRetriggerTime" ) {
		if ( event.getPropertyByIndex ( index, &floatValue ) == RESULT_OK ) properties.m_fMinRetriggerTime = floatValue;
	}
	else if ( name == "DelayTime" ) {
		if ( event.getPropertyByIndex ( index, &floatValue ) == RESULT_OK ) properties.m_fDelayTime = floatValue;
	}
	else if ( name == "RetriggerRadius" ) {
		if ( event.getPropertyByIndex ( index, &floatValue ) == RESULT_OK ) properties.m_fRetriggerRadius = floatValue;
	}
	else if ( name == "DisableCutoff" ) {
		if (( event.getPropertyByIndex ( index, &intValue ) == RESULT_OK ) && ( intValue == 1 )) properties.m_fMaxDistance = -1.0f;
	}
	else if ( name.find ( kDUCK_PREFIX ) != std::string::npos ) {
		float volume = event.getPropertyByIndex ( index, &floatValue ) == RESULT_OK ? floatValue : 1.0f;
		properties.m_aDuckingCategories.push_back ( name.substr ( strlen ( kDUCK_PREFIX )));
		properties.m_aDuckingVolumes.push_back ( volume );
	}
}

} // namespace

//================================================================//
// EventManager
//================================================================//

//----------------------------------------------------------------//
// The process-wide manager, built at program start and destroyed at exit.
EventManager& EventManager::Get () {
	static EventManager manager;
	return manager;
}

//----------------------------------------------------------------//
// Non-finite points would poison the kit's distance sums; skipping them keeps
// the last good one. One warning per kind keeps a per-frame fault from
// flooding the log.
bool EventManager::IsFinitePosition ( const Vector& position, const char* what ) {
	if ( std::isfinite ( position.x ) && std::isfinite ( position.y ) && std::isfinite ( position.z )) return true;
	static std::map < std::string, bool > warned;
	if ( !warned [ what ]) {
		warned [ what ] = true;
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Skipped a %s position that is not a finite number; keeping the last one.", what );
	}
	return false;
}

//----------------------------------------------------------------//
// At process exit nothing is asked of the kit: only the records go.
EventManager::~EventManager () {
	for ( EventInstance* instance : m_aInstances ) {
		delete instance;
	}
}

//----------------------------------------------------------------//
bool EventManager::FillEventProperties ( const std::string& name, EventProperties& properties ) {

	audiokit::SoundEvent* event = nullptr;
	if ( !m_pEventSystem || ( m_pEventSystem->getEvent ( name.c_str (), EVENT_INFOONLY, &event ) != RESULT_OK ) || !event ) return false;

	properties.m_name = name;
	EventGroup* group = nullptr;
	EventProject* project = nullptr;
	ProjectInfo projectInfo;
	if (( event->getParentGroup ( &group ) != RESULT_OK )
		|| ( group->getParentProject ( &project ) != RESULT_OK )
		|| ( project->getInfo ( &projectInfo ) != RESULT_OK )) {
		return false;
	}
	properties.m_iProjectIndex = projectInfo.mIndex;

	EventInfo info;
	int eventId = -1;
	if ( event->getInfo ( &eventId, nullptr, &info ) != RESULT_OK ) return false;
	properties.m_iEventId = eventId;
	properties.m_bEndless = info.mLengthMs < 0;
	properties.m_fDuration = info.mLengthMs / 1000.0f;

	int mode = 0;
	int position = 0;
	float maxDistance = -1.0f;
	properties.m_b3D = ( event->getPropertyByIndex ( kPROPERTY_MODE, &mode ) == RESULT_OK ) && ( mode == kMODE_3D );
	properties.m_bHeadRelative = ( event->getPropertyByIndex ( kPROPERTY_3D_POSITION, &position ) == RESULT_OK ) && ( position == kPOSITION_HEAD_RELATIVE );
	if ( event->getPropertyByIndex ( kPROPERTY_MAX_DISTANCE, &maxDistance ) == RESULT_OK ) properties.m_fMaxDistance = maxDistance;

	int parameters = 0;
	event->getNumParameters ( &parameters );
	for ( int i = 0; i < parameters; ++i ) {
		const char* parameterName = nullptr;
		if (( event->getParameterName ( i, &parameterName ) == RESULT_OK ) && parameterName ) properties.m_aParameters [ parameterName ] = i;
	}

	int count = 0;
	event->getNumProperties ( &count );
	for ( int i = kPROPERTY_USER_BASE; i < count; ++i ) {
		const char* propertyName = nullptr;
		if (( event->getPropertyName ( i, &propertyName ) == RESULT_OK ) && propertyName ) ReadUserProperty ( *event, i, propertyName, properties );
	}
	return true;
}

//----------------------------------------------------------------//
// Tears the running manager down: the kit first, then the records. Groups and
// pending unloads keep their entries.
void EventManager::Finalize () {
	if ( !m_bInitialized ) return;
	this->Shutdown ();
	for ( EventInstance* instance : m_aInstances ) {
		m_instanceHandles.Free ( instance->m_handle );
		delete instance;
	}
	m_aInstances.clear ();
}

//----------------------------------------------------------------//
// A failed fill stores nothing, so the next call asks the kit again.
const EventProperties* EventManager::GetEventProperties ( const Event& soundEvent ) {
	auto it = m_aEventProperties.find ( soundEvent.GetName ());
	if ( it != m_aEventProperties.end ()) return &it->second;

	EventProperties properties;
	if ( !this->FillEventProperties ( soundEvent.GetName (), properties )) return nullptr;
	return &( m_aEventProperties [ soundEvent.GetName ()] = properties );
}

//----------------------------------------------------------------//
bool EventManager::Init ( const EventManagerInitParams& params ) {
	if ( m_bInitialized ) return false;
	m_initParams = params;
	if ( params.m_bEnableSoundSystem ) {
		this->StartSoundSystem ();
	}
	return m_bInitialized;
}

//----------------------------------------------------------------//
bool EventManager::LoadProject ( const char* szProject ) {
	KGE_ASSERT ( szProject );
	if ( !szProject || !m_bInitialized ) return false;

	LoadInfo info;
	info.mEncryptionKey = m_bankKey.c_str ();
	EventProject* project = nullptr;
	Result result = m_pEventSystem->load ( szProject, &info, &project );
	if ( result == RESULT_OK ) {
		ProjectInfo projectInfo;
		return project->getInfo ( &projectInfo ) == RESULT_OK;
	}
	if ( result == RESULT_FILE_DAMAGED ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "%s is garbage and will crash the game. Someone probably forgot to check in a wav file.", szProject );
	}
	else {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Sound project %s failed to load, '%s'", szProject, ErrorString ( result ));
	}
	return false;
}

//----------------------------------------------------------------//
System* EventManager::LowLevel () const {
	System* system = nullptr;
	if ( m_pEventSystem ) m_pEventSystem->getSystemObject ( &system );
	return system;
}

//----------------------------------------------------------------//
// Picks the output from the first driver and initialises the event system,
// retrying in stereo when the driver refuses its own speaker mode.
bool EventManager::OpenOutput ( System& system, u32 lowLevelFlags ) {

	const EventManagerInitParams& params = m_initParams;
	int drivers = 0;
	if ( system.getNumDrivers ( &drivers ) != RESULT_OK ) return false;

	if ( drivers == 0 ) {
		system.setOutput ( OUTPUT_NOSOUND );
		return m_pEventSystem->init ( params.m_iNumVirtualChannels, lowLevelFlags, nullptr, kEVENT_INIT_FLAGS ) == RESULT_OK;
	}

	u32 caps = 0;
	int speakerMode = SPEAKERMODE_STEREO;
	char name [ 256 ];
	if (( system.getDriverCaps ( 0, &caps, &speakerMode ) != RESULT_OK ) || ( system.setSpeakerMode ( speakerMode ) != RESULT_OK )) return false;
	if (( caps & CAPS_HARDWARE_EMULATED ) && ( system.setDSPBufferSize ( kEMULATED_DSP_BUFFER_LENGTH, kEMULATED_DSP_BUFFERS ) != RESULT_OK )) return false;
	if ( system.getDriverInfo ( 0, name, sizeof ( name )) != RESULT_OK ) return false;

	// This driver family reports rates it can't play; it is held to 48 kHz.
	if ( strstr ( name, "SigmaTel" )) {
		if ( system.setSoftwareFormat ( 48000, kSIGMATEL_FORMAT, 0, params.m_iMaxInputChannels, 1 ) != RESULT_OK ) return false;
	}
	else {
		int rate = 0, format = 0, outputs = 0, inputs = 0, resampler = 0;
		if (( system.getSoftwareFormat ( &rate, &format, &outputs, &inputs, &resampler ) != RESULT_OK )
			|| ( system.setSoftwareFormat ( rate, format, 0, params.m_iMaxInputChannels, resampler ) != RESULT_OK )) {
			return false;
		}
	}

	Result result = m_pEventSystem->init ( params.m_iNumVirtualChannels, lowLevelFlags, nullptr, kEVENT_INIT_FLAGS );
	if ( result == RESULT_OUTPUT_FORMAT ) {
		if ( system.setSpeakerMode ( SPEAKERMODE_STEREO ) != RESULT_OK ) return false;
		result = m_pEventSystem->init ( params.m_iNumVirtualChannels, lowLevelFlags, nullptr, kEVENT_INIT_FLAGS );
		return result == RESULT_OK;
	}
	return true;
}

//----------------------------------------------------------------//
void EventManager::ReleaseDucking ( DuckingRequestHandle& handle ) {
	if ( handle.m_id == DuckingRequestHandle::kINVALID_HANDLE ) return;
	for ( auto it = m_aDuckingRequests.begin (); it != m_aDuckingRequests.end (); ++it ) {
		if ( it->m_id == handle.m_id ) {
			m_aDuckingRequests.erase ( it );
			break;
		}
	}
	handle.m_id = DuckingRequestHandle::kINVALID_HANDLE;
}

//----------------------------------------------------------------//
void EventManager::RequestDucking ( DuckingRequestHandle& handle, const std::vector < std::string >& categories, const std::vector < float >& volumes, float time ) {
	KGE_ASSERT ( handle.m_id == DuckingRequestHandle::kINVALID_HANDLE );
	m_aDuckingRequests.push_back ({ categories, volumes, time, m_iNextDuckingId });
	handle.m_id = m_iNextDuckingId++;
}

//----------------------------------------------------------------//
void EventManager::Shutdown () {
	if ( m_pEventSystem ) m_pEventSystem->release ();
	m_pEventSystem = nullptr;
	m_bInitialized = false;
	MemoryRelease ();
	zl_free ( m_pMemoryPool );
	m_pMemoryPool = nullptr;
	m_uMemoryPoolSize = 0;
}

//----------------------------------------------------------------//
// The start-up sequence proper; any false leaves the caller to shut down.
bool EventManager::StartKit () {

	const EventManagerInitParams& params = m_initParams;
	u32 lowLevelFlags = ( params.m_bEnableRightHandedCoordinates ? INIT_RIGHTHANDED_3D : 0 ) | ( params.m_bEnableDistantLowpass ? INIT_DISTANT_LOWPASS : 0 );

	AdvancedSettings advanced;
	memset ( &advanced, 0, sizeof ( advanced ));
	advanced.mSize = sizeof ( advanced );
	advanced.mMaxCompressedCodecs = params.m_iNumCompressedCodecs;
	advanced.mMaxADPCMCodecs = params.m_iNumADPCMCodecs;

	// Computed in 64 bits; the range check above keeps it within 32.
	u64 poolSize = ( u64 )params.m_iSoundMemoryMB << 20;
	m_pMemoryPool = zl_malloc (( size_t )poolSize );
	if ( !m_pMemoryPool ) return false;
	m_uMemoryPoolSize = ( u32 )poolSize;
	if ( MemoryInitialize ( m_pMemoryPool, ( size_t )poolSize ) != RESULT_OK ) return false;

	System* system = nullptr;
	if (( EventSystem::create ( &m_pEventSystem ) != RESULT_OK ) || ( m_pEventSystem->getSystemObject ( &system ) != RESULT_OK )) return false;
	system->setCallback ( OnSystemCallback );
	if ( system->setAdvancedSettings ( &advanced ) != RESULT_OK ) return false;
	if ( params.m_bDisableSound ) system->setOutput ( OUTPUT_NOSOUND );
	if ( !this->OpenOutput ( *system, lowLevelFlags )) return false;

	int speakerMode = SPEAKERMODE_STEREO;
	if (( m_pEventSystem->setMediaPath ( "" ) != RESULT_OK )
		|| ( system->set3DSettings ( params.m_fDopplerScale, 1.0f, 1.0f ) != RESULT_OK )
		|| ( system->getSpeakerMode ( &speakerMode ) != RESULT_OK )) {
		return false;
	}
	// Surround layouts lose their centre speaker, which carries no game audio.
	if (( speakerMode >= SPEAKERMODE_SURROUND ) && ( system->setSpeakerPosition ( 2, 0.0f, 1.0f, false ) != RESULT_OK )) return false;

	m_bInitialized = true;
	system->setStreamBufferSize ( kSTREAM_BUFFER_SIZE, TIMEUNIT_RAWBYTES );
	return system->setFileSystem ( FmodFileOpen, FmodFileClose, FmodFileRead, FmodFileSeek, kFILE_BLOCK_SIZE ) == RESULT_OK;
}

//----------------------------------------------------------------//
// Every failing step leaves the manager stopped with the pool freed.
bool EventManager::StartSoundSystem () {

	const EventManagerInitParams& params = m_initParams;
	if (( params.m_iSoundMemoryMB < 1 ) || ( params.m_iSoundMemoryMB > kMAX_SOUND_MEMORY_MB )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "Sound memory of %d MiB is outside 1 to %d MiB; the sound system stays off.", params.m_iSoundMemoryMB, kMAX_SOUND_MEMORY_MB );
		return false;
	}
	if ( params.m_iNumVirtualChannels <= 0 ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "The sound system needs at least one virtual channel, not %d; it stays off.", params.m_iNumVirtualChannels );
		return false;
	}

	bool ok = this->StartKit ();
	if ( !ok ) this->Shutdown ();
	return ok;
}

//----------------------------------------------------------------//
bool EventManager::UnloadProject ( const char* szProject ) {
	KGE_ASSERT ( szProject );
	if ( !szProject ) return false;
	if ( !m_bInitialized ) return true;
	EventProject* project = nullptr;
	if ( m_pEventSystem->getProject ( szProject, &project ) != RESULT_OK ) return false;
	return project->release () == RESULT_OK;
}
