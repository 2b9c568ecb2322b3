/*
 * Starts and stops the audio kit, plays events, raw sounds and voice lines on it, and applies the
 * game's own rules to what plays: retrigger limits, distance cutoff, ducking, reverb blending and
 * delayed unloads. Init brings up the memory pool and then the kit; nearly everything after that
 * checks m_bInitialized first. A play call builds an EventInstance in CreateInstance and AddLive
 * registers it, so callers hold handles while the manager owns the records. The kit's callbacks
 * only detach a record from its finished kit object; Update's tick later restarts or deletes it.
 * Shutdown releases sounds before the kit and the kit before its pool, because each lives inside
 * the next.
 */
#include "kgeext-fmod-designer/Source/DspEffect.h"
#include "kgeext-fmod-designer/Source/EventManager.h"
#include "kgeext-fmod-designer/Source/FmodFileCallbacks.h"
#include "kgeext-fmod-designer/kit/AudioKitDSP.h"
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"
#include "kgeext-fmod-designer/kit/AudioKitGeometry.h"

#include "kgecore/core/KGELogMgr.h"
#include "kgeext-fmod-designer/Source/LineCode.h"
#include "kgeext-fmod-designer/kit/AudioKitVoiceBank.h"
#include "uslscore/math/USRand.h"
#include "uslscore/system/USFileOps.h"
#include "zlcore/zl_dir.h"
#include "zlcore/zl_file.h"
#include "zlcore/zl_mem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace audiokit;

namespace {

// Built-in event properties and their values that mark 3D and head-relative events.
constexpr int kPROPERTY_MODE = 14;
constexpr int kPROPERTY_MAX_DISTANCE = 18;
constexpr int kPROPERTY_3D_POSITION = 19;
// Properties below this index are the built-in ones; FillEventProperties starts its scan for the
// game's own named properties here.
constexpr int kPROPERTY_USER_BASE = 53;
constexpr int kMODE_3D = 16;
constexpr int kPOSITION_HEAD_RELATIVE = 0x40000;

constexpr const char* kDUCK_PREFIX = "Duck_";

//----------------------------------------------------------------//
Result OnSystemCallback ( System* system, int kind, void* data1, void* data2 ) {
	// Static, so the flag outlives the call: only the first failed allocation of the process is
	// logged, however many follow, and the log isn't flooded while memory is short.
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
// What the kit reports on its own (a sample file it can't play, a sound
// device it gave up) goes to the log.
void LogKitMessage ( const char* message ) {
	// The message goes in as an argument and not as the format, so a percent sign inside it, for
	// instance in a file name, is printed and not read as a conversion.
	KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "%s", message );
}

//----------------------------------------------------------------//
// A vector equals itself unless a component is not a number.
bool IsSelfEqual ( const Vector& v ) {
	return ( v.x == v.x ) && ( v.y == v.y ) && ( v.z == v.z );
}

//----------------------------------------------------------------//
float DistanceSquared ( const Vector& a, const Vector& b ) {
	// Callers compare this with a squared limit, which spares a square root for each test: a point
	// 3 and 4 units off on two axes gives 25, within a radius of 5 because 5 * 5 is 25.
	float dx = a.x - b.x;
	float dy = a.y - b.y;
	float dz = a.z - b.z;
	return dx * dx + dy * dy + dz * dz;
}

//----------------------------------------------------------------//
// 1 / (max - min) of a range, 0 for an empty or reversed one.
float RangeScale ( const EventManager::Range& range ) {
	float width = range.m_fMax - range.m_fMin;
	// Widths under 0.00001 count as empty, which keeps the division away from zero. A range of 10
	// to 30 gives 0.05, so a distance of 20 lands at (20 - 10) * 0.05 = 0.5 of the way; an empty
	// range puts each distance at 0.
	return width - 0.00001f >= 0.0f ? 1.0f / width : 0.0f;
}

//----------------------------------------------------------------//
// The reverb members that blend, by byte offset; the integer ones are
// converted to float and back (floored).
struct BlendedMember {
	size_t  mOffset;
	bool    mIsInt;
};

// The position in this table is also the slot in a record's m_afValues, so reading and writing
// must share it. The offsets depend on the layout of ReverbProperties: a change to that structure
// needs a matching change here, and the entry count must stay kNUM_BLENDED.
const BlendedMember kBLENDED [ ReverbInstance::kNUM_BLENDED ] = {
	{ 24, false }, { 28, false }, { 40, false }, { 48, false }, { 36, true }, { 44, true },
	{ 68, false }, { 72, false }, { 16, true }, { 20, true }, { 60, false }, { 64, false },
};

//----------------------------------------------------------------//
void ReadBlended ( const ReverbProperties& properties, float* values ) {
	const u8* base = ( const u8* )&properties;
	for ( int i = 0; i < ReverbInstance::kNUM_BLENDED; ++i ) {
		int asInt;
		float asFloat;
		// The four bytes are copied out both ways and the table decides which reading counts.
		// memcpy is used because reading a member through a pointer of another type is undefined
		// behaviour.
		memcpy ( &asInt, base + kBLENDED [ i ].mOffset, 4 );
		memcpy ( &asFloat, base + kBLENDED [ i ].mOffset, 4 );
		values [ i ] = kBLENDED [ i ].mIsInt ? ( float )asInt : asFloat;
	}
}

//----------------------------------------------------------------//
void WriteBlended ( const float* values, ReverbProperties& properties ) {
	u8* base = ( u8* )&properties;
	for ( int i = 0; i < ReverbInstance::kNUM_BLENDED; ++i ) {
		// Floor rounds downwards for negative values too: -2.5 becomes -3, where a plain cast
		// would give -2. Members outside the table are left as the caller filled them, which is
		// how BlendReverb keeps the rest of the default preset.
		int asInt = ( int )std::floor ( values [ i ]);
		memcpy ( base + kBLENDED [ i ].mOffset, kBLENDED [ i ].mIsInt ? ( const void* )&asInt : ( const void* )&values [ i ], 4 );
	}
}

//----------------------------------------------------------------//
// Reads one user property into the record; names are compared exactly.
void ReadUserProperty ( audiokit::SoundEvent& event, int index, const std::string& name, EventProperties& properties ) {
	int intValue = 0;
	float floatValue = 0.0f;
	// A property is stored only when the kit returns it in the expected type; otherwise the record
	// keeps the value it had. The one exception is a ducking entry, which is added even when its
	// number can't be read.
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
		// Overrides the event's own maximum distance, so FillEventProperties has to read the
		// built-in properties before the user ones. A negative distance later means no cutoff,
		// both in CreateInstance and in the flag that makes the tick check it.
		if (( event.getPropertyByIndex ( index, &intValue ) == RESULT_OK ) && ( intValue == 1 )) properties.m_fMaxDistance = -1.0f;
	}
	else if ( name.find ( kDUCK_PREFIX ) != std::string::npos ) {
		// "Duck_Music" with the value 0.4 asks for the category "Music" at volume 0.4. An
		// unreadable value becomes 1, which ducks nothing. Both lists grow together because
		// UpdateDucking pairs them by index.
		float volume = event.getPropertyByIndex ( index, &floatValue ) == RESULT_OK ? floatValue : 1.0f;
		properties.m_aDuckingCategories.push_back ( name.substr ( strlen ( kDUCK_PREFIX )));
		properties.m_aDuckingVolumes.push_back ( volume );
	}
}

//----------------------------------------------------------------//
// Whether a voice bank's file opens; a bank without the plain bank's magic
// is a scrambled one.
bool ReadBankMagic ( const char* name, bool& scrambled ) {

	ZLFile* file = zl_fopen_regular ( USFileOps::GetAbsoluteFilePath ( name, true ).c_str (), "rb" );
	if ( !file ) return false;
	char magic [ 3 ] = {};
	size_t got = zl_fread ( magic, 1, sizeof ( magic ), file );
	zl_fclose ( file );
	// A file shorter than the three magic bytes counts as scrambled too. When the file can't be
	// opened the function returns earlier and leaves the flag as the caller set it.
	scrambled = ( got < sizeof ( magic )) || ( memcmp ( magic, "FSB", sizeof ( magic )) != 0 );
	return true;
}

} // namespace

//================================================================//
// EventManager
//================================================================//

//----------------------------------------------------------------//
// The process-wide manager, built at program start and destroyed at exit.
EventManager& EventManager::Get () {
	// A function-local static is built on the first call, and C++11 guarantees that it is built
	// once even if several threads arrive together.
	static EventManager manager;
	return manager;
}

//----------------------------------------------------------------//
// Non-finite points would poison the kit's distance sums; skipping them keeps
// the last good one. One warning per kind keeps a per-frame fault from
// flooding the log.
bool EventManager::IsFinitePosition ( const Vector& position, const char* what ) {
	if ( std::isfinite ( position.x ) && std::isfinite ( position.y ) && std::isfinite ( position.z )) return true;
	// Keyed by the kind of point, so a bad listener position doesn't use up the warning meant for
	// another kind. The map lasts for the whole process and is not reset when the manager
	// restarts.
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
	// Handles are not freed here, unlike in Finalize: the handle factories are members and go with
	// the manager itself.
	for ( EventInstance* instance : m_aInstances ) {
		delete instance;
	}
	this->DeleteCategoriesAndReverbs ();
}

//----------------------------------------------------------------//
bool EventManager::FillEventProperties ( const std::string& name, EventProperties& properties ) {

	audiokit::SoundEvent* event = nullptr;
	// EVENT_INFOONLY asks for a description of the event and not for a playable instance, so
	// looking up properties does not use up one of the event's playbacks.
	if ( !m_pEventSystem || ( m_pEventSystem->getEvent ( name.c_str (), EVENT_INFOONLY, &event ) != RESULT_OK ) || !event ) return false;

	properties.m_name = name;
	EventGroup* group = nullptr;
	EventProject* project = nullptr;
	ProjectInfo projectInfo;
	// The chain runs event, group, project, and each step needs the pointer from the one before;
	// the short-circuit stops at the first failure before a null pointer is used.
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
	// A negative length marks an event without an end, and m_fDuration is then negative as well,
	// so m_bEndless has to be looked at before the duration is used. A length of 2500 ms gives 2.5
	// seconds.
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
		// Maps the name to the kit's index, so that later calls can address the parameter by
		// number. Should two parameters share a name, the later index wins.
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
	// The records may be deleted only after Shutdown: releasing raw sounds and the kit can still
	// reach records through the callbacks, which write to them. A second call finds the flag
	// cleared and does nothing.
	if ( !m_bInitialized ) return;
	this->Shutdown ();
	for ( EventInstance* instance : m_aInstances ) {
		m_instanceHandles.Free ( instance->m_handle );
		delete instance;
	}
	m_aInstances.clear ();
	this->DeleteCategoriesAndReverbs ();
}

//----------------------------------------------------------------//
// A failed fill stores nothing, so the next call asks the kit again.
const EventProperties* EventManager::GetEventProperties ( const Event& soundEvent ) {
	// The cache is keyed by name, so each playback of an event shares one record and the kit is
	// asked once. The returned pointer leads into the cache and belongs to the manager.
	auto it = m_aEventProperties.find ( soundEvent.GetName ());
	if ( it != m_aEventProperties.end ()) return &it->second;

	EventProperties properties;
	if ( !this->FillEventProperties ( soundEvent.GetName (), properties )) return nullptr;
	return &( m_aEventProperties [ soundEvent.GetName ()] = properties );
}

