/*
 * Drives the event system through whole playbacks against an in-memory project file and a manual
 * clock, checking result codes, object state and callbacks. SetUp builds a system that reads files
 * through MemoryFiles, but leaves init and load to Start, so that a test can probe the
 * uninitialised state or choose its own channel count. Play fetches an event, hooks up Listen and
 * starts it; Listen appends to the shared Calls list, which the tests read back in order. Time
 * moves only when a test calls KitClock::Advance, and playbacks that run out are noticed by the
 * next update, so advance must come before update.
 */
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"
#include "support/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace audiokit;

namespace {

// What the event callback heard, in order.
struct Heard {
	// Kept as a bare pointer for identity checks. Instances are reused, so the same address can
	// stand for an earlier and a later playback, as in the stealing test.
	SoundEvent*     mEvent;
	int             mKind;
	// A copy of the text in data1, or an empty string when data1 was null. Copying it means the
	// record doesn't depend on how long the caller keeps its text.
	std::string     mSlot;
};

// The list outlives each fixture because it is a function-local static, so SetUp has to clear it
// or a test would count the calls of the one before.
std::vector < Heard >& Calls () { static std::vector < Heard > calls; return calls; }
// What Listen hands out for a programmer slot. It stays null except in the test that sets it,
// which also has to put it back.
Sound* sProgrammerSound = nullptr;

// Reads data1 as a C string for every kind of callback, so a kind whose data1 is something other
// than text would need its own branch. Only a sound request writes through data2; for other kinds
// data2 is left untouched.
Result Listen ( SoundEvent* event, int kind, void* data1, void* data2, void* userData ) {
	Calls ().push_back ({ event, kind, data1 ? ( const char* )data1 : "" });
	if ( kind == EVENT_CALLBACK_SOUNDDEF_CREATE ) *( Sound** )data2 = sProgrammerSound;
	return RESULT_OK;
}

class AudioKitEventSystemTest : public ::testing::Test {
protected:

	// Declared ahead of the system pointers and built with the fixture, so the clock exists before
	// SetUp creates a system and is still there when TearDown releases it.
	KitClock        mClock;
	EventSystem*    mSystem = nullptr;
	System*         mLowLevel = nullptr;

	void SetUp () override {
		Calls ().clear ();
		MemoryFiles::Reset ();
		// Stored under the full path, because load is given only "kgetest.json" and the media path
		// "media/" set below supplies the rest.
		MemoryFiles::Files ()[ "media/kgetest.json" ] = FixtureProjectJson ();
		ASSERT_EQ ( EventSystem::create ( &mSystem ), RESULT_OK );
		ASSERT_EQ ( mSystem->getSystemObject ( &mLowLevel ), RESULT_OK );
		// The last argument is the block size of 64 bytes. The read count in the file callback
		// test is worked out from it, so the two have to change together.
		ASSERT_EQ ( mLowLevel->setFileSystem ( MemoryFiles::OpenFile, MemoryFiles::CloseFile, MemoryFiles::ReadFile, MemoryFiles::SeekFile, 64 ), RESULT_OK );
		ASSERT_EQ ( mSystem->setMediaPath ( "media/" ), RESULT_OK );
	}

	void TearDown () override {
		// The system goes first, since the memory release at the end is expected to succeed only
		// once nothing of the system is left. Faults and output drivers are reset in between so
		// that no test inherits them.
		if ( mSystem ) mSystem->release ();
		ClearFaults ();
		ResetOutputDrivers ();
		EXPECT_EQ ( MemoryRelease (), RESULT_OK );
	}

	// Sixteen channels are enough for the tests that don't care about the pool; the pool test
	// passes 1 to run out on purpose. A failed ASSERT returns from Start only, not from the test
	// that called it.
	void Start ( int channels = 16 ) {
		ASSERT_EQ ( mSystem->init ( channels, 0, nullptr, 0 ), RESULT_OK );
		ASSERT_EQ ( mSystem->load ( "kgetest.json", nullptr, nullptr ), RESULT_OK );
	}

	// Uses EXPECT rather than ASSERT because a fatal assertion can't be used in a function that
	// returns a value. A null return means the event wasn't found, and the failure is already
	// recorded by then.
	SoundEvent* Play ( const char* name ) {
		SoundEvent* event = nullptr;
		EXPECT_EQ ( mSystem->getEvent ( name, EVENT_NONBLOCKING, &event ), RESULT_OK );
		if ( !event ) return nullptr;
		// Has to precede start: a programmer slot asks for its sound while the event starts, and a
		// callback set later would miss that request.
		event->setCallback ( Listen, nullptr );
		EXPECT_EQ ( event->start (), RESULT_OK );
		return event;
	}

