/*
 * Resolves an event's name to the kit's system id and answers questions about its length,
 * parameters and samples. Named events go through the manager's cached properties to the project,
 * while raw sounds skip that and use their kit sound directly. Duration and parameter queries
 * resolve first, so callers needn't do it themselves. Copying and downsampling accept raw sounds
 * and share one sample reader.
 */
#include "kgeext-fmod-designer/Source/Event.h"
#include "kgeext-fmod-designer/Source/EventManager.h"
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"

#include "kgecore/core/KGELogMgr.h"

using namespace audiokit;

//----------------------------------------------------------------//
float Event::GetDuration ( EventManager& manager, int lineCode ) {
	// Resolving a raw sound succeeds only with a non-null sound, which is why the pointer is used
	// below without another check.
	if ( !this->Resolve ( manager )) return 0.0f;
	// The voice line comes before the raw sound and the event, so a line code found in the table
	// wins over both.
	if ( const VoiceLineEntry* line = manager.GetVoiceLine ( lineCode )) return line->m_fDuration;
	if ( m_rawSound ) {
		u32 length = 0;
		return m_pSound->getLength ( &length, TIMEUNIT_MS ) == RESULT_OK ? length * 0.001f : 0.0f;
	}
	const EventProperties* properties = manager.GetEventProperties ( *this );
	return properties ? properties->m_fDuration : 0.0f;
}

//----------------------------------------------------------------//
int Event::GetParameterIndex ( EventManager& manager, const std::string& name ) {
	// A raw sound can resolve too, so it is ruled out separately: it has no named parameters.
	if ( !this->Resolve ( manager ) || m_rawSound ) return -1;
	const EventProperties* properties = manager.GetEventProperties ( *this );
	if ( !properties ) return -1;
	auto it = properties->m_aParameters.find ( name );
	return it == properties->m_aParameters.end () ? -1 : it->second;
}

//----------------------------------------------------------------//
// The system id is looked up once, through the event's cached properties.
bool Event::Resolve ( EventManager& manager ) {
	if ( m_rawSound ) return m_pSound != nullptr;

	EventSystem* system = manager.GetEventSystem ();
	// A failed lookup leaves the id invalid, so the next call tries again, for instance once the
	// event system exists. A found id is kept and this block is skipped from then on.
	if (( m_id == kINVALID_ID ) && !m_name.empty () && system ) {
		const EventProperties* properties = manager.GetEventProperties ( *this );
		EventProject* project = nullptr;
		audiokit::SoundEvent* event = nullptr;
		EventInfo info;
		if ( properties
			&& ( system->getProjectByIndex ( properties->m_iProjectIndex, &project ) == RESULT_OK )
			&& ( project->getEventByProjectID ( properties->m_iEventId, EVENT_INFOONLY, &event ) == RESULT_OK )
			&& ( event->getInfo ( nullptr, nullptr, &info ) == RESULT_OK )) {
			m_id = info.mSystemId;
		}
	}
	return m_id != kINVALID_ID;
}

//----------------------------------------------------------------//
void Event::Copy ( std::vector < u8 >& bytes ) {
	// Cleared before the check, so a refused call doesn't leave old samples behind.
	bytes.clear ();
	if ( !m_rawSound ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "Can only copy into raw sounds." );
		return;
	}
	this->ReadSamples ( bytes, 1 );
}

//----------------------------------------------------------------//
void Event::Downsample ( EventManager& manager, std::vector < u8 >& bytes, int divisor ) {
	bytes.clear ();
	if ( !m_rawSound ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "Can only downsample raw sounds." );
		return;
	}
	System* system = manager.GetLowLevel ();
	int rate = 0;
	if ( !system || ( system->getSoftwareFormat ( &rate, nullptr, nullptr, nullptr, nullptr ) != RESULT_OK )) return;
	// Integer division drops the remainder: 44100 Hz with a divisor of 8000 gives step 5, and
	// 48000 Hz gives 6. A divisor above the rate gives 0, which is refused below because the
	// sample loop would never advance.
	int step = divisor > 0 ? rate / divisor : 0;
	if ( step < 1 ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "Can't downsample %d Hz by %d.", rate, divisor );
		return;
	}
	this->ReadSamples ( bytes, ( u32 )step );
}

//----------------------------------------------------------------//
// Every step-th sample of a PCM16 raw sound.
void Event::ReadSamples ( std::vector < u8 >& bytes, u32 step ) {
	if ( !m_pSound ) return;

	int soundType = SOUND_TYPE_UNKNOWN;
	int soundFormat = SOUND_FORMAT_NONE;
	m_pSound->getFormat ( &soundType, &soundFormat, nullptr, nullptr );
	KGE_ASSERT_TEXT ( soundType == SOUND_TYPE_RAW && soundFormat == SOUND_FORMAT_PCM16, "soundType == FMOD_SOUND_TYPE_RAW && soundFormat == FMOD_SOUND_FORMAT_PCM16" );
	u32 length = 0;
	void* data = nullptr;
	u32 locked = 0;
	// Checked again after the assert, so that a wrong format also ends the call where asserts do
	// nothing.
	if (( soundType != SOUND_TYPE_RAW ) || ( soundFormat != SOUND_FORMAT_PCM16 )
		|| ( m_pSound->getLength ( &length, TIMEUNIT_PCMBYTES ) != RESULT_OK )
		|| ( m_pSound->lock ( 0, length, &data, nullptr, &locked, nullptr ) != RESULT_OK )) return;

	const u8* samples = ( const u8* )data;
	// Counts whole 16-bit samples in the locked bytes; an odd last byte is left out.
	u32 count = locked / ( u32 )sizeof ( s16 );
	for ( u32 i = 0; i < count; i += step ) {
		// Both bytes of a sample are copied together. With step 3, samples 0, 3, 6 and so on are
		// kept, which are bytes 0-1, 6-7 and 12-13.
		bytes.insert ( bytes.end (), samples + i * sizeof ( s16 ), samples + ( i + 1 ) * sizeof ( s16 ));
	}
	m_pSound->unlock ( data, nullptr, locked, 0 );
}