//----------------------------------------------------------------//
bool EventManager::Init ( const EventManagerInitParams& params ) {
	if ( m_bInitialized ) return false;
	// The parameters are stored even when the sound system is switched off. The answer is then
	// false as well, so false means that no sound system runs and not necessarily that something
	// failed.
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
	// Loading can succeed while the project stays unusable; asking for its info is the final test,
	// and its result is the answer.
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
	// Stays null while there is no event system, as before start-up, after Shutdown or when
	// creating it failed. Callers have to test the result.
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

	// A machine without a sound device still gets a running event system on a silent output, so
	// that events start, end and report back as usual.
	if ( drivers == 0 ) {
		system.setOutput ( OUTPUT_NOSOUND );
		return m_pEventSystem->init ( params.m_iNumVirtualChannels, lowLevelFlags, nullptr, kEVENT_INIT_FLAGS ) == RESULT_OK;
	}

	u32 caps = 0;
	int speakerMode = SPEAKERMODE_STEREO;
	char name [ 256 ];
	// The speaker mode, the buffer size and the software format below are settings FMOD accepts
	// only before init, so they must stay ahead of it.
	if (( system.getDriverCaps ( 0, &caps, &speakerMode ) != RESULT_OK ) || ( system.setSpeakerMode ( speakerMode ) != RESULT_OK )) return false;
	// When the driver emulates its hardware mixing, playback needs larger buffers to avoid
	// stutter, at the price of some latency.
	if (( caps & CAPS_HARDWARE_EMULATED ) && ( system.setDSPBufferSize ( kEMULATED_DSP_BUFFER_LENGTH, kEMULATED_DSP_BUFFERS ) != RESULT_OK )) return false;
	if ( system.getDriverInfo ( 0, name, sizeof ( name )) != RESULT_OK ) return false;

	// This driver family reports rates it can't play; it is held to 48 kHz.
	if ( strstr ( name, "SigmaTel" )) {
		if ( system.setSoftwareFormat ( 48000, kSIGMATEL_FORMAT, 0, params.m_iMaxInputChannels, 1 ) != RESULT_OK ) return false;
	}
	else {
		int rate = 0, format = 0, outputs = 0, inputs = 0, resampler = 0;
		// Reads the current format only to hand it back with one value changed, the number of
		// input channels. The call takes all of them at once, so the others have to be known
		// first.
		if (( system.getSoftwareFormat ( &rate, &format, &outputs, &inputs, &resampler ) != RESULT_OK )
			|| ( system.setSoftwareFormat ( rate, format, 0, params.m_iMaxInputChannels, resampler ) != RESULT_OK )) {
			return false;
		}
	}

	// Any other failure stops start-up too: carrying on would report a sound
	// system that can load and play nothing as running.
	Result result = m_pEventSystem->init ( params.m_iNumVirtualChannels, lowLevelFlags, nullptr, kEVENT_INIT_FLAGS );
	// Only a refused output format is retried, and only once. The event system is the same object
	// in both attempts, so just the speaker mode has to change between them.
	if ( result == RESULT_OUTPUT_FORMAT ) {
		if ( system.setSpeakerMode ( SPEAKERMODE_STEREO ) != RESULT_OK ) return false;
		result = m_pEventSystem->init ( params.m_iNumVirtualChannels, lowLevelFlags, nullptr, kEVENT_INIT_FLAGS );
	}
	return result == RESULT_OK;
}

//----------------------------------------------------------------//
void EventManager::ReleaseDucking ( DuckingRequestHandle& handle ) {
	// An instance that never ducked anything holds the invalid handle, so callers need no test of
	// their own. The handle is reset even when the request is no longer listed, because
	// UpdateDucking drops timed requests once they run out.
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
	// The result is ignored on purpose: the call creates the category's record if there is none
	// yet. UpdateDucking walks only the known categories, so one that nobody had asked for before
	// would otherwise never be ducked.
	for ( const std::string& category : categories ) {
		this->GetCategory ( category );
	}
	// Volumes pair with categories by index, so the two lists need the same length. The time is in
	// seconds, and -1 keeps the request until ReleaseDucking.
	m_aDuckingRequests.push_back ({ categories, volumes, time, m_iNextDuckingId });
	handle.m_id = m_iNextDuckingId++;
}

//----------------------------------------------------------------//
void EventManager::Shutdown () {
	// The order matters: sounds are released while the kit still lives, the kit is released while
	// its memory pool still exists, and the pool is freed last. This also runs after a StartKit
	// that stopped half way, so the event system may be null here.
	this->EndRawSounds ();  // their samples live in the kit's pool
	m_voiceLRU.Clear ();    // its sounds live in the kit's pool
	if ( m_pEventSystem ) m_pEventSystem->release ();
	m_pEventSystem = nullptr;
	m_bInitialized = false;
	m_aReverbPresetCache.clear ();     // its indices are the released kit's
	MemoryRelease ();
	zl_free ( m_pMemoryPool );
	m_pMemoryPool = nullptr;
	m_uMemoryPoolSize = 0;
}

//----------------------------------------------------------------//
// The start-up sequence proper; any false leaves the caller to shut down.
bool EventManager::StartKit () {

	const EventManagerInitParams& params = m_initParams;
	// Both options are fixed at init time; changing the parameters later has no effect on a
	// running kit.
	u32 lowLevelFlags = ( params.m_bEnableRightHandedCoordinates ? INIT_RIGHTHANDED_3D : 0 ) | ( params.m_bEnableDistantLowpass ? INIT_DISTANT_LOWPASS : 0 );

	AdvancedSettings advanced;
	memset ( &advanced, 0, sizeof ( advanced ));
	// The kit reads the structure's size to tell which fields are there. The fields left at zero
	// keep the kit's defaults.
	advanced.mSize = sizeof ( advanced );
	advanced.mMaxCompressedCodecs = params.m_iNumCompressedCodecs;
	advanced.mMaxADPCMCodecs = params.m_iNumADPCMCodecs;

	// Computed in 64 bits; the range check above keeps it within 32.
	u64 poolSize = ( u64 )params.m_iSoundMemoryMB << 20;
	// The kit must receive its memory before any of its objects is created, so this step comes
	// before EventSystem::create. For 64 MiB the shift gives 67,108,864 bytes.
	m_pMemoryPool = zl_malloc (( size_t )poolSize );
	if ( !m_pMemoryPool ) return false;
	// Recorded at once, before the first step that can fail on it, so that Shutdown finds a
	// consistent pool to give back.
	m_uMemoryPoolSize = ( u32 )poolSize;
	if ( MemoryInitialize ( m_pMemoryPool, ( size_t )poolSize ) != RESULT_OK ) return false;

	System* system = nullptr;
	SetMessageHandler ( LogKitMessage );
	if (( EventSystem::create ( &m_pEventSystem ) != RESULT_OK ) || ( m_pEventSystem->getSystemObject ( &system ) != RESULT_OK )) return false;
	system->setCallback ( OnSystemCallback );
	if ( system->setAdvancedSettings ( &advanced ) != RESULT_OK ) return false;
	// Chosen before OpenOutput because the output type has to be settled before the event system
	// initialises.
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

	// Limits outside 0 ... 4095 MiB would wrap the cache's byte counts; a
	// buffer above the maximum leaves no soft room at all.
	s32 hardMB = std::clamp ( params.m_iVoiceLRUMaxMB, 0, kMAX_VOICE_LRU_MB );
	// The soft limit is the hard limit less the buffer: 64 and 16 give 48, while 64 and 80 would
	// give -16 and become 0. The subtraction runs in 64 bits, so an extreme buffer setting can't
	// overflow it.
	m_voiceLRU.Init (( u32 )hardMB, ( u32 )std::clamp < s64 > (( s64 )hardMB - params.m_iVoiceLRUBufferMB, 0, hardMB ));

	// Set before the last steps, which already need a running manager. If the final call fails,
	// StartSoundSystem calls Shutdown, which clears the flag again.
	m_bInitialized = true;
	// The listener may have been placed before start-up, when SetListener could only store it; the
	// kit learns of it here.
	this->ApplyListener ();
	system->setStreamBufferSize ( kSTREAM_BUFFER_SIZE, TIMEUNIT_RAWBYTES );
	// The first reverb record has weight 1 and stays at index 0. BlendReverb relies on it to fill
	// whatever weight the others leave, and SetDefaultReverb overwrites its values in place.
	this->AddReverbRecord ( kDEFAULT_REVERB, 1.0f, REVERB_OFF );
	return system->setFileSystem ( FmodFileOpen, FmodFileClose, FmodFileRead, FmodFileSeek, kFILE_BLOCK_SIZE ) == RESULT_OK;
}

//----------------------------------------------------------------//
// Every failing step leaves the manager stopped with the pool freed.
bool EventManager::StartSoundSystem () {

	const EventManagerInitParams& params = m_initParams;
	// Checked before the kit is touched, so a refusal here leaves nothing to undo. The upper limit
	// also keeps the byte count that StartKit computes within 32 bits.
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
	// Without a running kit no project is loaded, so unloading counts as done. With one, an
	// unknown project name answers false.
	if ( !m_bInitialized ) return true;
	EventProject* project = nullptr;
	if ( m_pEventSystem->getProject ( szProject, &project ) != RESULT_OK ) return false;
	return project->release () == RESULT_OK;
}

//----------------------------------------------------------------//
EventInstance* EventManager::AddLive ( EventInstance* record ) {
	// From here on the manager owns the record and the tick may delete it, so callers keep the
	// handle and not the pointer. CreateInstance leaves this step to the play methods, because the
	// tick calls it for records that are already listed.
	record->m_handle = m_instanceHandles.Allocate ( record );
	m_aInstances.push_back ( record );
	return record;
}

//----------------------------------------------------------------//
void EventManager::ApplyListener () {
	KGE_ASSERT_TEXT ( !std::isnan ( m_listenerPosition.x ) && !std::isnan ( m_listenerPosition.y ) && !std::isnan ( m_listenerPosition.z ), "!_isnan( vPos.mX ) && !_isnan( vPos.mY ) && !_isnan( vPos.mZ )" );
	// A NaN compares unequal to itself, so comparing a vector with itself finds one in any
	// component.
	KGE_ASSERT_TEXT ( IsSelfEqual ( m_listenerForward ) && IsSelfEqual ( m_listenerUp ), "vLook.Compare( vLook, 0.f ) && vUp.Compare( vUp, 0.f )" );
	m_pEventSystem->set3DListenerAttributes ( 0, &m_listenerPosition, &m_listenerVelocity, &m_listenerForward, &m_listenerUp );
}