	bool Playing ( SoundEvent* event ) {
		// Starts as false, so a query that writes nothing counts as not playing.
		bool playing = false;
		event->isPlaying ( &playing );
		return playing;
	}
};

} // namespace

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, InitMakesTheChannelPoolOnceAndRefusesBadCounts ) {
	// A refused init must leave the system as it was: load still answers uninitialised after both
	// bad counts, and the good init that follows still succeeds. Only a second init after a
	// successful one is refused as already done.
	EXPECT_EQ ( mSystem->init ( 0, 0, nullptr, 0 ), RESULT_INVALID_PARAM );
	EXPECT_EQ ( mSystem->init ( -5, 0, nullptr, 0 ), RESULT_INVALID_PARAM );
	EXPECT_EQ ( mSystem->load ( "kgetest.json", nullptr, nullptr ), RESULT_UNINITIALIZED );
	ASSERT_EQ ( mSystem->init ( 3, 0, nullptr, 0 ), RESULT_OK );
	EXPECT_EQ ( mSystem->init ( 3, 0, nullptr, 0 ), RESULT_INITIALIZED );

	Channel* channel = nullptr;
	// With three channels the valid indexes are 0 to 2, so 2 is the last one accepted and 3 the
	// first one refused.
	EXPECT_EQ ( mLowLevel->getChannel ( 2, &channel ), RESULT_OK );
	EXPECT_EQ ( mLowLevel->getChannel ( 3, &channel ), RESULT_INVALID_PARAM );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, ProjectsAreReadOnlyThroughTheFileCallbacks ) {
	Start ();
	EXPECT_EQ ( MemoryFiles::Opens (), 1 );
	EXPECT_EQ ( MemoryFiles::Closes (), 1 );
	// 64-byte blocks: the whole file in several reads.
	EXPECT_EQ ( MemoryFiles::Reads (), ( int )(( FixtureProjectJson ().size () + 63 ) / 64 ));

	EventProject* project = nullptr;
	ProjectInfo info;
	ASSERT_EQ ( mSystem->getProject ( "kgetest", &project ), RESULT_OK );
	ASSERT_EQ ( project->getInfo ( &info ), RESULT_OK );
	EXPECT_EQ ( info.mIndex, 0 );
	EXPECT_EQ ( info.mNumGroups, 2 );
	EXPECT_EQ ( info.mNumEvents, 16 );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, BadProjectFilesAnswerTheKitsResults ) {
	ASSERT_EQ ( mSystem->init ( 4, 0, nullptr, 0 ), RESULT_OK );
	// A file that is no JSON is told from JSON that is no project; its error
	// text names the place of its first fault.
	struct Case { const char* mText; Result mResult; const char* mSaid; };
	// Lines and columns count from 1, and the column is that of the last character read: "not"
	// ends at column 3, and the second comma of the third case is the 31st character of its line.
	// Empty text has read nothing, hence column 0. The damaged cases parse well but break one rule
	// each, such as a slash in a name, which would clash with the separator in event paths, or a
	// length of -2.
	const Case cases [] = {
		{ "not json at all", RESULT_FILE_MALFORMED, "line 1, column 3: '[' or '{' expected near 'not'." },
		{ "", RESULT_FILE_MALFORMED, "line 1, column 0: '[' or '{' expected near end of file." },
		{ "{ \"name\": \"p\",\n  \"groups\": [ { \"name\": \"g\" },, ] }", RESULT_FILE_MALFORMED, "line 2, column 31: unexpected token near ','." },
		{ "{ \"name\": \"p\" }\n}", RESULT_FILE_MALFORMED, "line 2, column 1: end of file expected near '}'." },
		{ "[ 1, 2 ]", RESULT_FILE_DAMAGED, nullptr },
		{ R"({ "groups": [] })", RESULT_FILE_DAMAGED, nullptr },
		{ R"({ "name": "a/b" })", RESULT_FILE_DAMAGED, nullptr },
		{ R"({ "name": "p", "groups": [ { "name": "g", "events": [ { "name": "e", "length_ms": "long" } ] } ] })", RESULT_FILE_DAMAGED, nullptr },
		{ R"({ "name": "p", "groups": [ { "name": "g", "events": [ { "name": "e", "length_ms": -2 } ] } ] })", RESULT_FILE_DAMAGED, nullptr },
		{ R"({ "name": "p", "groups": [ { "name": "g", "events": [ { "name": "e", "max_playbacks": 0 } ] } ] })", RESULT_FILE_DAMAGED, nullptr },
		{ R"({ "name": "p", "groups": [ { "name": "g", "events": [ { "name": "e", "sounds": [ { "markers_ms": [ -1 ] } ] } ] } ] })", RESULT_FILE_DAMAGED, nullptr },
		{ R"({ "name": "p", "groups": [ { "name": "g", "events": [ { "name": "e", "user_properties": { "x": "text" } } ] } ] })", RESULT_FILE_DAMAGED, nullptr },
		{ R"({ "name": "p", "categories": [ { "name": "c", "volume": 2.0 } ] })", RESULT_FILE_DAMAGED, nullptr },
		{ R"({ "name": "p" })", RESULT_OK, nullptr },
	};
	for ( const Case& test : cases ) {
		// Every round overwrites the same path, so the loop relies on load reading the file afresh
		// each time. The one good project stands last.
		MemoryFiles::Files ()[ "media/case.json" ] = test.mText;
		Result result = mSystem->load ( "case.json", nullptr, nullptr );
		EXPECT_EQ ( result, test.mResult ) << test.mText;
		// ErrorString gets only the result code, yet the text names a line and column, so it draws
		// on what the last load left behind. It has to be read before another load runs.
		if ( test.mSaid ) {
			EXPECT_EQ ( ErrorString ( result ), std::string ( "The file is not well-formed JSON: " ) + test.mSaid ) << test.mText;
		}
	}
	EXPECT_EQ ( mSystem->load ( "missing.json", nullptr, nullptr ), RESULT_FILE_NOT_FOUND );

	// A file shorter than its reported size is a damaged file, not a crash.
	MemoryFiles::Files ()[ "media/short.json" ] = R"({ "name": "short" })";
	// The text is 19 characters long but the file claims 400, so the reads run dry long before the
	// announced size is reached.
	MemoryFiles::ClaimedSizes ()[ "media/short.json" ] = 400;
	EXPECT_EQ ( mSystem->load ( "short.json", nullptr, nullptr ), RESULT_FILE_DAMAGED );
	// Equal counts after all these loads show that the failing ones close what they opened too.
	EXPECT_EQ ( MemoryFiles::Opens (), MemoryFiles::Closes ());
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, InformationOnlyEventsAnswerFactsButDoNotPlay ) {
	Start ();
	SoundEvent* info = nullptr;
	ASSERT_EQ ( mSystem->getEvent ( "kgetest/main/tone", EVENT_INFOONLY, &info ), RESULT_OK );
	// An information-only object can be asked about the event but refuses to start; playing needs
	// an instance fetched with another mode.
	EXPECT_EQ ( info->start (), RESULT_INFO_ONLY );

	int index = -1;
	const char* name = nullptr;
	EventInfo facts;
	ASSERT_EQ ( info->getInfo ( &index, &name, &facts ), RESULT_OK );
	EXPECT_EQ ( index, 0 );
	EXPECT_STREQ ( name, "tone" );
	EXPECT_EQ ( facts.mLengthMs, 1000 );
	EXPECT_EQ ( facts.mInstancesActive, 0 );

	SoundEvent* bySystemId = nullptr;
	ASSERT_EQ ( mSystem->getEventBySystemID ( facts.mSystemId, EVENT_INFOONLY, &bySystemId ), RESULT_OK );
	// Looking up the same event by its system ID must give the very same information object, not a
	// second one with equal contents.
	EXPECT_EQ ( bySystemId, info );

	SoundEvent* playing = Play ( "kgetest/main/tone" );
	// The playable instance is a separate object, yet the information object counts it: its number
	// of active instances goes from 0 to 1 below.
	ASSERT_NE ( playing, info );
	ASSERT_EQ ( info->getInfo ( nullptr, nullptr, &facts ), RESULT_OK );
	EXPECT_EQ ( facts.mInstancesActive, 1 );

	// A path needs exactly a known project, group and event. The first three get one part wrong
	// each, the next lacks the event, then comes an empty group name, and last an empty path.
	const char* missing [] = { "kgetest/main/none", "kgetest/none/tone", "none/main/tone", "kgetest/main", "kgetest//tone", "" };
	for ( const char* path : missing ) {
		EXPECT_EQ ( mSystem->getEvent ( path, EVENT_INFOONLY, &info ), RESULT_NOT_FOUND ) << path;
	}
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, EventsEndWithTheClockAndCallBackDuringUpdate ) {
	Start ();
	SoundEvent* event = Play ( "kgetest/main/tone" );

	// Paused time must not count. The tone lasts 1000 ms: 400 ms are played, the 5000 ms pause
	// adds nothing, and 599 ms more bring the position to 999. One last millisecond then ends it.
	KitClock::Advance ( 400 );
	ASSERT_EQ ( event->setPaused ( true ), RESULT_OK );
	KitClock::Advance ( 5000 );
	mSystem->update ();
	EXPECT_TRUE ( Playing ( event ));

	event->setPaused ( false );
	KitClock::Advance ( 599 );
	mSystem->update ();
	EXPECT_TRUE ( Playing ( event ));
	EventInfo info;
	event->getInfo ( nullptr, nullptr, &info );
	EXPECT_EQ ( info.mPositionMs, 999 );

	KitClock::Advance ( 1 );
	// The end has been reached on the clock, but nothing is reported until update runs. Callbacks
	// for events that run out therefore come from inside update.
	EXPECT_TRUE ( Calls ().empty ());
	mSystem->update ();
	EXPECT_FALSE ( Playing ( event ));
	ASSERT_EQ ( Calls ().size (), 1u );
	EXPECT_EQ ( Calls ()[ 0 ].mKind, EVENT_CALLBACK_FINISHED );
	EXPECT_EQ ( Calls ()[ 0 ].mEvent, event );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, StopCallsBackAtOnceAndEndlessEventsPlayOn ) {
	Start ();
	SoundEvent* endless = Play ( "kgetest/main/loop" );
	// An hour passes in one step, so an event with any ordinary length would have ended in the
	// update that follows.
	KitClock::Advance ( 3600000 );
	mSystem->update ();
	EXPECT_TRUE ( Playing ( endless ));

	ASSERT_EQ ( endless->stop (), RESULT_OK );
	EXPECT_FALSE ( Playing ( endless ));
	// No update has run since the stop, so the callback must have come from stop itself.
	ASSERT_EQ ( Calls ().size (), 1u );
	EXPECT_EQ ( Calls ()[ 0 ].mKind, EVENT_CALLBACK_FINISHED );
	// Stopping an event that has already ended succeeds but must not report the end a second time.
	EXPECT_EQ ( endless->stop (), RESULT_OK );
	EXPECT_EQ ( Calls ().size (), 1u );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, ANewPlaybackBeyondTheLimitStealsTheOldest ) {
	Start ();
	SoundEvent* first = Play ( "kgetest/main/loop" );
	// The gaps give the two playbacks different start times, 0 and 10 ms, so there is no doubt
	// which is the oldest when the third one arrives.
	KitClock::Advance ( 10 );
	SoundEvent* second = Play ( "kgetest/main/loop" );
	KitClock::Advance ( 10 );
	ASSERT_NE ( first, second );
	EXPECT_TRUE ( Calls ().empty ());

	SoundEvent* third = Play ( "kgetest/main/loop" );
	// The event allows two playbacks, so the third takes over the instance of the oldest and the
	// same pointer comes back. Its former playback is reported as stolen and gets no finished
	// callback as well, which is why one call is the whole list.
	EXPECT_EQ ( third, first );
	ASSERT_EQ ( Calls ().size (), 1u );
	EXPECT_EQ ( Calls ()[ 0 ].mKind, EVENT_CALLBACK_STOLEN );
	EXPECT_EQ ( Calls ()[ 0 ].mEvent, first );
	EXPECT_TRUE ( Playing ( second ));
	EXPECT_TRUE ( Playing ( third ));

	SoundEvent* list [ 4 ] = {};
	EventInfo info;
	info.mInstances = list;
	// Goes in as the room in the list, 4, and is overwritten by the call: it reads 2 afterwards. A
	// caller that reuses the struct has to set it again.
	info.mMaxInstances = 4;
	second->getInfo ( nullptr, nullptr, &info );
	EXPECT_EQ ( info.mInstancesActive, 2 );
	EXPECT_EQ ( info.mMaxInstances, 2 );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, ParametersAreNamedAndStoredPerInstance ) {
	Start ();
	SoundEvent* event = Play ( "kgetest/main/tone" );
	int count = 0;
	const char* name = nullptr;
	event->getNumParameters ( &count );
	EXPECT_EQ ( count, 2 );
	ASSERT_EQ ( event->getParameterName ( 1, &name ), RESULT_OK );
	EXPECT_STREQ ( name, "load" );

	// Starts at a value the test never stores, so a getter that writes nothing can't pass the
	// check.
	float value = -1.0f;
	ASSERT_EQ ( event->setParameterValue ( 0, 3500.0f ), RESULT_OK );
	ASSERT_EQ ( event->getParameterValue ( 0, &value ), RESULT_OK );
	EXPECT_EQ ( value, 3500.0f );
	EXPECT_EQ ( event->keyOffParameter ( 1 ), RESULT_OK );
	EXPECT_TRUE ( event->IsParameterKeyedOff ( 1 ));

	// The event has two parameters, so -1 and 2 are the nearest indexes outside the range. NaN is
	// refused rather than stored, even where the index is good.
	EXPECT_EQ ( event->setParameterValue ( -1, 1.0f ), RESULT_INVALID_PARAM );
	EXPECT_EQ ( event->setParameterValue ( 2, 1.0f ), RESULT_INVALID_PARAM );
	EXPECT_EQ ( event->setParameterValue ( 0, NAN ), RESULT_INVALID_PARAM );
	EXPECT_EQ ( event->getParameterValue ( -1, &value ), RESULT_INVALID_PARAM );
	EXPECT_EQ ( event->keyOffParameter ( -1 ), RESULT_INVALID_PARAM );

	// A fetched instance starts from the defaults again.
	event->stop ();
	SoundEvent* again = Play ( "kgetest/main/tone" );
	// The stopped instance is handed out again, which is what makes the reset matter: without it
	// the 3500 and the key-off set above would leak into the new playback.
	ASSERT_EQ ( again, event );
	again->getParameterValue ( 0, &value );
	EXPECT_EQ ( value, 0.0f );
	EXPECT_FALSE ( again->IsParameterKeyedOff ( 1 ));
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, PropertiesAreBuiltInThenTypedUserProperties ) {
	Start ();
	SoundEvent* spatial = nullptr;
	SoundEvent* ducker = nullptr;
	mSystem->getEvent ( "kgetest/main/spatial", EVENT_INFOONLY, &spatial );
	mSystem->getEvent ( "kgetest/main/ducker", EVENT_INFOONLY, &ducker );

	int mode = 0;
	int position = 0;
	float distance = 0.0f;
	EXPECT_EQ ( spatial->getPropertyByIndex ( EVENTPROPERTY_MODE, &mode ), RESULT_OK );
	EXPECT_EQ ( mode, ( int )MODE_3D );
	EXPECT_EQ ( spatial->getPropertyByIndex ( EVENTPROPERTY_3D_POSITION, &position ), RESULT_OK );
	EXPECT_EQ ( position, ( int )MODE_3D_HEADRELATIVE );
	EXPECT_EQ ( spatial->getPropertyByIndex ( EVENTPROPERTY_MAX_DISTANCE, &distance ), RESULT_OK );
	EXPECT_EQ ( distance, 25.0f );
	// The type of the pointer decides which type is asked for. The same property that answers a
	// float above refuses an int, instead of converting 25.0 for it.
	EXPECT_EQ ( spatial->getPropertyByIndex ( EVENTPROPERTY_MAX_DISTANCE, &mode ), RESULT_INVALID_PARAM );

	int count = 0;
	spatial->getNumProperties ( &count );
	// Built-in properties fill the indexes below EVENTPROPERTY_USER_BASE and user properties
	// follow from there. This event has none of its own, so the count is the base itself and is
	// also the first index refused.
	EXPECT_EQ ( count, EVENTPROPERTY_USER_BASE );
	EXPECT_EQ ( spatial->getPropertyByIndex ( count, &mode ), RESULT_INVALID_PARAM );
	EXPECT_EQ ( spatial->getPropertyByIndex ( -1, &mode ), RESULT_INVALID_PARAM );

	// JSON integers are integer properties and reals float properties.
	ducker->getNumProperties ( &count );
	ASSERT_EQ ( count, EVENTPROPERTY_USER_BASE + 6 );
	std::map < std::string, std::string > seen;
	for ( int i = EVENTPROPERTY_USER_BASE; i < count; ++i ) {
		const char* name = nullptr;
		int asInt = 0;
		float asFloat = 0.0f;
		ASSERT_EQ ( ducker->getPropertyName ( i, &name ), RESULT_OK );
		// Each property is asked for both ways and only the matching type should answer. If an
		// integer also answered as a float, the second line would overwrite "int 1" and the check
		// on DisableCutoff would fail. The text has six decimals because std::to_string formats
		// floats that way.
		if ( ducker->getPropertyByIndex ( i, &asInt ) == RESULT_OK ) seen [ name ] = "int " + std::to_string ( asInt );
		if ( ducker->getPropertyByIndex ( i, &asFloat ) == RESULT_OK ) seen [ name ] = "float " + std::to_string ( asFloat );
	}
	EXPECT_EQ ( seen [ "Duck_Music" ], "float 0.300000" );
	EXPECT_EQ ( seen [ "DisableCutoff" ], "int 1" );
	EXPECT_EQ ( seen [ "DelayTime" ], "float 2.000000" );
	EXPECT_EQ ( seen.size (), 6u );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, VolumesAreClampedAndControlsAreInspectable ) {
	Start ();
	SoundEvent* event = Play ( "kgetest/main/tone" );
	struct Case { float mGiven; float mStored; };
	// Out-of-range volumes are accepted and pulled into 0 to 1 rather than refused. NaN becomes 0,
	// so an undefined volume is silent and not loud.
	const Case cases [] = { { 0.5f, 0.5f }, { -1.0f, 0.0f }, { 7.0f, 1.0f }, { NAN, 0.0f }, { INFINITY, 1.0f } };
	for ( const Case& test : cases ) {
		float volume = -1.0f;
		EXPECT_EQ ( event->setVolume ( test.mGiven ), RESULT_OK );
		event->getVolume ( &volume );
		EXPECT_EQ ( volume, test.mStored ) << test.mGiven;
	}

	float pitch = 0.0f;
	// One octave is 12 semitones and reads as 0.25 in raw units, so a raw value of 1 stands for
	// four octaves. Unlike the volume, a NaN pitch is refused, as is a unit number that doesn't
	// exist.
	ASSERT_EQ ( event->setPitch ( 1.0f, PITCHUNITS_OCTAVES ), RESULT_OK );
	event->getPitch ( &pitch, PITCHUNITS_RAW );
	EXPECT_EQ ( pitch, 0.25f );
	event->getPitch ( &pitch, PITCHUNITS_SEMITONES );
	EXPECT_EQ ( pitch, 12.0f );
	EXPECT_EQ ( event->setPitch ( NAN, PITCHUNITS_OCTAVES ), RESULT_INVALID_PARAM );
	EXPECT_EQ ( event->setPitch ( 1.0f, 9 ), RESULT_INVALID_PARAM );

	bool muted = false;
	event->setMute ( true );
	event->getMute ( &muted );
	EXPECT_TRUE ( muted );

	const Vector where = { 1.0f, 2.0f, 3.0f };
	const Vector bad = { NAN, 0.0f, 0.0f };
	Vector read;
	EXPECT_EQ ( event->set3DAttributes ( &where, nullptr ), RESULT_OK );
	EXPECT_EQ ( event->set3DAttributes ( &bad, nullptr ), RESULT_INVALID_PARAM );
	event->get3DAttributes ( &read, nullptr );
	// The refused vector has y = 0, so reading 2 shows that the bad call changed nothing of the
	// position stored before it.
	EXPECT_EQ ( read.y, 2.0f );

	float direct = 0.0f;
	event->set3DOcclusion ( 0.25f, 0.0f );
	event->get3DOcclusion ( &direct, nullptr );
	EXPECT_EQ ( direct, 0.25f );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, SoundsTakeChannelsFromThePoolAndKeepTheirMarkersInOrder ) {
	Start ( 1 );
	SoundEvent* pair = Play ( "kgetest/main/pair" );
	ChannelGroup* group = nullptr;
	int channels = 0;
	ASSERT_EQ ( pair->getChannelGroup ( &group ), RESULT_OK );
	group->getNumChannels ( &channels );
	EXPECT_EQ ( channels, 1 );

	Channel* channel = nullptr;
	Sound* sound = nullptr;
	group->getChannel ( 0, &channel );
	channel->getCurrentSound ( &sound );
	std::vector < u32 > markers;
	int count = 0;
	sound->getNumSyncPoints ( &count );
	for ( int i = 0; i < count; ++i ) {
		u32 offset = 0;
		sound->getSyncPointOffset ( i, &offset );
		markers.push_back ( offset );
	}
	// Two markers at 500 ms both survive: they are put in order but duplicates aren't merged.
	EXPECT_EQ ( markers, std::vector < u32 >({ 0, 500, 500, 1000, 1500 }));

	// The pool's only channel is busy, so a second playback stays virtual.
	SoundEvent* second = Play ( "kgetest/main/pair" );
	second->getChannelGroup ( &group );
	group->getNumChannels ( &channels );
	EXPECT_EQ ( channels, 0 );

	// Stopping must give the pool's single channel back. The flag below starts as true, so the
	// check passes only if the channel really reports that it isn't playing.
	pair->stop ();
	EXPECT_EQ ( mLowLevel->getChannel ( 0, &channel ), RESULT_OK );
	bool playing = true;
	channel->isPlaying ( &playing );
	EXPECT_FALSE ( playing );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, ProgrammerSlotsAskForTheirSoundAndGiveItBack ) {
	Start ();
	// Lives on the test's stack, so the event that plays it has to be stopped before the test
	// returns.
	Sound spoken ( "line", 2000, {} );
	sProgrammerSound = &spoken;
	SoundEvent* line = Play ( "kgetest/main/line" );
	ASSERT_EQ ( Calls ().size (), 1u );
	EXPECT_EQ ( Calls ()[ 0 ].mKind, EVENT_CALLBACK_SOUNDDEF_CREATE );
	EXPECT_EQ ( Calls ()[ 0 ].mSlot, "slot" );

	ChannelGroup* group = nullptr;
	Channel* channel = nullptr;
	Sound* sound = nullptr;
	line->getChannelGroup ( &group );
	ASSERT_EQ ( group->getChannel ( 0, &channel ), RESULT_OK );
	channel->getCurrentSound ( &sound );
	EXPECT_EQ ( sound, &spoken );

	line->stop ();
	// Stopping adds two calls in a fixed order: first the slot gives its sound back, then the
	// event reports its end. A listener may thus free the sound before it hears that the event has
	// finished.
	ASSERT_EQ ( Calls ().size (), 3u );
	EXPECT_EQ ( Calls ()[ 1 ].mKind, EVENT_CALLBACK_SOUNDDEF_RELEASE );
	EXPECT_EQ ( Calls ()[ 2 ].mKind, EVENT_CALLBACK_FINISHED );
	// The pointer is global and the sound dies with this test, so it is cleared here to keep a
	// later test from being handed a dead object.
	sProgrammerSound = nullptr;
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, FreeingGroupDataEndsItsPlaybacks ) {
	Start ();
	SoundEvent* event = Play ( "kgetest/main/loop" );
	EventGroup* group = nullptr;
	ASSERT_EQ ( mSystem->getGroup ( "kgetest/main", false, &group ), RESULT_OK );
	EXPECT_TRUE ( group->IsLoaded ());
	ASSERT_EQ ( group->freeEventData ( nullptr, true ), RESULT_OK );
	EXPECT_FALSE ( group->IsLoaded ());
	EXPECT_FALSE ( Playing ( event ));
	// The old pointer can still be called after the data is gone, but it refuses to start. Only
	// getGroup with its second argument true loads the group's data again.
	EXPECT_EQ ( event->start (), RESULT_EVENT_FAILED );
	EXPECT_EQ ( mSystem->getGroup ( "kgetest/main", true, &group ), RESULT_OK );
	EXPECT_TRUE ( group->IsLoaded ());
}

//----------------------------------------------------------------//
TEST_F ( AudioKitEventSystemTest, FaultsMakeTheNamedOperationFailTheGivenTimes ) {
	Start ();
	FailNext ( "SoundEvent::start", RESULT_EVENT_FAILED, 2 );
	SoundEvent* event = nullptr;
	// Fetched directly instead of through Play, because Play itself expects start to succeed.
	mSystem->getEvent ( "kgetest/main/tone", EVENT_NONBLOCKING, &event );
	EXPECT_EQ ( event->start (), RESULT_EVENT_FAILED );
	EXPECT_EQ ( event->start (), RESULT_EVENT_FAILED );
	EXPECT_EQ ( event->start (), RESULT_OK );
}
