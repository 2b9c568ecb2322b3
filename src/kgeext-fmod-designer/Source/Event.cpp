#include "kgeext-fmod-designer/Source/Event.h"
#include "kgeext-fmod-designer/Source/EventManager.h"
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"

using namespace audiokit;

//----------------------------------------------------------------//
float Event::GetDuration ( EventManager& manager, int lineCode ) {
	if ( !this->Resolve ( manager )) return 0.0f;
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