//----------------------------------------------------------------//
// True to allow: fewer than the event's limit of its playing instances lie
// within its retrigger radius of the point.
bool EventManager::CheckRetriggerRadius ( const Vector& position, Event& event, const EventProperties& properties, EventInstance* record ) {
	// Each of these cases means that the rule does not apply, and the answer is to allow. The
	// radius is tested with a negated greater-than, so a NaN radius also counts as none.
	if ( !m_bInitialized || properties.m_bHeadRelative || !event.Resolve ( *this ) || !( properties.m_fRetriggerRadius > 0.0f )) return true;

	SoundEvent* info = nullptr;
	SoundEvent* instances [ kMAX_RETRIGGER_INSTANCES_LISTED ];
	EventInfo facts;
	facts.mInstances = instances;
	facts.mMaxInstances = kMAX_RETRIGGER_INSTANCES_LISTED;
	// When the kit can't list the instances the playback is allowed: an unreadable count does not
	// silence a sound.
	if (( m_pEventSystem->getEventBySystemID ( event.GetId (), EVENT_INFOONLY, &info ) != RESULT_OK ) || ( info->getInfo ( nullptr, nullptr, &facts ) != RESULT_OK )) return true;

	float radiusSquared = properties.m_fRetriggerRadius * properties.m_fRetriggerRadius;
	// A record that the tick checks is itself among the listed instances and must not be counted
	// against itself. A new playback has no kit event yet, so there is nothing to leave out.
	void* own = record ? record->m_pInternalData : nullptr;
	int near = 0;
	for ( int i = 0; i < facts.mMaxInstances; ++i ) {
		Vector where;
		if (( instances [ i ] == own ) || ( instances [ i ]->get3DAttributes ( &where, nullptr ) != RESULT_OK )) continue;
		if ( DistanceSquared ( where, position ) <= radiusSquared ) ++near;
	}
	return near <= properties.m_iMaxRetriggerInstances;
}

//----------------------------------------------------------------//
// Makes (or, for an existing record, restarts) a playback under the event's
// rules. Answers the record, or null when nothing may or can play.
EventInstance* EventManager::CreateInstance ( Event& event, bool keepAlive, const Vector* position, EventInstance* existing, s32 lineCode ) {

	if ( !m_bInitialized ) return nullptr;
	bool voiceLine = lineCode != LineCode::kInvalid;
	// A voice line past the limit is refused before the cooldown is set or anything is loaded, so
	// the refusal leaves no trace.
	if ( voiceLine && ( m_iNumActiveVoices >= kMAX_VOICE_LINES )) return nullptr;

	const EventProperties* found = this->GetEventProperties ( event );
	if ( !found ) return nullptr;
	// A copy and not the pointer, so the values stay the same through the calls into the kit and
	// the voice cache below.
	const EventProperties properties = *found;
	// Voice lines and raw sounds play once and are not brought back. An endless event is kept
	// alive even if the caller didn't ask, so that it returns after the distance rules stopped it.
	keepAlive = !voiceLine && !event.IsRaw () && ( keepAlive || properties.m_bEndless );

	if ( properties.m_fMinRetriggerTime > 0.0f ) {
		// During the cooldown a new playback answers null, while a restart answers the unchanged
		// record, still without a kit event. The cooldown begins with the attempt, before the
		// distance rules have had their say.
		if ( m_aRetriggerCooldowns.count ( event.GetName ())) return existing;
		m_aRetriggerCooldowns [ event.GetName ()] = properties.m_fMinRetriggerTime;
	}

	EventInstance* record = existing;
	// Only a first start is delayed. When the tick comes back with the same record, it is passed
	// as the existing one and starts at once; otherwise it would wait for ever.
	bool delayed = ( properties.m_fDelayTime > 0.0f ) && !existing;
	if ( delayed ) {
		// The record has no kit event yet, and the flag alone keeps TickInstances from deleting it
		// before its time comes.
		record = new EventInstance ( this, event, nullptr, event.IsRaw ());
		record->SetFlag ( EventInstance::kSIF_DelayedStart, true );
	}
	else {
		bool allowed = true;
		if ( properties.m_b3D && position ) {
			Vector world = this->WorldPosition ( *position, properties.m_bHeadRelative );
			// Without a positive maximum distance the largest float stands in. Its square
			// overflows to infinity, so each finite distance passes the test and no separate
			// branch is needed.
			float cutoff = properties.m_fMaxDistance - 0.00001f >= 0.0f ? properties.m_fMaxDistance : 3.4028235e38f;
			allowed = DistanceSquared ( world, m_listenerPosition ) <= cutoff * cutoff;
			// The cheap distance test comes first; the kit is asked to list its instances only for
			// a point within range.
			allowed = allowed && this->CheckRetriggerRadius ( world, event, properties, nullptr );
		}
		if ( !allowed ) {
			// A new kept-alive sound that is refused now still gets a silent record, which the
			// tick tries again later, when the listener may be nearer. An ordinary sound is
			// dropped with null, and a restart keeps the record it has.
			if ( !keepAlive || existing ) return existing;
			KGE_ASSERT_TEXT ( !voiceLine, "pLineCode == NULL" );
			record = new EventInstance ( this, event, nullptr, event.IsRaw ());
		}
		else {
			Sound* voice = nullptr;
			if ( voiceLine ) {
				// Checked before the cache is asked, so an unknown code does not make it load
				// anything.
				if ( !this->GetVoiceLine ( lineCode )) {
					KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Programmer sound in %s is unsupported", event.GetName ().c_str ());
					return nullptr;
				}
				if ( m_voiceLRU.GetHardLimit () == 0 ) return nullptr;
				// The cache owns the returned sound. If a later step fails the sound simply stays
				// cached, so the error paths below have nothing to release.
				voice = m_voiceLRU.Acquire ( lineCode, VoiceLRU::NowMs (), properties );
				if ( !voice ) return nullptr;
			}
			SoundEvent* kitEvent = nullptr;
			EventProject* project = nullptr;
			Result result = event.IsRaw ()
				? ( m_pEventSystem->getProjectByIndex ( properties.m_iProjectIndex, &project ) == RESULT_OK
					? project->getEventByProjectID ( properties.m_iEventId, EVENT_NONBLOCKING, &kitEvent ) : RESULT_NOT_FOUND )
				: m_pEventSystem->getEventBySystemID ( event.GetId (), EVENT_NONBLOCKING, &kitEvent );
			if ( result != RESULT_OK ) return nullptr;

			if ( existing ) {
				// A restart fills a record whose last kit event has ended. Overwriting a live
				// pointer would leave that event playing with nobody able to stop it.
				KGE_ASSERT_TEXT ( existing->m_pInternalData == NULL, "pInstance->m_pInternalData == NULL" );
				existing->m_pInternalData = kitEvent;
			}
			else {
				record = new EventInstance ( this, event, kitEvent, false );
				if ( voice ) {
					record->MakeResidentVoice ( voice );
					// Counted only once the record holds the line, so EndResidentVoice can take
					// back exactly what was added when the start fails below.
					KGE_ASSERT ( m_iNumActiveVoices < kMAX_VOICE_LINES );
					++m_iNumActiveVoices;
				}
			}
			// The kit asks for programmer sounds while it starts the event, so
			// the record listens before the start.
			result = kitEvent->setCallback ( OnEventCallback, record );
			KGE_ASSERT_TEXT ( result == RESULT_OK, "result == FMOD_OK" );
			if ( kitEvent->start () != RESULT_OK ) {
				// The callback goes first: it carries the record's address, and a new record is
				// deleted a few lines on. An existing record is kept, empty, because the manager's
				// list still refers to it.
				kitEvent->setCallback ( nullptr, nullptr );
				this->EndResidentVoice ( record );
				record->m_pInternalData = nullptr;
				if ( !existing ) delete record;
				return nullptr;
			}
		}
	}

	// The flags are set anew on each start, also for records that are waiting or silent, because
	// TickInstances reads them to decide whether a record stays.
	record->SetFlag ( EventInstance::kSIF_3D, properties.m_b3D );
	record->SetFlag ( EventInstance::kSIF_HeadRelative, properties.m_bHeadRelative );
	record->SetFlag ( EventInstance::kSIF_KeepAlive, keepAlive );
	// Once set on a record, this flag survives a restart even if the event's own properties don't
	// ask for it.
	record->SetFlag ( EventInstance::kSIF_UnloadOnSilence, properties.m_bUnloadOnSilence || record->GetFlag ( EventInstance::kSIF_UnloadOnSilence ));
	record->SetFlag ( EventInstance::kSIF_RetriggerRadius, properties.m_fRetriggerRadius > 0.0f );
	record->SetFlag ( EventInstance::kSIF_DistanceCutoff, properties.m_fMaxDistance > 0.0f );
	// The event has loaded its data again, so an earlier unload no longer counts and must be
	// repeated when this playback falls silent.
	if ( record->m_pInternalData ) record->SetFlag ( EventInstance::kSIF_Released, false );
	// Both cases are in milliseconds: a delay of 1.5 seconds gives 1500. The tick counts this down
	// and acts when the next step would use it up.
	record->m_uTime = record->GetFlag ( EventInstance::kSIF_DelayedStart ) ? ( u32 )( properties.m_fDelayTime * 1000.0f ) : NextCheckDelay ();

	// A restarted muted record stays muted: the kit hands out every event unmuted.
	record->ApplyMuted ();

	// Only a sounding record ducks others; a delayed or refused one asks when it really starts.
	// The time of -1 holds the request until OnInstanceEnded releases it.
	if ( record->m_pInternalData && !properties.m_aDuckingCategories.empty ()) {
		this->RequestDucking ( record->m_duckingRequest, properties.m_aDuckingCategories, properties.m_aDuckingVolumes, -1.0f );
	}
	return record;
}

//----------------------------------------------------------------//
bool EventManager::FreeGroupData ( const GroupData& group, bool wait ) {
	KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "Attempting to unload group %s", group.m_path.c_str ());
	if ( !m_bInitialized ) return true;
	EventProject* project = nullptr;
	EventGroup* kitGroup = nullptr;
	if (( m_pEventSystem->getProjectByIndex ( group.m_iProjectIndex, &project ) != RESULT_OK )
		|| ( project->getGroupByIndex ( group.m_iGroupIndex, false, &kitGroup ) != RESULT_OK )) {
		// A group the kit can't find has nothing left to free, so this counts as success and lets
		// the pending list drop its entry instead of trying again each frame.
		return true;
	}
	return kitGroup->freeEventData ( nullptr, wait ) == RESULT_OK;
}

//----------------------------------------------------------------//
int EventManager::GetActiveInstanceCount ( Event& event ) {
	if ( !m_bInitialized || !event.Resolve ( *this )) return 0;
	SoundEvent* info = nullptr;
	EventInfo facts;
	// The kit counts each playback of the event, not only those this manager started, so the
	// answer can be higher than the number of matching records.
	if (( m_pEventSystem->getEventBySystemID ( event.GetId (), EVENT_INFOONLY, &info ) != RESULT_OK ) || ( info->getInfo ( nullptr, nullptr, &facts ) != RESULT_OK )) return 0;
	return facts.mInstancesActive;
}

//----------------------------------------------------------------//
GroupData* EventManager::GetGroupData ( const std::string& path ) {
	// Known groups are answered from the map, and that entry holds the group's reference count.
	// The manager stores indices and not the kit's pointers, and looks the group up again each
	// time it needs it.
	auto it = m_aGroups.find ( path );
	if ( it != m_aGroups.end ()) return &it->second;
	if ( !m_pEventSystem ) return nullptr;

	EventGroup* group = nullptr;
	EventProject* project = nullptr;
	ProjectInfo info;
	GroupData data;
	data.m_path = path;
	if (( m_pEventSystem->getGroup ( path.c_str (), false, &group ) != RESULT_OK )
		|| ( group->getInfo ( &data.m_iGroupIndex, nullptr ) != RESULT_OK )
		|| ( group->getParentProject ( &project ) != RESULT_OK )
		|| ( project->getInfo ( &info ) != RESULT_OK )) {
		return nullptr;
	}
	data.m_iProjectIndex = info.mIndex;
	return &( m_aGroups [ path ] = data );
}

