// Sound project files from outside, loaded by the audio kit through its file
// callbacks; every event of a project that loads is then played, stepped,
// steered and stopped, and a file that is no JSON names the place of its
// fault. The first byte picks how far the clock moves.

#include "FuzzInput.h"
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"
#include "support/AudioKitTestSupport.h"

#include <cstring>

using namespace audiokit;

namespace {

//----------------------------------------------------------------//
void PlayEverything ( EventSystem& system, EventProject& project, u64 stepMs ) {
	ProjectInfo info;
	project.getInfo ( &info );
	for ( int id = 0; id < info.mNumEvents; ++id ) {
		SoundEvent* event = nullptr;
		if ( project.getEventByProjectID ( id, EVENT_NONBLOCKING, &event ) != RESULT_OK ) continue;
		event->start ();
		event->setParameterValue ( 0, 1.0f );
		event->setVolume ( 2.0f );
		int properties = 0;
		event->getNumProperties ( &properties );
		for ( int i = 0; i < properties; ++i ) {
			float value;
			const char* name;
			event->getPropertyByIndex ( i, &value );
			event->getPropertyName ( i, &name );
		}
		KitClock::Advance ( stepMs );
		system.update ();
	}
	for ( int id = 0; id < info.mNumEvents; ++id ) {
		SoundEvent* event = nullptr;
		if ( project.getEventByProjectID ( id, EVENT_NONBLOCKING, &event ) == RESULT_OK ) event->stop ();
	}
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	KitClock clock;
	FuzzInput input ( data, size );
	u64 stepMs = ( u64 )input.Byte () * 40;
	MemoryFiles::Reset ();
	MemoryFiles::Files ()[ "project.json" ] = input.Rest ();

	EventSystem* system = nullptr;
	System* lowLevel = nullptr;
	if ( EventSystem::create ( &system ) != RESULT_OK ) return 0;
	system->getSystemObject ( &lowLevel );
	lowLevel->setFileSystem ( MemoryFiles::OpenFile, MemoryFiles::CloseFile, MemoryFiles::ReadFile, MemoryFiles::SeekFile, 512 );
	EventProject* project = nullptr;
	Result result = system->init ( 8, 0, nullptr, 0 );
	if ( result == RESULT_OK ) result = system->load ( "project.json", nullptr, &project );
	if ( result == RESULT_OK ) PlayEverything ( *system, *project, stepMs );
	FUZZ_CHECK (( result != RESULT_FILE_MALFORMED ) || strstr ( ErrorString ( result ), ", column " ));
	system->release ();
	return 0;
}
