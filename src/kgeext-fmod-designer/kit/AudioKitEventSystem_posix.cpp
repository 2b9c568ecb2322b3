/*
 * Loads parsed project files into a tree of projects, groups and events, and finds events in it by
 * path, project id or system id. A lookup either hands out an event's own object for its facts or
 * loads the group's data and acquires an instance to play. The system owns the projects, each
 * project its groups and each group its events, while further lists hold the same pointers without
 * owning them. Categories are shared by name across projects and outlive them. The system must be
 * initialized before it loads or updates, and regular updates drive the mixer and then end the
 * instances that are done.
 */
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace audiokit {

namespace {

// Each group's loaded data is charged to the arena at this many bytes per sound.
constexpr size_t GROUP_DATA_BYTES_PER_SOUND = 1024;

//----------------------------------------------------------------//
// Splits "a/b/c" into its parts; false unless there are exactly 'count' non-empty ones.
bool SplitPath ( const char* path, size_t count, std::vector < std::string >& parts ) {
	// The caller's vector is emptied first and may hold parts even when the answer is false, so it
	// is to be read only after true.
	parts.clear ();
	if ( !path ) return false;
	std::string text ( path );
	size_t start = 0;
	// With "a/b/c", the first pass stores "a" and moves start to 2, the second stores "b" and
	// moves it to 4, and then no slash is left.
	for ( size_t slash; ( slash = text.find ( '/', start )) != std::string::npos; start = slash + 1 ) {
		parts.push_back ( text.substr ( start, slash - start ));
	}
	// The text after the last slash is stored even when empty, so "a/b/" gives a third, empty part
	// and is refused below rather than passing as two parts.
	parts.push_back ( text.substr ( start ));
	for ( const std::string& part : parts ) {
		if ( part.empty ()) return false;
	}
	return parts.size () == count;
}

//----------------------------------------------------------------//
// The event's own object answers facts; anything else gets a playable instance.
Result Fetch ( SoundEvent* event, EventGroup* group, u32 mode, SoundEvent** out ) {
	// Checked before the group is touched, so a call with nowhere to put the answer loads no data
	// and takes no instance.
	if ( !out ) return RESULT_INVALID_PARAM;
	// Only this bit is tested. The object given out is shared by everyone who asks for the event's
	// facts, and no sample data is loaded for it.
	if ( mode & EVENT_INFOONLY ) {
		*out = event;
		return RESULT_OK;
	}
	// Data comes before the instance: when loading fails, no instance is acquired, so none is
	// stolen for a playback that could not follow.
	Result result = group->loadEventData ();
	return result != RESULT_OK ? result : event->AcquireInstance ( out );
}

} // namespace

//================================================================//
// EventGroup
//================================================================//

//----------------------------------------------------------------//
EventGroup::EventGroup ( const GroupDesc* desc, EventProject* project, int index ) :
	m_desc ( desc ),
	m_project ( project ),
	m_index ( index ) {
}

//----------------------------------------------------------------//
// Playing instances of the freed events end first.
Result EventGroup::freeEventData ( SoundEvent* event, bool wait ) {
	Result result = CheckFault ( "EventGroup::freeEventData" );
	if ( result != RESULT_OK ) return result;
	// A null event stands for the whole group. An event that belongs to another group matches
	// nothing here, and the call still answers RESULT_OK.
	for ( SoundEvent* candidate : m_events ) {
		if ( event && ( candidate != event )) continue;
		candidate->StopAll ();
		candidate->FreeSamples ();
	}
	// The block belongs to the group as a whole, so freeing a single event leaves it in place and
	// IsLoaded stays true. Clearing the pointer lets the next loadEventData allocate again.
	if ( !event ) {
		ArenaFree ( m_data );
		m_data = nullptr;
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result EventGroup::getEvent ( const char* name, u32 mode, SoundEvent** event ) {
	// A null name matches no event and ends as RESULT_NOT_FOUND. Should two events share a name,
	// the first in project order is taken.
	for ( SoundEvent* candidate : m_events ) {
		if ( name && ( candidate->m_desc->mName == name )) return Fetch ( candidate, this, mode, event );
	}
	return RESULT_NOT_FOUND;
}

//----------------------------------------------------------------//
Result EventGroup::getInfo ( int* index, const char** name ) {
	Result result = CheckFault ( "EventGroup::getInfo" );
	if ( result != RESULT_OK ) return result;
	if ( index ) *index = m_index;
	// The text belongs to the project's own copy of its description, so the pointer is good until
	// the project is deleted.
	if ( name ) *name = m_desc->mName.c_str ();
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result EventGroup::getParentProject ( EventProject** project ) {
	Result result = CheckFault ( "EventGroup::getParentProject" );
	return result != RESULT_OK ? result : Answer ( project, m_project );
}

//----------------------------------------------------------------//
// The events' short sample files are decoded here, ahead of play; a file
// that fails leaves its event refusing to start, not the group unloaded.
Result EventGroup::loadEventData () {
	Result result = CheckFault ( "EventGroup::loadEventData" );
	if ( result != RESULT_OK ) return result;
	if ( !m_data ) {
		// Counting from one keeps the request above zero bytes for a group without sounds, as a
		// non-null block is what marks the group loaded. No sounds ask for 1024 bytes, three
		// sounds for 4096.
		size_t sounds = 1;
		for ( const EventDesc& event : m_desc->mEvents ) {
			sounds += event.mSounds.size ();
		}
		m_data = ArenaAlloc ( sounds * GROUP_DATA_BYTES_PER_SOUND );
		// The pointer is still null here, so a later call tries the allocation again.
		if ( !m_data ) return RESULT_MEMORY;
	}
	// Runs on every call, not just the one that made the block. An event whose samples were
	// dropped alone by freeEventData is thus offered them again on the next fetch from its group.
	for ( SoundEvent* event : m_events ) {
		event->LoadSamples ( this->Owner ().LowLevel ().Files ());
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
EventSystem& EventGroup::Owner () const {
	return m_project->Owner ();
}

//----------------------------------------------------------------//
EventGroup::~EventGroup () {
	// The group is the one owner of its events; the project's list by id holds the same pointers
	// and must not delete them.
	for ( SoundEvent* event : m_events ) {
		delete event;
	}
	ArenaFree ( m_data );
}

//================================================================//
// EventProject
//================================================================//

//----------------------------------------------------------------//
EventProject::EventProject ( EventSystem* system, const ProjectDesc& desc, int index ) :
	m_system ( system ),
	m_desc ( desc ),
	m_index ( index ) {
}

//----------------------------------------------------------------//
Result EventProject::getEventByProjectID ( int id, u32 mode, SoundEvent** event ) {
	// The id is the event's position in the project's list, which runs on over the groups: after a
	// first group of three events (0 to 2), the second group starts at 3.
	if (( id < 0 ) || ( id >= ( int )m_events.size ())) return RESULT_INVALID_PARAM;
	return Fetch ( m_events [ id ], m_events [ id ]->m_group, mode, event );
}

//----------------------------------------------------------------//
Result EventProject::getGroup ( const char* name, EventGroup** group ) {
	for ( EventGroup* candidate : m_groups ) {
		if ( name && ( candidate->m_desc->mName == name )) return Answer ( group, candidate );
	}
	return RESULT_NOT_FOUND;
}

//----------------------------------------------------------------//
Result EventProject::getGroupByIndex ( int index, bool cacheEvents, EventGroup** group ) {
	Result result = CheckFault ( "EventProject::getGroupByIndex" );
	if ( result != RESULT_OK ) return result;
	if (( index < 0 ) || ( index >= ( int )m_groups.size ())) return RESULT_INVALID_PARAM;
	// Loading goes first, so a group whose data can't be loaded is not handed out and the caller's
	// pointer stays as it was.
	if ( cacheEvents ) {
		result = m_groups [ index ]->loadEventData ();
		if ( result != RESULT_OK ) return result;
	}
	return Answer ( group, m_groups [ index ]);
}

//----------------------------------------------------------------//
Result EventProject::getInfo ( ProjectInfo* info ) {
	Result result = CheckFault ( "EventProject::getInfo" );
	if ( result != RESULT_OK ) return result;
	if ( !info ) return RESULT_INVALID_PARAM;
	// This is the project's slot in the system's list, the same number getProjectByIndex takes.
	info->mIndex = m_index;
	info->mNumGroups = ( int )m_groups.size ();
	info->mNumEvents = ( int )m_events.size ();
	return RESULT_OK;
}

//----------------------------------------------------------------//
// Playing instances hear that they finished before the project goes.
Result EventProject::release () {
	Result result = CheckFault ( "EventProject::release" );
	if ( result != RESULT_OK ) return result;
	// The order matters: instances end while their events still exist, then the system drops its
	// pointer so that lookups and updates pass the project by, and only then is the memory freed.
	// Groups and events fetched from the project are gone after this call as well.
	this->StopAll ();
	m_system->ForgetProject ( this );
	delete this;
	return RESULT_OK;
}

//----------------------------------------------------------------//
void EventProject::StopAll () {
	// The list holds the events' own objects, and each of them ends the instances it keeps.
	for ( SoundEvent* event : m_events ) {
		event->StopAll ();
	}
}

//----------------------------------------------------------------//
void EventProject::Tick () {
	for ( size_t i = 0; i < m_events.size (); ++i ) {
		m_events [ i ]->Tick ();
	}
}

//----------------------------------------------------------------//
EventProject::~EventProject () {
	// Deleting the groups deletes the events too. Walking m_events here as well would free each of
	// them twice.
	for ( EventGroup* group : m_groups ) {
		delete group;
	}
}

//================================================================//
// EventCategory
//================================================================//

//----------------------------------------------------------------//
EventCategory::EventCategory ( EventSystem* system, const std::string& name, float volume ) :
	m_system ( system ),
	m_name ( name ),
	m_volume ( volume ) {
	// Hands the starting volume to the channel group, so that what getVolume answers and what the
	// group applies agree before the first setVolume.
	m_channelGroup.setVolume ( volume );
}

//----------------------------------------------------------------//
Result EventCategory::getChannelGroup ( ChannelGroup** group ) {
	// Points into the category itself, so it lasts as long as the category, which the system keeps
	// until its own end.
	return Answer ( group, &m_channelGroup );
}

//----------------------------------------------------------------//
Result EventCategory::getMute ( bool* mute ) {
	return Answer ( mute, m_mute );
}

//----------------------------------------------------------------//
Result EventCategory::getName ( const char** name ) {
	return Answer ( name, m_name.c_str ());
}

//----------------------------------------------------------------//
Result EventCategory::getPaused ( bool* paused ) {
	return Answer ( paused, m_paused );
}

//----------------------------------------------------------------//
Result EventCategory::getVolume ( float* volume ) {
	return Answer ( volume, m_volume );
}

//----------------------------------------------------------------//
Result EventCategory::setMute ( bool mute ) {
	// The field only serves getMute; the channel group does the muting.
	m_mute = mute;
	return m_channelGroup.setMute ( mute );
}

//----------------------------------------------------------------//
// The category's events hold still as if paused; sounds played into its
// group go quiet.
Result EventCategory::setPaused ( bool paused ) {
	// Asking for the state already in force stops here, which spares the walk over every project's
	// events.
	if ( paused == m_paused ) return RESULT_OK;
	m_paused = paused;
	m_system->HoldCategory ( m_name, paused );
	return m_channelGroup.setPaused ( paused );
}

//----------------------------------------------------------------//
Result EventCategory::setVolume ( float volume ) {
	// The clamped value is what gets stored, so getVolume may answer something other than what was
	// asked for, but it matches the group.
	m_volume = ClampUnit ( volume );
	return m_channelGroup.setVolume ( m_volume );
}

//================================================================//
// EventSystem
//================================================================//

//----------------------------------------------------------------//
Result EventSystem::AddCategories ( const ProjectDesc& desc ) {
	for ( const CategoryDesc& category : desc.mCategories ) {
		// The first project to name a category sets it up. A later project that gives the same
		// name another volume joins the existing category and leaves its volume, pause and mute
		// alone.
		if ( m_categories.count ( category.mName )) continue;
		EventCategory* made = new EventCategory ( this, category.mName, category.mVolume );
		if ( !made ) return RESULT_MEMORY;
		m_categories [ category.mName ] = made;
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
// Makes the project's groups and events; system ids run on over every project.
Result EventSystem::Build ( const ProjectDesc& desc, EventProject** out ) {

	// The index is the slot the project will get below. Slots are never removed, so an index is
	// not handed out twice.
	EventProject* project = new EventProject ( this, desc, ( int )m_projects.size ());
	if ( !project ) return RESULT_MEMORY;

	bool complete = true;
	// Bound to the project's own copy, not to the argument: groups and events keep pointers into
	// these vectors, and the caller's description is gone once load returns. The copy must not be
	// resized afterwards.
	const std::vector < GroupDesc >& groups = project->m_desc.mGroups;
	for ( size_t g = 0; complete && ( g < groups.size ()); ++g ) {
		EventGroup* group = new EventGroup ( &groups [ g ], project, ( int )g );
		complete = group != nullptr;
		if ( !complete ) break;
		// Attached before its events are made, so that deleting the project on failure also frees
		// a half-filled group.
		project->m_groups.push_back ( group );
		for ( const EventDesc& eventDesc : groups [ g ].mEvents ) {
			// The null owner marks this as the event's own object rather than an instance. The
			// last argument is the list's size before the push, which makes it the event's index
			// in that list.
			SoundEvent* event = new SoundEvent ( &eventDesc, group, nullptr, this->NextSystemId (), ( int )project->m_events.size ());
			complete = event && event->IsComplete ();
			// An event that was made but is incomplete is attached all the same, as that is how
			// the cleanup below reaches it.
			if ( event ) {
				group->m_events.push_back ( event );
				project->m_events.push_back ( event );
			}
			// Leaves the inner loop only; the outer one ends through its own test of the flag.
			if ( !complete ) break;
		}
	}
	if ( !complete ) {
		// Frees the groups and events made so far. The system's list has not seen the project, so
		// no slot is used up, though the system ids spent on it are not given out again.
		delete project;
		return RESULT_MEMORY;
	}
	m_projects.push_back ( project );
	*out = project;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result EventSystem::create ( EventSystem** system ) {
	Result result = CheckFault ( "EventSystem::create" );
	if ( result != RESULT_OK ) return result;
	if ( !system ) return RESULT_INVALID_PARAM;
	EventSystem* made = new EventSystem ();
	// The constructor can't return a result, so a missing low-level system shows up here as a null
	// member. The destructor allows for that null.
	if ( made && !made->m_system ) {
		delete made;
		made = nullptr;
	}
	*system = made;
	return made ? RESULT_OK : RESULT_MEMORY;
}

//----------------------------------------------------------------//
EventSystem::EventSystem () :
	m_system ( new System ()) {
	// Starts the listener at the origin, at rest, facing along +z with +y up, in the order the
	// index of m_listener stands for.
	m_listener [ 0 ] = { 0.0f, 0.0f, 0.0f };
	m_listener [ 1 ] = { 0.0f, 0.0f, 0.0f };
	m_listener [ 2 ] = { 0.0f, 0.0f, 1.0f };
	m_listener [ 3 ] = { 0.0f, 1.0f, 0.0f };
}

//----------------------------------------------------------------//
EventCategory* EventSystem::FindCategory ( const std::string& name ) const {
	// Uses find because operator [] would add a null entry for an unknown name, and the destructor
	// and getCategory would then meet it.
	auto it = m_categories.find ( name );
	return it == m_categories.end () ? nullptr : it->second;
}

//----------------------------------------------------------------//
Result EventSystem::FindProject ( const std::string& name, EventProject** project ) {
	// Released projects leave null slots behind, which have to be skipped. The name compared is
	// the one written in the project, not its file name.
	for ( EventProject* candidate : m_projects ) {
		if ( candidate && ( candidate->Name () == name )) return Answer ( project, candidate );
	}
	return RESULT_NOT_FOUND;
}

//----------------------------------------------------------------//
void EventSystem::ForgetProject ( EventProject* project ) {
	// The slot is emptied, not erased, so the other projects keep their indices: of three
	// projects, releasing index 1 leaves the last at 2, and the next one loaded gets 3.
	for ( EventProject*& slot : m_projects ) {
		if ( slot == project ) slot = nullptr;
	}
}

//----------------------------------------------------------------//
Result EventSystem::get3DListenerAttributes ( int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up ) {
	// There is a single listener, number 0.
	if ( listener != 0 ) return RESULT_INVALID_PARAM;
	Vector* outs [] = { position, velocity, forward, up };
	for ( int i = 0; i < 4; ++i ) {
		// A null output is skipped, so a caller can ask for just some of the vectors.
		if ( outs [ i ]) *outs [ i ] = m_listener [ i ];
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result EventSystem::getCategory ( const char* name, EventCategory** category ) {
	Result result = CheckFault ( "EventSystem::getCategory" );
	if ( result != RESULT_OK ) return result;
	// A null name is turned away before the lookup, since building a std::string from null is
	// undefined.
	auto it = name ? m_categories.find ( name ) : m_categories.end ();
	return it == m_categories.end () ? RESULT_NOT_FOUND : Answer ( category, it->second );
}

//----------------------------------------------------------------//
Result EventSystem::getEvent ( const char* path, u32 mode, SoundEvent** event ) {
	Result result = CheckFault ( "EventSystem::getEvent" );
	if ( result != RESULT_OK ) return result;
	if ( !m_initialized ) return RESULT_UNINITIALIZED;
	std::vector < std::string > parts;
	EventProject* project = nullptr;
	EventGroup* group = nullptr;
	// The order of the tests matters: the parts are read only after a good split, and the project
	// only after it was found. A malformed path and an unknown name give the same answer.
	if ( !SplitPath ( path, 3, parts )
		|| ( this->FindProject ( parts [ 0 ], &project ) != RESULT_OK )
		|| ( project->getGroup ( parts [ 1 ].c_str (), &group ) != RESULT_OK )) {
		return RESULT_NOT_FOUND;
	}
	return group->getEvent ( parts [ 2 ].c_str (), mode, event );
}

//----------------------------------------------------------------//
Result EventSystem::getEventBySystemID ( u32 id, u32 mode, SoundEvent** event ) {
	Result result = CheckFault ( "EventSystem::getEventBySystemID" );
	if ( result != RESULT_OK ) return result;
	for ( EventProject* project : m_projects ) {
		if ( !project ) continue;
		for ( SoundEvent* candidate : project->m_events ) {
			// The search covers the events' own objects, not their instances, and goes through the
			// projects in load order.
			if ( candidate->m_systemId == id ) return Fetch ( candidate, candidate->m_group, mode, event );
		}
	}
	return RESULT_NOT_FOUND;
}

//----------------------------------------------------------------//
Result EventSystem::getGroup ( const char* path, bool cacheEvents, EventGroup** group ) {
	Result result = CheckFault ( "EventSystem::getGroup" );
	if ( result != RESULT_OK ) return result;
	std::vector < std::string > parts;
	EventProject* project = nullptr;
	EventGroup* found = nullptr;
	if ( !SplitPath ( path, 2, parts )
		|| ( this->FindProject ( parts [ 0 ], &project ) != RESULT_OK )
		|| ( project->getGroup ( parts [ 1 ].c_str (), &found ) != RESULT_OK )) {
		return RESULT_NOT_FOUND;
	}
	// With the flag set, a failed load is answered instead of the group, although the path was
	// right.
	if ( cacheEvents ) {
		result = found->loadEventData ();
		if ( result != RESULT_OK ) return result;
	}
	return Answer ( group, found );
}

//----------------------------------------------------------------//
Result EventSystem::getProject ( const char* name, EventProject** project ) {
	Result result = CheckFault ( "EventSystem::getProject" );
	if ( result != RESULT_OK ) return result;
	// A null name is a bad parameter here, whereas getCategory and getReverbPreset answer it as
	// not found.
	return name ? this->FindProject ( name, project ) : RESULT_INVALID_PARAM;
}

//----------------------------------------------------------------//
Result EventSystem::getProjectByIndex ( int index, EventProject** project ) {
	Result result = CheckFault ( "EventSystem::getProjectByIndex" );
	if ( result != RESULT_OK ) return result;
	// The bounds are tested before the slot is read. A released project's index counts as invalid,
	// just like one out of range.
	if (( index < 0 ) || ( index >= ( int )m_projects.size ()) || !m_projects [ index ]) return RESULT_INVALID_PARAM;
	return Answer ( project, m_projects [ index ]);
}

//----------------------------------------------------------------//
Result EventSystem::getReverbPreset ( const char* name, ReverbProperties* properties, int* index ) {
	Result result = CheckFault ( "EventSystem::getReverbPreset" );
	if ( result != RESULT_OK ) return result;
	// The index runs over the presets of all projects in load order: after a project with two
	// presets, the next project's first is number 2. With equal names the earliest wins. Releasing
	// a project does not take its presets out, so indices hold.
	for ( size_t i = 0; name && ( i < m_reverbPresets.size ()); ++i ) {
		if ( m_reverbPresets [ i ].mName != name ) continue;
		if ( properties ) *properties = m_reverbPresets [ i ].mProperties;
		if ( index ) *index = ( int )i;
		return RESULT_OK;
	}
	return RESULT_NOT_FOUND;
}

//----------------------------------------------------------------//
Result EventSystem::getReverbPresetByIndex ( int index, ReverbProperties* properties, const char** name ) {
	Result result = CheckFault ( "EventSystem::getReverbPresetByIndex" );
	if ( result != RESULT_OK ) return result;
	if (( index < 0 ) || ( index >= ( int )m_reverbPresets.size ())) return RESULT_INVALID_PARAM;
	if ( properties ) *properties = m_reverbPresets [ index ].mProperties;
	// The text lives in the system's vector, and a later load that adds presets may move it, so
	// the pointer should not be kept across loads.
	if ( name ) *name = m_reverbPresets [ index ].mName.c_str ();
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result EventSystem::getReverbProperties ( ReverbProperties* properties ) {
	return Answer ( properties, m_reverb );
}

//----------------------------------------------------------------//
Result EventSystem::getSystemObject ( System** system ) {
	Result result = CheckFault ( "EventSystem::getSystemObject" );
	return result != RESULT_OK ? result : Answer ( system, m_system );
}

//----------------------------------------------------------------//
void EventSystem::HoldCategory ( const std::string& name, bool held ) {
	// Every project is searched because a category is shared by name among them.
	for ( EventProject* project : m_projects ) {
		for ( size_t i = 0; project && ( i < project->m_events.size ()); ++i ) {
			SoundEvent* event = project->m_events [ i ];
			if ( event->m_desc->mCategory != name ) continue;
			for ( SoundEvent* instance : event->m_instances ) {
				// Idle and ended instances are passed over; holding concerns playbacks under way.
				if ( instance->m_state == SoundEvent::PLAYING ) instance->SetHeld ( held );
			}
		}
	}
}

//----------------------------------------------------------------//
// The extra driver data names the WAV writer's file or the device.
Result EventSystem::init ( int maxChannels, u32 flags, void* extraDriverData, u32 eventFlags ) {
	if ( m_initialized ) return RESULT_INITIALIZED;
	// The pointer is passed on as C text, so a caller must not hand in any other kind of data.
	Result result = m_system->Init ( maxChannels, flags, ( const char* )extraDriverData );
	// Set on success only, so a failed init can be tried again, while a second call after a good
	// one is refused above.
	m_initialized = result == RESULT_OK;
	return result;
}

//----------------------------------------------------------------//
// Reads "<media path><name>" through the file callbacks. Loading a project of
// a name already loaded answers that project.
Result EventSystem::load ( const char* name, const LoadInfo* info, EventProject** project ) {

	Result result = CheckFault ( "EventSystem::load" );
	if ( result != RESULT_OK ) return result;
	if ( !m_initialized ) return RESULT_UNINITIALIZED;
	// The structure is optional, but when given its size must match exactly, which catches a
	// caller built with another layout.
	if ( !name || !name [ 0 ] || ( info && ( info->mSize != ( int )sizeof ( LoadInfo )))) return RESULT_INVALID_PARAM;

	std::string bytes;
	// The two strings are joined with nothing between them, so the media path must bring its own
	// final slash: "media/" and "a" give "media/a", while "media" and "a" give "mediaa".
	result = m_system->Files ().ReadAll ( m_mediaPath + name, bytes );
	if ( result != RESULT_OK ) return result;

	ProjectDesc desc;
	result = ParseProjectFile ( bytes, desc );
	if ( result != RESULT_OK ) return result;

	EventProject* loaded = nullptr;
	// The check has to wait until the file is parsed, because the project's name comes from its
	// contents. Two files holding the same project name yield the first one's project, with no new
	// categories or presets.
	if ( this->FindProject ( desc.mName, &loaded ) == RESULT_OK ) {
		if ( project ) *project = loaded;
		return RESULT_OK;
	}
	std::string path = m_mediaPath + name;
	// Keeps everything up to the last slash: "banks/level/a" gives "banks/level/". Without a
	// slash, npos + 1 wraps to 0 and the folder is empty. This step must precede Build, which
	// copies the description; paths, lengths and results filled in later would not reach the
	// events.
	this->ReadSampleFiles ( desc, path.substr ( 0, path.rfind ( '/' ) + 1 ));
	result = this->AddCategories ( desc );
	if ( result == RESULT_OK ) result = this->Build ( desc, &loaded );
	// Presets join only after the project was built, so a failed load does not shift the
	// numbering. Categories added just before do stay.
	if ( result == RESULT_OK ) m_reverbPresets.insert ( m_reverbPresets.end (), desc.mReverbPresets.begin (), desc.mReverbPresets.end ());
	if (( result == RESULT_OK ) && project ) *project = loaded;
	return result;
}

//----------------------------------------------------------------//
// Reads each sample file's header, relative to the project's folder: a
// sound's length is its file's when the project gives none, and an event's
// the longest of its sounds'. A file that can't play is reported once here;
// its event then refuses to start with the file's result.
void EventSystem::ReadSampleFiles ( ProjectDesc& desc, const std::string& folder ) {
	for ( GroupDesc& group : desc.mGroups ) {
		for ( EventDesc& event : group.mEvents ) {
			bool files = false;
			int longest = 0;
			for ( SoundDesc& sound : event.mSounds ) {
				if ( !sound.mFile.empty ()) {
					files = true;
					// A leading slash marks a full path, which is used as it stands. Otherwise
					// "s/a.wav" in folder "banks/" becomes "banks/s/a.wav".
					sound.mFilePath = sound.mFile [ 0 ] == '/' ? sound.mFile : folder + sound.mFile;
					SampleFile file;
					sound.mSampleResult = file.Open ( m_system->Files (), sound.mFilePath );
					sound.mSample = file.Format ();
					// A length the project gives wins over the file's. The cap matters because a
					// negative length means endless: 3000000000 ms becomes 2147483647 instead of
					// wrapping below zero.
					if (( sound.mSampleResult == RESULT_OK ) && !sound.mLengthGiven ) sound.mLengthMs = ( int )std::min < u32 >( sound.mSample.LengthMs (), INT_MAX );
					if ( sound.mSampleResult != RESULT_OK ) {
						Report ( "Sample file %s can't be played (event %s/%s/%s): %s", sound.mFilePath.c_str (), desc.mName.c_str (), group.mName.c_str (), event.mName.c_str (), ErrorString ( sound.mSampleResult ));
					}
				}
				// One endless sound makes the event endless, and it stays so: lengths 500, -1 and
				// 900 take the value from 0 to 500, then -1 and -1 again. A plain maximum would
				// end at 900.
				longest = (( longest < 0 ) || ( sound.mLengthMs < 0 )) ? -1 : std::max ( longest, sound.mLengthMs );
			}
			// Events whose sounds name no files keep the length they were parsed with.
			if ( files && !event.mLengthGiven ) event.mLengthMs = longest;
		}
	}
}

//----------------------------------------------------------------//
// Playing instances hear that they finished.
Result EventSystem::release () {
	// All projects are stopped before anything is freed, so the callbacks run while the whole
	// system still stands. Every object fetched from the system is invalid afterwards.
	for ( EventProject* project : m_projects ) {
		if ( project ) project->StopAll ();
	}
	delete this;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result EventSystem::set3DListenerAttributes ( int listener, const Vector* position, const Vector* velocity, const Vector* forward, const Vector* up ) {
	Result result = CheckFault ( "EventSystem::set3DListenerAttributes" );
	if ( result != RESULT_OK ) return result;
	// All four vectors are checked before any is stored, so a refused call leaves the listener
	// entirely as it was.
	if (( listener != 0 ) || !IsFinite ( position ) || !IsFinite ( velocity ) || !IsFinite ( forward ) || !IsFinite ( up )) return RESULT_INVALID_PARAM;
	const Vector* ins [] = { position, velocity, forward, up };
	for ( int i = 0; i < 4; ++i ) {
		// A null vector keeps its stored value, which lets a caller move the listener without
		// turning it. The low-level system below receives the same pointers, nulls included.
		if ( ins [ i ]) m_listener [ i ] = *ins [ i ];
	}
	m_system->SetListener ( position, velocity, forward, up );
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result EventSystem::setMediaPath ( const char* path ) {
	Result result = CheckFault ( "EventSystem::setMediaPath" );
	if ( result != RESULT_OK ) return result;
	if ( !path ) return RESULT_INVALID_PARAM;
	// Matters to later loads only; sounds already loaded carry their full paths.
	m_mediaPath = path;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result EventSystem::setReverbProperties ( const ReverbProperties* properties ) {
	Result result = CheckFault ( "EventSystem::setReverbProperties" );
	if ( result != RESULT_OK ) return result;
	if ( !properties ) return RESULT_INVALID_PARAM;
	m_reverb = *properties;
	return RESULT_OK;
}

//----------------------------------------------------------------//
// Mixes up to the clock, then ends the instances that played to their
// length (their last frames were mixed); callbacks run here, on the
// caller's thread.
Result EventSystem::update () {
	Result result = CheckFault ( "EventSystem::update" );
	if ( result != RESULT_OK ) return result;
	if ( !m_initialized ) return RESULT_UNINITIALIZED;
	// The mixer's result is kept for the caller, but the instances are ticked even when it reports
	// a failure, so they still come to their end.
	result = m_system->update ();
	// Indexed, with the size read on each pass, because a callback may load a project and grow the
	// vector, which would invalidate iterators.
	for ( size_t i = 0; i < m_projects.size (); ++i ) {
		if ( m_projects [ i ]) m_projects [ i ]->Tick ();
	}
	return result;
}

//----------------------------------------------------------------//
EventSystem::~EventSystem () {
	// Projects go before the categories, as events hold pointers to their category. Slots of
	// released projects are null, which delete accepts.
	for ( EventProject* project : m_projects ) {
		delete project;
	}
	// Channels still playing may sit in a category's group.
	if ( m_system ) m_system->EndChannels ();
	for ( auto& category : m_categories ) {
		delete category.second;
	}
	// Goes last, since ending the channels above still needs it.
	delete m_system;
}

} // namespace audiokit