//----------------------------------------------------------------//
bool EventManager::LoadGroup ( const std::string& path ) {
	GroupData* group = this->GetGroupData ( path );
	if ( !group ) {
		if ( m_bInitialized ) KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Tried to load non-extant sound group %s", path.c_str ());
		return false;
	}

	auto pending = std::find_if ( m_aPendingUnloads.begin (), m_aPendingUnloads.end (), [ & ]( const GroupData& entry ) { return entry.m_path == path; });
	if ( pending != m_aPendingUnloads.end ()) {
		// The data was not freed yet, so it is enough to cancel the unload; the kit isn't asked to
		// load again. The count was 0 while the entry waited and becomes 1 below.
		m_aPendingUnloads.erase ( pending );
		KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "Load soundgroup %s while it was pending unload", path.c_str ());
	}
	else if ( group->m_iRefCount == 0 ) {
		KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "Attempting to load group %s", path.c_str ());
		EventProject* project = nullptr;
		EventGroup* kitGroup = nullptr;
		if ( m_bInitialized && ( m_pEventSystem->getProjectByIndex ( group->m_iProjectIndex, &project ) == RESULT_OK )) {
			project->getGroupByIndex ( group->m_iGroupIndex, true, &kitGroup );
		}
	}
	// The count rises for a cancelled unload, a first load and a further load alike, so each
	// successful LoadGroup needs one UnloadGroup to balance it.
	++group->m_iRefCount;
	return true;
}

//----------------------------------------------------------------//
void EventManager::MuteAll ( bool muted ) {
	for ( EventInstance* record : m_aInstances ) {
		record->Mute ( muted );
	}
}

//----------------------------------------------------------------//
// The next cutoff and radius check of a record comes in about a second,
// spread so that records don't all check on one tick.
u32 EventManager::NextCheckDelay () {
	// Adds 0 to 255 ms, so a group of sounds started together drifts apart and the retrigger
	// queries are spread over several ticks.
	return kCHECK_DELAY_MS + ( u32 )( USRand::Next () % 256 );
}

//----------------------------------------------------------------//
Result EventManager::OnEventCallback ( SoundEvent* event, int kind, void* data1, void* data2, void* pUserData ) {
	KGE_ASSERT ( pUserData );
	EventInstance* record = ( EventInstance* )pUserData;
	if ( !record ) return RESULT_OK;

	if (( kind == EVENT_CALLBACK_FINISHED ) || ( kind == EVENT_CALLBACK_STOLEN )) {
		// The callback is removed before the record lets go of the event, so that nothing more
		// about this kit event can reach a record that may be restarted with another one, or
		// deleted.
		event->setCallback ( nullptr, nullptr );
		record->m_pManager->OnInstanceEnded ( record );
	}
	else if ( kind == EVENT_CALLBACK_SOUNDDEF_CREATE ) {
		if ( record->GetFlag ( EventInstance::kSIF_RawSound )) {
			*( Sound** )data2 = record->m_event.GetSound ();
		}
		else if ( record->GetFlag ( EventInstance::kSIF_ResidentVoice )) {
			// The cached sound is a container, and the voice line itself is its first entry. The
			// kit's own result is passed on, so a sound that isn't ready fails here and not
			// silently later.
			return record->ReadResidentVoice ()->getSubSound ( 0, ( Sound** )data2 );
		}
		else {
			KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "Programmer sound %s trying to start that hasn't been setup properly", record->m_event.GetName ().c_str ());
		}
	}
	else if ( kind == EVENT_CALLBACK_SOUNDDEF_RELEASE ) {
		record->m_pManager->EndResidentVoice ( record );
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
// The line's sound stays in the cache; only the count of playing lines drops.
void EventManager::EndResidentVoice ( EventInstance* record ) {
	// Several paths end a line, among them the finished event and the kit letting go of the sound.
	// The flag makes this harmless for records that hold no voice.
	if ( !record->GetFlag ( EventInstance::kSIF_ResidentVoice )) return;
	record->ReleaseResidentVoice ();
	// StopAll and UnloadAllVoiceProjects set the count to zero outright, so an end that is
	// reported afterwards must not push it below zero.
	if ( m_iNumActiveVoices > 0 ) --m_iNumActiveVoices;
}

//----------------------------------------------------------------//
// The record stays until the tick removes or restarts it.
void EventManager::OnInstanceEnded ( EventInstance* pInstance ) {
	KGE_ASSERT ( pInstance );
	// From now on the record counts as silent, which is what TickInstances looks at. It is not
	// deleted here because the kit may call this while code above is walking the list of records.
	pInstance->m_pInternalData = nullptr;
	this->ReleaseDucking ( pInstance->m_duckingRequest );
	this->EndResidentVoice ( pInstance );
}

//----------------------------------------------------------------//
Handle < EventInstance > EventManager::PlayEvent2D ( Event& event, bool keepAlive, s32 lineCode ) {
	if ( !m_bInitialized || !event.Resolve ( *this )) return Handle < EventInstance >();
	const char* name = event.GetName ().c_str ();
	KGELogMgr::Log ( kLOG_TRACE, "Playing sound: %s", name );
	EventInstance* record = this->CreateInstance ( event, keepAlive, nullptr, nullptr, lineCode );
	if ( !record ) {
		KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "Failed to play 2D sound: %s", name );
		return Handle < EventInstance >();
	}
	if ( record->GetFlag ( EventInstance::kSIF_3D )) {
		// Only a warning: the sound plays all the same. The flag can be read here because
		// CreateInstance sets it from the event's properties, for delayed and silent records too.
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "The FMOD Event %s is 3D, but the game is trying to play it as 2D.", name );
	}
	return this->AddLive ( record )->m_handle;
}

//----------------------------------------------------------------//
Handle < EventInstance > EventManager::PlayEvent3D ( Event& event, const Vector& position, bool keepAlive, s32 lineCode ) {
	if ( !event.Resolve ( *this )) return Handle < EventInstance >();
	const char* name = event.GetName ().c_str ();
	KGELogMgr::Log ( kLOG_TRACE, "Playing 3D sound: %s", name );
	EventInstance* record = this->CreateInstance ( event, keepAlive, &position, nullptr, lineCode );
	if ( !record ) {
		KGELogMgr::Log ( kLOG_TRACE, "Failed to play 3D sound: %s", name );
		return Handle < EventInstance >();
	}
	if ( !record->GetFlag ( EventInstance::kSIF_3D )) {
		KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "The FMOD Event %s is 2D, but the game is trying to play it as 3D.", name );
	}
	// The position is stored even in a record that waits or was refused, because the tick starts
	// it later from m_position.
	record->SetPosition ( position );
	return this->AddLive ( record )->m_handle;
}

//----------------------------------------------------------------//
void EventManager::SetDistantOcclusion ( float minimum, float maximum, float value ) {
	m_distantOcclusionRange.m_fMin = minimum;
	m_distantOcclusionRange.m_fMax = maximum;
	m_fDistantOcclusion = value;
}

//----------------------------------------------------------------//
// A point that is not finite is skipped with a warning, keeping the last good one.
void EventManager::SetListener ( const Vector& position, const Vector& right ) {
	if ( !IsFinitePosition ( position, "listener" )) return;
	// The listener's velocity stays zero and its axes are fixed, so only the position and the
	// right vector given here vary. Stored values also serve the next start-up when the kit isn't
	// running yet.
	m_listenerPosition = position;
	m_listenerVelocity = { 0.0f, 0.0f, 0.0f };
	m_listenerForward = { 0.0f, 0.0f, 1.0f };
	m_listenerUp = { 0.0f, 1.0f, 0.0f };
	m_listenerRight = right;
	if ( m_bInitialized ) this->ApplyListener ();
}

//----------------------------------------------------------------//
void EventManager::SetNear2DBlend ( float minimum, float maximum, float value ) {
	m_near2DRange.m_fMin = minimum;
	m_near2DRange.m_fMax = maximum;
	m_fNear2DBlend = value;
}

//----------------------------------------------------------------//
void EventManager::StopAll () {
	// Both flags have to go before the stop, or the tick would bring the sound back: a kept-alive
	// record restarts and a delayed one still starts. The records themselves are removed by the
	// next tick.
	for ( size_t i = 0; i < m_aInstances.size (); ++i ) {
		EventInstance* record = m_aInstances [ i ];
		record->SetFlag ( EventInstance::kSIF_KeepAlive, false );
		record->SetFlag ( EventInstance::kSIF_DelayedStart, false );
		record->Stop ( true );
	}
	// The cache may be emptied only after the playbacks have stopped, since lines that still sound
	// use its sounds.
	m_voiceLRU.Clear ();
	m_iNumActiveVoices = 0;
}

//----------------------------------------------------------------//
// Restarts kept-alive and delayed records when their time has come, checks
// the distance rules of playing 3D records about once a second, and removes
// the records that have ended.
void EventManager::TickInstance ( EventInstance* record, u32 stepMs ) {

	// A record with 1000 ms left and steps of 33 ms is left alone for 30 ticks, which brings it to
	// 10, and is handled on the next one.
	if ( record->m_uTime > stepMs ) {
		record->m_uTime -= stepMs;
		return;
	}
	record->SetFlag ( EventInstance::kSIF_DelayedStart, false );
	bool keepAlive = record->GetFlag ( EventInstance::kSIF_KeepAlive );

	if ( !record->GetFlag ( EventInstance::kSIF_3D )) {
		// A playing 2D record has no distance rules and nothing to do here. A silent one tries
		// again on the next tick if the start is refused, because its time isn't set anew.
		if ( !record->m_pInternalData ) this->CreateInstance ( record->m_event, keepAlive, nullptr, record );
		return;
	}

	if ( !record->m_pInternalData ) {
		Vector position = record->m_position;
		// The existing record is passed in, so it is filled again under the same handle and
		// scripts keep their reference across restarts.
		this->CreateInstance ( record->m_event, keepAlive, &position, record );
		// The new kit event knows nothing of the old place, so the position has to be applied
		// again after each restart.
		if ( record->m_pInternalData ) record->SetPosition ( position );
	}
	else if ( record->GetFlag ( EventInstance::kSIF_DistanceCutoff ) || record->GetFlag ( EventInstance::kSIF_RetriggerRadius )) {
		const EventProperties* properties = this->GetEventProperties ( record->m_event );
		Vector world = this->WorldPosition ( record->m_position, record->GetFlag ( EventInstance::kSIF_HeadRelative ));
		float maxDistance = properties ? properties->m_fMaxDistance : 0.0f;
		if ( record->GetFlag ( EventInstance::kSIF_DistanceCutoff ) && ( DistanceSquared ( world, m_listenerPosition ) > maxDistance * maxDistance )) {
			// A soft stop, so the event may fade out. A kept-alive record then starts again by the
			// branch above, once the listener is back in range.
			record->Stop ( false );
		}
		else if ( record->GetFlag ( EventInstance::kSIF_RetriggerRadius ) && properties && !this->CheckRetriggerRadius ( world, record->m_event, *properties, record )) {
			record->Stop ( false );
		}
	}
	// Also set when a restart was refused, so a sound out of range is tried about once a second
	// and not on each tick.
	record->m_uTime = NextCheckDelay ();
}

//----------------------------------------------------------------//
void EventManager::TickInstances ( float elapsed ) {
	// Fractions of a millisecond are cut off: 0.0337 seconds count as 33 ms.
	u32 stepMs = ( u32 )( elapsed * 1000.0f );
	// The index moves on only when the record stays; after an erase the next record has slid into
	// the same place. Restarts don't add to the list, so it never grows during this loop.
	for ( size_t i = 0; i < m_aInstances.size (); ) {
		EventInstance* pInstance = m_aInstances [ i ];
		KGE_ASSERT ( pInstance );

		bool silentUnload = pInstance->GetFlag ( EventInstance::kSIF_UnloadOnSilence ) && !pInstance->GetFlag ( EventInstance::kSIF_Released );
		// The data may be unloaded only when no other playback of the event is active, so the last
		// record to fall silent does the work.
		if ( !pInstance->m_pInternalData && silentUnload && ( this->GetActiveInstanceCount ( pInstance->m_event ) == 0 )) {
			pInstance->SetFlag ( EventInstance::kSIF_Released, this->UnloadEvent ( pInstance->m_event, false ));
			// A failed unload leaves the flag off and the record in the list, and the next tick
			// tries again. Once it works, the record falls through to the deletion below.
			silentUnload = !pInstance->GetFlag ( EventInstance::kSIF_Released );
		}

		// These three reasons keep a record: it plays, it is to come back, or it has not started
		// yet. What remains waits for its unload or is deleted.
		if ( pInstance->m_pInternalData || pInstance->GetFlag ( EventInstance::kSIF_KeepAlive ) || pInstance->GetFlag ( EventInstance::kSIF_DelayedStart )) {
			this->TickInstance ( pInstance, stepMs );
			++i;
		}
		else if ( silentUnload ) {
			++i;
		}
		else {
			// The handle is freed first, so that scripts holding it find nothing instead of a
			// deleted record.
			m_instanceHandles.Free ( pInstance->m_handle );
			delete pInstance;
			m_aInstances.erase ( m_aInstances.begin () + i );
		}
	}
}

//----------------------------------------------------------------//
void EventManager::TickPendingUnloads ( float seconds ) {
	for ( auto it = m_aPendingUnloads.begin (); it != m_aPendingUnloads.end (); ) {
		it->m_fPendingUnloadTime -= seconds;
		// The time may run far below zero: an entry whose data can't be freed yet stays and is
		// tried again on each frame. This call doesn't wait for the kit, so a frame isn't held up.
		if (( it->m_fPendingUnloadTime <= 0.0f ) && this->FreeGroupData ( *it, false )) {
			KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "Removing %s from PendingUnloads list", it->m_path.c_str ());
			it = m_aPendingUnloads.erase ( it );
		}
		else {
			++it;
		}
	}
}

//----------------------------------------------------------------//
void EventManager::TickRetriggerCooldowns ( float elapsed ) {
	for ( auto it = m_aRetriggerCooldowns.begin (); it != m_aRetriggerCooldowns.end (); ) {
		it->second -= elapsed;
		// Once the entry is gone CreateInstance allows the event again. The iterator has to come
		// from erase, since the erased one is no longer valid.
		it = it->second < 0.0f ? m_aRetriggerCooldowns.erase ( it ) : std::next ( it );
	}
}

//----------------------------------------------------------------//
bool EventManager::UnloadEvent ( Event& event, bool wait ) {
	// True means that nothing is left to unload, which also covers unknown events, raw sounds and
	// a stopped kit. TickInstances takes it as permission to delete the record.
	if ( !event.Resolve ( *this )) return true;
	KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "Attempting to unload %s", event.GetName ().c_str ());
	if ( event.IsRaw () || !m_bInitialized ) return true;
	SoundEvent* info = nullptr;
	EventGroup* group = nullptr;
	if (( m_pEventSystem->getEventBySystemID ( event.GetId (), EVENT_INFOONLY, &info ) != RESULT_OK ) || ( info->getParentGroup ( &group ) != RESULT_OK )) return false;
	return group->freeEventData ( info, wait ) == RESULT_OK;
}

//----------------------------------------------------------------//
// False while other loads still hold the group, and when it goes to the
// pending list; true when there was nothing to unload or it was freed at once.
bool EventManager::UnloadGroup ( const std::string& path, bool immediate ) {
	if ( path.empty ()) return true;
	GroupData* group = this->GetGroupData ( path );
	if ( !group ) {
		if ( m_bInitialized ) KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Tried to unload non-extant sound group %s", path.c_str ());
		return true;
	}
	// An unbalanced call stops here, so the count can't become negative and cancel a later load.
	if ( group->m_iRefCount <= 0 ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Called UnloadGroup on %s without matching LoadGroup. This is very likely an audio memory leak.", path.c_str ());
		return true;
	}
	if ( --group->m_iRefCount != 0 ) return false;
	// An immediate unload waits for the kit. If it still fails, the group goes to the pending list
	// with no time left and is tried again on the next frame.
	if ( immediate && this->FreeGroupData ( *group, true )) return true;

	KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "Adding %s to PendingUnloads list", path.c_str ());
	// The entry is a copy, so its countdown doesn't touch the group's own record. LoadGroup finds
	// it by its path.
	m_aPendingUnloads.push_back ( *group );
	m_aPendingUnloads.back ().m_fPendingUnloadTime = immediate ? 0.0f : kPENDING_UNLOAD_SECONDS;
	return false;
}

//----------------------------------------------------------------//
void EventManager::UnloadPendingUnloads ( bool wait ) {
	for ( auto it = m_aPendingUnloads.begin (); it != m_aPendingUnloads.end (); ) {
		it->m_fPendingUnloadTime = 0.0f;
		// Entries that can't be freed stay with a time of zero, which makes TickPendingUnloads try
		// them again on each frame.
		it = this->FreeGroupData ( *it, wait ) ? m_aPendingUnloads.erase ( it ) : std::next ( it );
	}
}

//----------------------------------------------------------------//
// Runs the audio work at a fixed 30 Hz: at most one tick per frame, carrying
// the time since the previous tick.
void EventManager::Update ( float seconds ) {
	if ( !m_bInitialized ) return;
	this->TickPendingUnloads ( seconds );

	// Counts down and not up. With a period of 0.033 and frames of 0.016, the third frame brings
	// it to -0.015 and the tick gets 0.033 + 0.015 = 0.048, the sum of the three frames. The
	// overshoot is handed to this tick, so the countdown can restart at a full period and a long
	// frame causes no burst of ticks.
	m_fTickAccumulator -= seconds;
	if ( m_fTickAccumulator >= 0.0f ) return;
	float elapsed = kTICK_PERIOD - m_fTickAccumulator;
	m_fTickAccumulator = kTICK_PERIOD;

	// Ducking goes first, so the volumes move before the kit's update at the end of the tick.
	// Records whose end that update reports are cleaned up by the next tick.
	this->UpdateDucking ( elapsed );
	this->TickInstances ( elapsed );
	this->TickRetriggerCooldowns ( elapsed );
	m_voiceLRU.Trim ();
	this->BlendReverb ();
	if ( m_bInitialized ) this->UpdateDistanceEffects ();
}

//----------------------------------------------------------------//
// The kit's update runs here, so end callbacks arrive on this thread. Then
// far 3D channels are muffled and near ones blended towards 2D.
void EventManager::UpdateDistanceEffects () {
	m_pEventSystem->update ();
	if ( !m_initParams.m_bEnableDistantLowpass && !m_initParams.m_bEnableNear2DBlend ) return;

	System* system = this->LowLevel ();
	float occlusionScale = RangeScale ( m_distantOcclusionRange );
	float nearScale = RangeScale ( m_near2DRange );
	for ( int i = 0; system && ( i < m_initParams.m_iNumVirtualChannels ); ++i ) {
		Channel* channel = nullptr;
		u32 mode = 0;
		Vector where;
		if (( system->getChannel ( i, &channel ) != RESULT_OK ) || ( channel->getMode ( &mode ) != RESULT_OK )) continue;
		// Channels without a place in the world are passed over, among them head-relative ones,
		// whose coordinates can't be compared with the listener's position.
		if ( !( mode & MODE_3D ) || ( mode & MODE_3D_HEADRELATIVE ) || ( channel->get3DAttributes ( &where, nullptr ) != RESULT_OK )) continue;
		float distance = std::sqrt ( DistanceSquared ( where, m_listenerPosition ));
		if ( m_initParams.m_bEnableDistantLowpass ) {
			float t = ( distance - m_distantOcclusionRange.m_fMin ) * occlusionScale;
			// With a range of 10 to 30 and a value of 0.8, a channel 20 units off gets 0.8 * 0.5 =
			// 0.4. Nearer than 10 it gets 0, and beyond 30 it stays at 0.8.
			channel->set3DOcclusion ( std::min ( std::max ( m_fDistantOcclusion * t, 0.0f ), m_fDistantOcclusion ), 0.0f );
		}
		if ( m_initParams.m_bEnableNear2DBlend ) {
			float t = ( distance - m_near2DRange.m_fMin ) * nearScale;
			// Runs from the blend value near the listener to full 3D at the far end. With a range
			// of 2 to 6 and a blend of 0.25, a distance of 3 gives t = 0.25 and a level of 0.25 +
			// 0.25 * 0.75 = 0.4375.
			channel->set3DPanLevel ( std::min ( std::max ( t + m_fNear2DBlend * ( 1.0f - t ), m_fNear2DBlend ), 1.0f ));
		}
	}
}

//----------------------------------------------------------------//
// A listener-relative point is turned by the listener's axes only; the
// distance tests then measure from the listener's position.
Vector EventManager::WorldPosition ( const Vector& position, bool headRelative ) const {
	if ( !headRelative ) return position;
	const Vector& r = m_listenerRight;
	const Vector& u = m_listenerUp;
	const Vector& f = m_listenerForward;
	return {
		position.x * r.x + position.y * u.x + position.z * f.x,
		position.x * r.y + position.y * u.y + position.z * f.y,
		position.x * r.z + position.y * u.z + position.z * f.z,
	};
}

//----------------------------------------------------------------//
void EventManager::AddReverbRecord ( const std::string& name, float weight, const ReverbProperties& properties ) {
	ReverbInstance* record = new ReverbInstance ();
	record->m_name = name;
	record->m_fWeight = weight;
	// The record keeps only the blended members, already as floats, so BlendReverb can sum them
	// without asking the kit for each preset again.
	ReadBlended ( properties, record->m_afValues );
	record->m_handle = m_reverbHandles.Allocate ( record );
	m_aReverbInstances.push_back ( record );
}

//----------------------------------------------------------------//
Handle < ReverbInstance > EventManager::AddReverbInstance ( const std::string& presetName ) {
	if ( !m_bInitialized || !m_initParams.m_bEnableEnvironmentalReverb || presetName.empty ()) return Handle < ReverbInstance >();
	ReverbProperties properties;
	if ( this->GetReverbPreset ( presetName, properties ) != RESULT_OK ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Reverb Preset %s not found skipping", presetName.c_str ());
		return Handle < ReverbInstance >();
	}
	// A weight of 0 makes the new reverb inaudible at first; it shows once its record is given a
	// higher weight.
	this->AddReverbRecord ( presetName, 0.0f, properties );
	return m_aReverbInstances.back ()->m_handle;
}

//----------------------------------------------------------------//
void EventManager::ApplyCategoryVolume ( CategoryState* pCategoryState ) {
	KGE_ASSERT ( pCategoryState );
	if ( !pCategoryState || !m_bInitialized ) return;
	// Three separate factors make up the volume, so ending a duck or a mute restores the rest
	// exactly. A base of 0.8, ducked to 0.5, with a set volume of 0.5, gives 0.2.
	float volume = pCategoryState->m_bMuted ? 0.0f : pCategoryState->m_fBaseVolume * pCategoryState->m_fDuckLevel * pCategoryState->m_fVolume;
	pCategoryState->m_pCategory->setVolume ( volume );
}

//----------------------------------------------------------------//
// The instances are weighed from the newest back until their weights fill 1;
// the sums go into the default preset (or the "off" values).
void EventManager::BlendReverb () {
	float sum [ ReverbInstance::kNUM_BLENDED ] = {};
	float fUsedAlpha = 0.0f;
	for ( size_t i = m_aReverbInstances.size (); i-- > 0; ) {
		const ReverbInstance& record = *m_aReverbInstances [ i ];
		// Newer reverbs take their share first and older ones get what is left. With weights of 1
		// for the default, then 0.3 and 0.5, the newest takes 0.5, the next 0.3 and the default
		// the remaining 0.2, so the shares add up to 1.
		float weight = std::min ( 1.0f - fUsedAlpha, record.m_fWeight );
		for ( int k = 0; k < ReverbInstance::kNUM_BLENDED; ++k ) {
			sum [ k ] += weight * record.m_afValues [ k ];
		}
		fUsedAlpha += weight;
		if ( fUsedAlpha >= 1.0f ) break;
	}
	KGE_ASSERT ( fUsedAlpha >= 1.f );

	ReverbProperties properties = REVERB_OFF;
	// The blended values replace only some members; the others come from the default preset. If
	// that can't be read nothing is sent, and the kit keeps the reverb it has.
	if ( !m_defaultReverbName.empty () && ( this->GetReverbPreset ( m_defaultReverbName, properties ) != RESULT_OK )) return;
	WriteBlended ( sum, properties );
	m_pEventSystem->setReverbProperties ( &properties );
}

//----------------------------------------------------------------//
void EventManager::DeleteCategoriesAndReverbs () {
	for ( auto& category : m_aCategories ) {
		delete category.second;
	}
	m_aCategories.clear ();
	for ( ReverbInstance* record : m_aReverbInstances ) {
		m_reverbHandles.Free ( record->m_handle );
		delete record;
	}
	m_aReverbInstances.clear ();
}

//----------------------------------------------------------------//
CategoryState* EventManager::GetCategory ( const std::string& name ) {
	auto it = m_aCategories.find ( name );
	// A name the kit doesn't know is not stored, so it is looked up again next time and may
	// succeed once its project is loaded.
	if ( it != m_aCategories.end ()) return it->second;
	EventCategory* category = nullptr;
	if ( !m_bInitialized || ( m_pEventSystem->getCategory ( name.c_str (), &category ) != RESULT_OK )) return nullptr;

	CategoryState* state = new CategoryState ();
	state->m_name = name;
	state->m_pCategory = category;
	// Read before this manager sets any volume on the category, so it is the volume the kit had at
	// first. Reading it later would take in ducking or a mute.
	category->getVolume ( &state->m_fBaseVolume );
	return m_aCategories [ name ] = state;
}

//----------------------------------------------------------------//
float EventManager::GetCategoryVolume ( const std::string& name, bool fromKit ) {
	CategoryState* state = this->GetCategory ( name );
	if ( !state ) return 0.0f;
	float volume = state->m_fVolume;
	// The two answers differ: the stored value is what SetCategoryVolume was given, while the
	// kit's also includes the base volume, ducking and mute.
	if ( fromKit && m_bInitialized ) state->m_pCategory->getVolume ( &volume );
	return volume;
}

//----------------------------------------------------------------//
std::vector < std::string > EventManager::GetDuckedCategories () const {
	std::vector < std::string > names;
	for ( const DuckingRequest& request : m_aDuckingRequests ) {
		names.insert ( names.end (), request.m_aCategories.begin (), request.m_aCategories.end ());
	}
	return names;
}

//----------------------------------------------------------------//
Result EventManager::GetReverbPreset ( const std::string& name, ReverbProperties& properties ) {
	if ( !m_pEventSystem ) return RESULT_UNINITIALIZED;
	auto cached = m_aReverbPresetCache.find ( name );
	// The index replaces a search by name, which matters because BlendReverb asks for the default
	// preset on each tick. Shutdown empties this cache, as an index means nothing to another kit.
	if ( cached != m_aReverbPresetCache.end ()) return m_pEventSystem->getReverbPresetByIndex ( cached->second, &properties, nullptr );

	int index = -1;
	if ( m_pEventSystem->getReverbPreset ( name.c_str (), &properties, &index ) != RESULT_OK ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Could not find reverb preset %s", name.c_str ());
		return RESULT_NOT_FOUND;
	}
	m_aReverbPresetCache [ name ] = index;
	return RESULT_OK;
}

//----------------------------------------------------------------//
bool EventManager::IsCategoryMuted ( const std::string& name ) {
	CategoryState* state = this->GetCategory ( name );
	return state && state->m_bMuted;
}

//----------------------------------------------------------------//
bool EventManager::IsCategoryPaused ( const std::string& name ) {
	CategoryState* state = this->GetCategory ( name );
	return state && state->m_bPaused;
}

//----------------------------------------------------------------//
void EventManager::MuteCategory ( const std::string& name, bool muted ) {
	CategoryState* state = this->GetCategory ( name );
	// Requests that change nothing end here, so scripts can repeat them without calls into the
	// kit.
	if ( !state || ( state->m_bMuted == muted )) return;
	state->m_bMuted = muted;
	this->ApplyCategoryVolume ( state );
}

//----------------------------------------------------------------//
void EventManager::PauseCategory ( const std::string& name, bool paused ) {
	CategoryState* pCategoryState = this->GetCategory ( name );
	if ( !pCategoryState || ( pCategoryState->m_bPaused == paused )) return;
	pCategoryState->m_bPaused = paused;
	// Pausing is passed straight on and is separate from the volume, so it doesn't go through
	// ApplyCategoryVolume.
	if ( m_bInitialized ) pCategoryState->m_pCategory->setPaused ( paused );
}

//----------------------------------------------------------------//
void EventManager::RemoveReverbInstance ( ReverbInstance* record ) {
	// The pointer is only compared until it is found in the list, so null or a record that is
	// already gone does nothing.
	auto it = std::find ( m_aReverbInstances.begin (), m_aReverbInstances.end (), record );
	if ( it == m_aReverbInstances.end ()) return;
	m_aReverbInstances.erase ( it );
	m_reverbHandles.Free ( record->m_handle );
	delete record;
}

//----------------------------------------------------------------//
void EventManager::ResetDefaultReverb () {
	KGE_ASSERT_TEXT ( m_aReverbInstances.size () > 0, "m_aReverbInstances.size() > 0" );
	if ( m_aReverbInstances.empty ()) return;
	// The record is overwritten and not replaced, because index 0 must stay filled for the weights
	// to reach 1. With the name cleared, BlendReverb starts from the "off" values.
	ReadBlended ( REVERB_OFF, m_aReverbInstances [ 0 ]->m_afValues );
	m_defaultReverbName.clear ();
}

//----------------------------------------------------------------//
void EventManager::SetCategoryVolume ( const std::string& name, float volume ) {
	CategoryState* state = this->GetCategory ( name );
	if ( !state || ( state->m_fVolume == volume )) return;
	state->m_fVolume = volume;
	this->ApplyCategoryVolume ( state );
}

//----------------------------------------------------------------//
void EventManager::SetDefaultReverb ( const std::string& reverbName ) {
	KGE_ASSERT_TEXT ( reverbName.length () > 0, "reverbName.length() > 0" );
	KGE_ASSERT_TEXT ( m_aReverbInstances.size () > 0, "m_aReverbInstances.size() > 0" );
	if ( reverbName.empty () || m_aReverbInstances.empty ()) return;
	ReverbProperties properties;
	if ( this->GetReverbPreset ( reverbName, properties ) != RESULT_OK ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Default Reverb Preset %s not found skipping", reverbName.c_str ());
		// The values of the first record are left as they were; only the name goes, so the members
		// that aren't blended fall back to "off".
		m_defaultReverbName.clear ();
		return;
	}
	ReadBlended ( properties, m_aReverbInstances [ 0 ]->m_afValues );
	m_defaultReverbName = reverbName;
}

//----------------------------------------------------------------//
// Each category's duck level glides towards the lowest volume any open
// request asks of it, at kDUCK_RATE per second.
void EventManager::UpdateDucking ( float elapsed ) {
	std::map < std::string, float > targets;
	for ( auto it = m_aDuckingRequests.begin (); it != m_aDuckingRequests.end (); ) {
		// Expiry is tested before the countdown, so even a request shorter than one tick counts
		// once: 0.01 seconds with a tick of 0.033 drops to -0.023 and is removed on the next pass.
		if ( !( it->m_fTime > 0.0f ) && ( it->m_fTime != -1.0f )) {
			it = m_aDuckingRequests.erase ( it );
			continue;
		}
		for ( size_t i = 0; i < it->m_aCategories.size (); ++i ) {
			auto target = targets.find ( it->m_aCategories [ i ]);
			// The largest float stands for no wish so far, so the first request always sets the
			// target. Requests of 0.6 and 0.3 for one category give 0.3.
			float current = target == targets.end () ? 3.4028235e38f : target->second;
			targets [ it->m_aCategories [ i ]] = std::min ( current, it->m_aVolumes [ i ]);
		}
		if ( it->m_fTime != -1.0f ) it->m_fTime -= elapsed;
		++it;
	}

	for ( auto& category : m_aCategories ) {
		CategoryState* state = category.second;
		auto target = targets.find ( category.first );
		// A category that nobody ducks heads back to full volume, so ending a request needs no
		// work beyond removing it.
		float goal = target == targets.end () ? 1.0f : target->second;
		if ( std::fabs ( goal - state->m_fDuckLevel ) <= 0.00001f ) continue;
		float step = elapsed * kDUCK_RATE;
		// The step is cut at the goal, so the level never swings past it. If the rate were 2 per
		// second, a tick of 0.05 seconds would move the level by 0.1, from 1 to 0.9 on the way to
		// 0.3.
		float moved = goal > state->m_fDuckLevel ? std::min ( state->m_fDuckLevel + step, goal ) : std::max ( state->m_fDuckLevel - step, goal );
		// Holding the level between 0 and 1 means that a request can only lower a category: one
		// for 1.5 leaves it at 1.
		state->m_fDuckLevel = std::min ( std::max ( moved, 0.0f ), 1.0f );
		this->ApplyCategoryVolume ( state );
	}
}

//----------------------------------------------------------------//
void EventManager::UpdateDuckingVolumes ( const DuckingRequestHandle& handle, const std::vector < float >& volumes ) {
	for ( DuckingRequest& request : m_aDuckingRequests ) {
		if ( request.m_id != handle.m_id ) continue;
		KGE_ASSERT_TEXT ( request.m_aVolumes.size () == volumes.size (), "it->m_aVolumes.size() == aVolumes.size()" );
		// UpdateDucking reads a volume for each category by index, so a list of another length is
		// refused and the old volumes stay.
		if ( request.m_aVolumes.size () == volumes.size ()) request.m_aVolumes = volumes;
		return;
	}
}

//================================================================//
// Voice lines
//================================================================//

//----------------------------------------------------------------//
bool EventManager::GetBankPrefix ( const std::string& name, std::string& prefix ) {
	size_t cut = name.find ( '_' );
	// "aa_bb" gives "aa" and true. Without an underscore the whole name becomes the prefix and the
	// answer is false.
	prefix = name.substr ( 0, cut );
	return cut != std::string::npos;
}

//----------------------------------------------------------------//
const VoiceLineEntry* EventManager::GetVoiceLine ( s32 lineCode ) const {
	if (( lineCode < 0 ) || (( size_t )lineCode >= m_aVoiceLines.size ())) return nullptr;
	const VoiceLineEntry& entry = m_aVoiceLines [ lineCode ];
	// The table is indexed by line code and has gaps; a slot whose bank is 0xFFFF holds no line,
	// and that number therefore can't be used for a real bank.
	return entry.m_bank == 0xFFFF ? nullptr : &entry;
}

//----------------------------------------------------------------//
bool EventManager::IsVoiceBankPresent ( const std::string& name ) const {
	size_t cut = name.find ( '_' );
	// The file repeats the part after the first underscore: "aa_bb" is looked for as
	// "aa_bb/bb_Streaming.fsb", and "bb" as "bb/bb_Streaming.fsb".
	std::string suffix = cut == std::string::npos ? name : name.substr ( cut + 1 );
	ZLSTAT stat = {};
	std::string path = USFileOps::GetAbsoluteFilePath (( name + "/" + suffix + "_Streaming.fsb" ).c_str (), true );
	return ( zl_stat ( path.c_str (), &stat ) == 0 ) && stat.mExists && !stat.mIsDir;
}

//----------------------------------------------------------------//
bool EventManager::IsVoiceSoundPlaying ( const Sound* sound ) const {
	return std::any_of ( m_aInstances.begin (), m_aInstances.end (), [ sound ]( const EventInstance* record ) {
		// The pointers are compared without being followed, so asking about a sound that is
		// already gone does no harm.
		return record->GetFlag ( EventInstance::kSIF_ResidentVoice ) && ( record->m_pResidentVoice == sound );
	});
}

//----------------------------------------------------------------//
// Ready means cached and opened: neither still loading nor failed.
bool EventManager::IsVoiceLineReady ( s32 lineCode ) const {
	if ( m_voiceLRU.GetHardLimit () == 0 ) return false;
	const Sound* sound = m_voiceLRU.Find ( lineCode );
	int state = OPENSTATE_ERROR;
	// Find only looks and does not load, so this can be asked each frame. The cast is needed
	// because the kit's query isn't const, although it leaves the sound's data alone.
	return sound && ( const_cast < Sound* >( sound )->getOpenState ( &state ) == RESULT_OK ) && ( state == OPENSTATE_READY );
}

//----------------------------------------------------------------//
bool EventManager::LoadVoiceProject ( const char* name, const VoiceLineList* list ) {

	if ( !m_bInitialized || !name ) return false;
	System* system = this->LowLevel ();
	KGE_ASSERT_TEXT ( system, "pSystem" );
	if ( !system ) return false;

	std::string path = name;
	// The bank's number is its place in this list, and the name is added before the file is tried,
	// so a bank that fails to load still takes up a number.
	m_aVoiceBanks.push_back ( path );
	u16 bank = ( u16 )( m_aVoiceBanks.size () - 1 );

	// A file that does not open here would not open for the kit either: it is
	// not offered to it, so a refused one is named once.
	bool scrambled = false;
	Result result = ReadBankMagic ( name, scrambled ) ? RESULT_OK : RESULT_FILE_NOT_FOUND;
	if ( scrambled ) ++m_iScrambledBanks;

	CreateSoundInfo info;
	info.mEncryptionKey = this->VoiceBankKey ();
	info.mSuggestedSoundType = SOUND_TYPE_FSB;
	Sound* sound = nullptr;
	if ( result == RESULT_OK ) result = system->createSound ( path.c_str (), 0xC1, &info, &sound );
	int count = 0;
	// From here on the bank is open and must be released on each way out; a count that can't be
	// read counts as a failed load.
	if (( result == RESULT_OK ) && (( result = sound->getNumSubSounds ( &count )) != RESULT_OK )) sound->release ();
	if ( result != RESULT_OK ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Voice project %s failed to load, '%s'", name, ErrorString ( result ));
		return false;
	}

	m_aVoiceLines.resize (( size_t )count + 1 );
	auto store = [ & ]( const char* code, float duration ) {
		// Codes that give no index, or one that doesn't fit the 16-bit field, are skipped. The
		// table grows as needed, and a code that appears twice keeps the later entry.
		s32 index = LineCode::GetIndex ( code );
		if (( index < 0 ) || ( index > 0xFFFF )) return;
		if (( size_t )index >= m_aVoiceLines.size ()) m_aVoiceLines.resize (( size_t )index + 1 );
		m_aVoiceLines [ index ] = { ( u16 )index, bank, duration };
	};

	// The list saves opening each entry to read its name and length. It is used only when its size
	// matches the bank's, because a different count shows that the two don't belong together.
	if ( list && ( list->size () == ( size_t )count )) {
		for ( const auto& line : *list ) store ( line.first.c_str (), line.second );
	}
	else {
		if ( list ) KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Voice project %s lists %d lines for %d entries; the entries' names are used", name, ( int )list->size (), count );
		for ( int k = 0; k < count; ++k ) {
			Sound* line = nullptr;
			u32 lengthMs = 0;
			char lineName [ 32 ] = {};
			// An entry that can't be read is left out and the rest of the bank is still loaded.
			if (( sound->getSubSound ( k, &line ) != RESULT_OK ) || ( line->getLength ( &lengthMs, TIMEUNIT_MS ) != RESULT_OK ) || ( line->getName ( lineName, sizeof ( lineName )) != RESULT_OK )) continue;
			// The name's extension is cut off before it is read as a code. The search is bounded
			// by the buffer's size and does not depend on a terminator.
			char* dot = ( char* )memchr ( lineName, '.', sizeof ( lineName ));
			if ( dot ) *dot = '\0';
			store ( lineName, ( float )lengthMs * 0.001f );
		}
	}
	// Only the table of codes and durations is kept; the sounds are opened again by the voice
	// cache when a line is needed.
	sound->release ();
	return true;
}

//----------------------------------------------------------------//
void EventManager::PreloadVoiceLine ( Event& event, s32 lineCode ) {
	if ( m_voiceLRU.GetHardLimit () == 0 ) return;
	const EventProperties* properties = this->GetEventProperties ( event );
	// The result isn't needed: the sound stays in the cache, and a later playback of the same line
	// finds it there. The event matters only for its properties.
	if ( properties ) m_voiceLRU.Acquire ( lineCode, VoiceLRU::NowMs (), *properties );
}

//----------------------------------------------------------------//
bool EventManager::UnloadAllVoiceProjects () {
	if ( !m_bInitialized ) return true;
	// Lines still playing would keep the kit on sounds the cache releases.
	for ( EventInstance* record : m_aInstances ) {
		if ( record->GetFlag ( EventInstance::kSIF_ResidentVoice )) record->Stop ( true );
	}
	m_voiceLRU.Clear ();
	m_iNumActiveVoices = 0;
	m_aVoiceLines.clear ();
	m_aVoiceBanks.clear ();
	m_iScrambledBanks = 0;
	return true;
}

//================================================================//
// Raw sounds, input capture and effect chains
//================================================================//

Sound*          EventManager::sg_pRecordedSound = nullptr;
Channel*        EventManager::sg_pMonitorChannel = nullptr;
CaptureBuffer*  EventManager::sg_pCaptureBuffer = nullptr;

namespace {

// Marks the capturing unit's description, so it can be told from others.
void* const kCOPY_DSP_USER_DATA = ( void* )( uintptr_t )0x12345678;

//----------------------------------------------------------------//
// The index of the largest value above the floor (the first on ties), 0 when none.
int StrongestBin ( const std::vector < float >& values, size_t count ) {
	int best = 0;
	float bestValue = EventManager::kSPECTRUM_FLOOR;
	for ( size_t i = 0; i < count; ++i ) {
		// Strictly greater keeps the first of equal values. A silent input finds nothing above the
		// floor and gives 0, the same answer as a peak in the first bin.
		if ( values [ i ] > bestValue ) {
			bestValue = values [ i ];
			best = ( int )i;
		}
	}
	return best;
}

} // namespace

//----------------------------------------------------------------//
int EventManager::DominantBin ( Channel& channel, size_t count, Result& result ) {
	std::vector < float > values ( kSPECTRUM_VALUES, 0.0f );
	// The kit fills the whole spectrum in any case; count only limits how much of it is searched
	// and must not exceed kSPECTRUM_VALUES. On an error the bin is 0 and the result tells the
	// caller why.
	result = channel.getSpectrum ( values.data (), kSPECTRUM_VALUES, 0, DSP_FFT_WINDOW_TRIANGLE );
	return result == RESULT_OK ? StrongestBin ( values, count ) : 0;
}

//----------------------------------------------------------------//
// NaN, which no integer holds, is captured as silence.
void CaptureBuffer::Append ( float sample ) {
	// A full buffer drops what follows, so the capture keeps the beginning of the sound.
	if ( m_uCount >= kCAPACITY ) return;
	if ( std::isnan ( sample )) sample = 0.0f;
	// Clamped before the cast, because converting an out-of-range float to an integer is
	// undefined. A sample of 0.5 becomes 15000, and 1.2 would be 36000 and is held at 32767.
	float scaled = std::min ( std::max ( sample * 30000.0f, -32767.0f ), 32767.0f );
	m_aSamples [ m_uCount++ ] = ( s16 )scaled;
}

//----------------------------------------------------------------//
void EventManager::AdoptRawSound ( Sound* sound, Event& out, const char* defaultName ) {
	// The set makes the manager the sound's owner until DestroyRawSound or Shutdown releases it;
	// the event handed out only refers to it.
	m_aRawSounds.insert ( sound );
	const std::string& name = m_initParams.m_soundName;
	out = Event ( sound, name.empty () ? defaultName : name );
}

//----------------------------------------------------------------//
// Passes the samples through and keeps a copy of each while a capture runs.
Result EventManager::CopyDspRead ( DSPState* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels, int outchannels ) {
	KGE_ASSERT ( inchannels == 1 );
	KGE_ASSERT ( inchannels == outchannels );
	// Counts single samples, so the length in frames is multiplied by the channels. The smaller
	// channel count is used, and never less than 0, to keep within both buffers if the asserts are
	// compiled out.
	unsigned int count = length * ( unsigned int )std::max ( 0, std::min ( inchannels, outchannels ));
	for ( unsigned int i = 0; i < count; ++i ) {
		outbuffer [ i ] = inbuffer [ i ];
		if ( sg_pCaptureBuffer ) sg_pCaptureBuffer->Append ( inbuffer [ i ]);
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
Geometry* EventManager::CreateOcclusionBox () {
	static const Vector kFACES [ 6 ][ 4 ] = {
		{{  0.5f, -0.5f, -0.5f }, {  0.5f,  0.5f, -0.5f }, {  0.5f,  0.5f,  0.5f }, {  0.5f, -0.5f,  0.5f }},
		{{ -0.5f, -0.5f, -0.5f }, { -0.5f, -0.5f,  0.5f }, { -0.5f,  0.5f,  0.5f }, { -0.5f,  0.5f, -0.5f }},
		{{ -0.5f,  0.5f, -0.5f }, { -0.5f,  0.5f,  0.5f }, {  0.5f,  0.5f,  0.5f }, {  0.5f,  0.5f, -0.5f }},
		{{ -0.5f, -0.5f, -0.5f }, {  0.5f, -0.5f, -0.5f }, {  0.5f, -0.5f,  0.5f }, { -0.5f, -0.5f,  0.5f }},
		{{ -0.5f, -0.5f,  0.5f }, {  0.5f, -0.5f,  0.5f }, {  0.5f,  0.5f,  0.5f }, { -0.5f,  0.5f,  0.5f }},
		{{ -0.5f, -0.5f, -0.5f }, { -0.5f,  0.5f, -0.5f }, {  0.5f,  0.5f, -0.5f }, {  0.5f, -0.5f, -0.5f }},
	};
	System* system = this->LowLevel ();
	Geometry* geometry = nullptr;
	// The counts are the sum of what follows: 6 faces with 4 corners each need room for 24
	// vertices.
	if ( !m_bInitialized || !system || ( system->createGeometry ( 6, 24, &geometry ) != RESULT_OK )) return nullptr;
	for ( const Vector* face : kFACES ) {
		// The faces form a cube with sides of 1 around the origin, so scaling it gives a box of
		// any size. Both occlusion values of 1 make it block sound completely, and true makes each
		// face work from both sides.
		if ( geometry->addPolygon ( 1.0f, 1.0f, true, 4, face, nullptr ) != RESULT_OK ) {
			geometry->release ();
			return nullptr;
		}
	}
	return geometry;
}

//----------------------------------------------------------------//
void EventManager::DestroyRawSound ( Event& event ) {
	if ( !event.IsRaw ()) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Tried to destroy non-raw sound: %s", event.GetName ().c_str ());
		return;
	}
	if ( !event.Resolve ( *this )) return;
	Sound* sound = event.GetSound ();
	// Taken out of the set before it is released, so that Shutdown can't release it a second time.
	// The event then forgets the sound, as its pointer is no longer valid.
	m_aRawSounds.erase ( sound );
	sound->release ();
	event.ForgetSound ();
}

//----------------------------------------------------------------//
// At shutdown: the recording, the capture and every raw sound go with the kit.
void EventManager::EndRawSounds () {
	System* system = this->LowLevel ();
	// The kit stops writing into the recording before that sound is released below.
	if ( system && sg_pRecordedSound ) system->recordStop ( 0 );
	// A recording that was never handed out isn't in the set yet; adding it lets one loop release
	// everything.
	if ( sg_pRecordedSound ) m_aRawSounds.insert ( sg_pRecordedSound );
	for ( Sound* sound : m_aRawSounds ) {
		sound->release ();
	}
	m_aRawSounds.clear ();
	sg_pRecordedSound = nullptr;
	sg_pMonitorChannel = nullptr;
	delete sg_pCaptureBuffer;
	sg_pCaptureBuffer = nullptr;
}

//----------------------------------------------------------------//
float EventManager::GetInputDominantFrequency () {
	if ( !sg_pMonitorChannel ) return 0.0f;
	Result result = RESULT_OK;
	// The bin number times the width of a bin gives the frequency, so the answer moves in steps of
	// kSPECTRUM_BIN_HZ.
	int bin = DominantBin ( *sg_pMonitorChannel, kSPECTRUM_VALUES, result );
	if ( result != RESULT_OK ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "FMOD error! (%d) %s", result, ErrorString ( result ));
		return 0.0f;
	}
	return bin * kSPECTRUM_BIN_HZ;
}

//----------------------------------------------------------------//
void EventManager::MakeProcessedSound ( Event& out ) {
	if ( !sg_pCaptureBuffer || ( sg_pCaptureBuffer->m_uCount == 0 )) {
		out = Event ();
		return;
	}
	System* system = this->LowLevel ();
	CreateSoundInfo info;
	// The kit wants the length in bytes: 48000 samples of two bytes are 96000. The rate is the
	// mixer's own, because the samples were taken while it was mixing, whatever the rate of the
	// source sound.
	info.mLength = sg_pCaptureBuffer->m_uCount * ( u32 )sizeof ( s16 );
	info.mNumChannels = 1;
	info.mFormat = SOUND_FORMAT_PCM16;
	Sound* sound = nullptr;
	if ( system && ( system->getSoftwareFormat ( &info.mDefaultFrequency, nullptr, nullptr, nullptr, nullptr ) == RESULT_OK )
		&& ( system->createSound (( const char* )sg_pCaptureBuffer->m_aSamples, kPROCESSED_MODE, &info, &sound ) == RESULT_OK )) {
		this->AdoptRawSound ( sound, out, "ProcessedSound" );
	}
	// The buffer goes even when no sound could be made, because PlayRawSound refuses to start
	// while one exists.
	delete sg_pCaptureBuffer;
	sg_pCaptureBuffer = nullptr;
}

//----------------------------------------------------------------//
Result EventManager::OnMonitorChannelCallback ( Channel* channel, int kind, void* data1, void* data2 ) {
	// When the monitor channel ends its pointer must be dropped, or GetInputDominantFrequency
	// would ask a channel that may since play something else.
	if (( kind == CHANNEL_CALLBACK_END ) && ( channel == sg_pMonitorChannel )) sg_pMonitorChannel = nullptr;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result EventManager::OnRawChannelCallback ( Channel* channel, int kind, void* data1, void* data2 ) {
	EventManager* manager = ( EventManager* )data1;
	if (( kind != CHANNEL_CALLBACK_END ) || !manager ) return RESULT_OK;
	for ( EventInstance* record : manager->m_aInstances ) {
		// The channel itself identifies the record. OnInstanceEnded then clears the pointer, so
		// the record can't match again when the kit reuses the channel.
		if ( record->m_pInternalData == channel ) {
			channel->setCallback ( nullptr );
			manager->OnInstanceEnded ( record );
		}
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
Handle < EventInstance > EventManager::PlayRawSound ( Event& event, const DspEffect* chain, bool silent ) {
	// Only one capture can run at a time, since the buffer is shared by the whole process. It
	// stays in place after the sound ends, until MakeProcessedSound or Shutdown removes it.
	if ( !m_bInitialized || !event.Resolve ( *this ) || sg_pCaptureBuffer ) return Handle < EventInstance >();
	KGE_ASSERT_TEXT ( event.IsRaw (), "soundEvent.m_rawSound" );
	if ( !event.IsRaw ()) return Handle < EventInstance >();

	// Created before the channel, so that the capturing unit has somewhere to write from its first
	// block on.
	sg_pCaptureBuffer = new CaptureBuffer ();
	Channel* channel = this->StartRawChannel ( event.GetSound (), chain, silent );
	if ( !channel ) {
		delete sg_pCaptureBuffer;
		sg_pCaptureBuffer = nullptr;
		return Handle < EventInstance >();
	}
	return this->AddLive ( new EventInstance ( this, event, channel, true ))->m_handle;
}

//----------------------------------------------------------------//
// The channel plays paused, in the raw sounds' category, through the chain
// and then the capturing unit; a failed step stops it again.
Channel* EventManager::StartRawChannel ( Sound* sound, const DspEffect* chain, bool silent ) {
	System* system = this->LowLevel ();
	Channel* channel = nullptr;
	// Starts paused, so that nothing is heard or captured until the category, the effects and the
	// capturing unit are in place. It is handed back still paused.
	if ( !system || ( system->playSound ( CHANNEL_FREE, sound, true, &channel ) != RESULT_OK )) return nullptr;

	Result result = channel->setCallback ( OnRawChannelCallback );
	KGE_ASSERT_TEXT ( result == RESULT_OK, "result == FMOD_OK" );
	channel->setUserData ( this );
	if ( silent ) channel->setVolume ( 0.0f );

	CategoryState* category = this->GetCategory ( kRAW_SOUND_CATEGORY );
	ChannelGroup* group = nullptr;
	DSPDescription copy = {};
	snprintf ( copy.mName, sizeof ( copy.mName ), "%s", "Copy DSP" );
	copy.mRead = CopyDspRead;
	copy.mUserData = kCOPY_DSP_USER_DATA;
	DSP* dsp = nullptr;
	// The steps depend on each other and stop at the first failure. The capturing unit is attached
	// after the effect chain, and without the category no raw sound plays at all.
	bool ready = category
		&& ( category->m_pCategory->getChannelGroup ( &group ) == RESULT_OK )
		&& ( channel->setChannelGroup ( group ) == RESULT_OK )
		&& ( !chain || chain->ApplyChain ( channel ))
		&& ( system->createDSP ( &copy, &dsp ) == RESULT_OK );
	if ( ready && ( channel->addDSP ( dsp ) == RESULT_OK )) return channel;

	if ( dsp ) dsp->release ();
	// Without this the stop below would report an end to the manager, for a channel that no record
	// belongs to yet.
	channel->setCallback ( nullptr );
	channel->stop ();
	return nullptr;
}

//----------------------------------------------------------------//
void EventManager::StartRecording () {
	if ( !m_bInitialized ) return;
	KGE_ASSERT ( sg_pRecordedSound == NULL );
	System* system = this->LowLevel ();
	int drivers = 0;
	// A recording that is already running is left alone, and so is a machine without an input
	// device; neither is reported to the caller.
	if ( sg_pRecordedSound || !system || ( system->getRecordNumDrivers ( &drivers ) != RESULT_OK ) || ( drivers < 1 )) return;

	system->recordStop ( 0 );
	CreateSoundInfo info;
	info.mLength = kRECORD_BYTES;
	info.mNumChannels = 1;
	info.mFormat = SOUND_FORMAT_PCM16;
	info.mDefaultFrequency = kRECORD_RATE;
	Sound* sound = nullptr;
	if ( system->createSound ( nullptr, kRECORD_MODE, &info, &sound ) != RESULT_OK ) return;
	if ( system->recordStart ( 0, sound, false ) != RESULT_OK ) {
		sound->release ();
		return;
	}
	// Set only once the recording runs, so a failure above leaves nothing behind. From here on
	// StopRecording or Shutdown takes care of the sound.
	sg_pRecordedSound = sound;

	// The input runs a little ahead, so that monitoring never reads past it.
	std::this_thread::sleep_for ( std::chrono::milliseconds ( kRECORD_LEAD_MS ));
	Channel* monitor = nullptr;
	// If the monitor can't play, the recording still goes on; only the input's frequency then
	// reads as 0.
	if ( system->playSound ( CHANNEL_REUSE, sound, false, &monitor ) != RESULT_OK ) return;
	// The volume of 0 keeps the input from being heard; the channel is there so that its spectrum
	// can be read.
	monitor->setVolume ( 0.0f );
	monitor->setCallback ( OnMonitorChannelCallback );
	sg_pMonitorChannel = monitor;
}

//----------------------------------------------------------------//
void EventManager::StopRecording ( Event* out ) {
	if ( !m_bInitialized ) return;
	this->LowLevel ()->recordStop ( 0 );
	if ( !sg_pRecordedSound ) return;
	if ( out ) {
		// Ownership moves from the recording pointer to the set of raw sounds, under the name
		// "RecordedSound" unless the start-up parameters name one. Without an event to fill, the
		// sound is released at once.
		this->AdoptRawSound ( sg_pRecordedSound, *out, "RecordedSound" );
	}
	else {
		sg_pRecordedSound->release ();
	}
	sg_pRecordedSound = nullptr;
}
