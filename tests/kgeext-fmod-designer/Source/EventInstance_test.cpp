/*
 * Drives EventInstance records directly over kit events and checks both sides of the wrapper: what
 * a record answers and what the kit event underneath holds. The fixture starts the manager first,
 * since events come from its event system, then makes and owns the records. Tests that depend on
 * time step KitClock by hand and compare exact positions. Log lines pile up within a test, so a
 * check that a message is absent has to come before the call that writes it, or after the lines
 * are cleared.
 */
#include "kgeext-fmod-designer/Source/EventInstance.h"
#include "support/AudioManagerFixture.h"

#include <cmath>
#include <memory>

using namespace audiokit;

namespace {

class EventInstanceTest : public AudioManagerFixture {
protected:

	// Held by pointer so that a record stays at its address when the vector grows. Tests keep the
	// reference from one Play while calling it again.
	std::vector < std::unique_ptr < EventInstance >> mRecords;

	void SetUp () override {
		AudioManagerFixture::SetUp ();
		Start ();
		mLogMgr->SetLogLevel ( KGELogMgr::LOG_STATUS );
	}

	// A record over a freshly started kit event, as the manager makes them.
	EventInstance& Play ( const char* name, u16 flags = 0 ) {
		SoundEvent* event = nullptr;
		EXPECT_EQ ( mManager.GetEventSystem ()->getEvent ( name, EVENT_NONBLOCKING, &event ), RESULT_OK );
		// EXPECT doesn't end the test, so a failed lookup gets here with a null event. The record
		// is then made over null instead of crashing on start.
		if ( event ) {
			EXPECT_EQ ( event->start (), RESULT_OK );
		}
		return Record ( name, event, flags );
	}

	EventInstance& Record ( const char* name, SoundEvent* event, u16 flags = 0 ) {
		mRecords.emplace_back ( new EventInstance ( &mManager, Event ( name ), event, false ));
		// Added to the flags the constructor sets, not put in their place: a record played with no
		// extra flags still carries kSIF_Released.
		mRecords.back ()->m_uFlags |= flags;
		return *mRecords.back ();
	}

	// Gives null for a record made over no event, so use it on records from Play.
	static SoundEvent* Kit ( EventInstance& record ) { return ( SoundEvent* )record.m_pInternalData; }
};

} // namespace

//----------------------------------------------------------------//
TEST_F ( EventInstanceTest, ControlsReachTheKitEvent ) {
	EventInstance& record = Play ( "kgetest/main/tone" );
	// Compared as a whole, so any further flag on a fresh record fails here too.
	EXPECT_EQ ( record.m_uFlags, EventInstance::kSIF_Released );

	struct Case { float mGiven; float mRead; };
	// Volume is clamped to 0..1: 1.5 reads back as 1 and -2 as 0. NAN has to turn into 0, as it
	// would pass through plain comparisons.
	const Case volumes [] = { { 0.25f, 0.25f }, { 1.5f, 1.0f }, { -2.0f, 0.0f }, { NAN, 0.0f } };
	for ( const Case& test : volumes ) {
		record.SetVolume ( test.mGiven );
		EXPECT_EQ ( record.GetVolume (), test.mRead ) << test.mGiven;
	}

	// A ratio of 2 is one octave: a quarter of the kit's raw pitch range.
	const Case pitches [] = { { 2.0f, 0.25f }, { 0.5f, -0.25f }, { 1.0f, 0.0f }, { 0.0f, 0.0f }, { NAN, 0.0f } };
	// GetPitch answers the raw kit value, not the ratio that was set. That value is log2 ( ratio )
	// / 4, so 0.5 gives -1 / 4 = -0.25. Ratios 0 and NAN have no usable logarithm and leave the
	// pitch neutral, like a ratio of 1.
	for ( const Case& test : pitches ) {
		record.SetPitch ( test.mGiven );
		EXPECT_EQ ( record.GetPitch (), test.mRead ) << test.mGiven;
	}

	record.SetPaused ( true );
	EXPECT_TRUE ( record.IsPaused ());
	record.SetPaused ( false );
	EXPECT_FALSE ( record.IsPaused ());

	bool muted = false;
	record.Mute ( true );
	// The mute state lives twice, in the kit event and in the record's flag, and both have to
	// follow.
	Kit ( record )->getMute ( &muted );
	EXPECT_TRUE ( muted );
	EXPECT_TRUE ( record.GetFlag ( EventInstance::kSIF_Muted ));
	record.Mute ( false );
	Kit ( record )->getMute ( &muted );
	EXPECT_FALSE ( muted );
}

//----------------------------------------------------------------//
TEST_F ( EventInstanceTest, WithoutAKitObjectEveryOperationAnswersItsFallback ) {
	EventInstance& record = Record ( "kgetest/main/tone", nullptr, EventInstance::kSIF_KeepAlive | EventInstance::kSIF_3D );
	record.SetVolume ( 0.5f );
	record.SetPitch ( 2.0f );
	record.SetPaused ( true );
	record.SetParameter ( 0, 1.0f );
	EXPECT_EQ ( record.GetVolume (), 0.0f );
	EXPECT_EQ ( record.GetPitch (), 0.0f );
	EXPECT_FALSE ( record.IsPaused ());
	// The channel count falls back to -1, so no event can be told from an event with 0 channels.
	// The other getters here answer 0 or false.
	EXPECT_EQ ( record.GetNumChannels (), -1 );
	EXPECT_EQ ( record.GetTime ( true ), 0u );
	EXPECT_EQ ( record.GetTempo (), 0.0f );
	EXPECT_EQ ( record.GetBeatFraction (), 0.0f );
	EXPECT_EQ ( record.GetMeasureFraction (), 0.0f );
	EXPECT_EQ ( record.GetParameter ( 0 ), 0.0f );
	EXPECT_TRUE ( Logged ( "Attempted to set parameter on invalid sound event." ));

	// A delayed record keeps its mute flag and position for its start.
	record.Mute ( true );
	EXPECT_TRUE ( record.GetFlag ( EventInstance::kSIF_Muted ));
	// Accepted because the record was made with kSIF_3D; a record without it ignores positions.
	record.SetPosition ({ 1.0f, 2.0f, 3.0f });
	EXPECT_EQ ( record.m_position.z, 3.0f );

	// With no kit event to end, stopping still has to clear the keep-alive flag.
	record.Stop ( false );
	EXPECT_FALSE ( record.GetFlag ( EventInstance::kSIF_KeepAlive ));
}

//----------------------------------------------------------------//
TEST_F ( EventInstanceTest, ParametersGoByIndexAndKeyOffEndsKeepAlive ) {
	EventInstance& record = Play ( "kgetest/main/tone", EventInstance::kSIF_KeepAlive );
	record.SetParameter ( 1, 0.75f );
	EXPECT_EQ ( record.GetParameter ( 1 ), 0.75f );
	// Writing to a negative index of a live event is ignored without a message, while reading one
	// logs. The check for silence therefore stands between the two calls.
	record.SetParameter ( -1, 9.0f );
	EXPECT_FALSE ( Logged ( "Attempted to set parameter" ));
	EXPECT_EQ ( record.GetParameter ( -1 ), 0.0f );
	EXPECT_TRUE ( Logged ( "Attempted to set parameter on invalid sound event." ));
	EXPECT_EQ ( record.GetParameter ( 7 ), 0.0f );

	record.KeyOff ( 1 );
	EXPECT_FALSE ( record.GetFlag ( EventInstance::kSIF_KeepAlive ));
	EXPECT_TRUE ( Kit ( record )->IsParameterKeyedOff ( 1 ));
}

//----------------------------------------------------------------//
TEST_F ( EventInstanceTest, TimeComesFromTheFirstChannelOrTheEvent ) {
	EventInstance& pair = Play ( "kgetest/main/pair" );
	EXPECT_EQ ( pair.GetNumChannels (), 2 );
	KitClock::Advance ( 1200 );

	// The second sound is only 800 ms long, the event's first channel runs on.
	EXPECT_EQ ( pair.GetTime ( false ), 1200u );
	// Passing true is what brings the warning when there is more than one channel, so the silent
	// call is checked first.
	EXPECT_FALSE ( Logged ( "GetTime() called" ));
	EXPECT_EQ ( pair.GetTime ( true ), 1200u );
	EXPECT_TRUE ( Logged ( "GetTime() called on a EventInstance with more than 1 sub-sound. May yield inaccurate results." ));
	EXPECT_FLOAT_EQ ( pair.GetTimeSeconds ( false ), 1.2f );

	// Drops the warning about the pair, so that the last check speaks for the single-channel event
	// alone.
	LuaReports::Lines ().clear ();
	EventInstance& tone = Play ( "kgetest/main/tone" );
	KitClock::Advance ( 300 );
	// The clock already stood at 1200 when this event started: time counts from the event's own
	// start.
	EXPECT_EQ ( tone.GetTime ( true ), 300u );
	EXPECT_FALSE ( Logged ( "GetTime() called" ));
}

//----------------------------------------------------------------//
TEST_F ( EventInstanceTest, TimingDataDropsMarkersWithinAHundredthOfASecond ) {
	EventInstance& pair = Play ( "kgetest/main/pair" );
	// The stale 9.0 must be gone afterwards: the list is replaced, not added to.
	std::vector < float > times = { 9.0f };
	pair.GetTimingData ( times );
	// The expected times are written as milliseconds times 0.001f because the vectors are compared
	// exactly, and a literal such as 1.5f could differ in the last bit.
	EXPECT_EQ ( times, std::vector < float >({ 0.0f, 500 * 0.001f, 1000 * 0.001f, 1500 * 0.001f }));
	EXPECT_TRUE ( Logged ( "Removing duplicate timing data at 0.500000." ));

	EventInstance& beats = Play ( "kgetest/main/beats" );
	beats.GetTimingData ( times );
	EXPECT_EQ ( times.size (), 8u );
	EXPECT_TRUE ( Logged ( "Removing duplicate timing data at 1.005000." ));

	// Markers are sync points of the sounds; an event without any has none.
	EventInstance& plain = Play ( "kgetest/main/plain" );
	plain.GetTimingData ( times );
	EXPECT_TRUE ( times.empty ());
	EXPECT_EQ ( plain.GetTempo (), 0.0f );
}

//----------------------------------------------------------------//
TEST_F ( EventInstanceTest, TempoAndFractionsFollowTheMarkers ) {
	EventInstance& beats = Play ( "kgetest/main/beats" );
	struct Case { u64 mAtMs; float mTempo; float mBeat; float mMeasure; };
	// At 120 beats a minute a beat lasts 500 ms and a measure of four beats 2000 ms. At 1250 ms
	// the beat is ( 1250 - 1000 ) / 500 = 0.5 and the measure 1250 / 2000 = 0.625. At 2600 ms the
	// beat is 100 / 500 = 0.2.
	const Case cases [] = {
		{ 250,  120.0f, 0.5f,  0.125f },
		{ 1250, 120.0f, 0.5f,  0.625f },
		{ 2600, 120.0f, 0.2f,  0.0f },      // the second measure would need a ninth marker
		{ 3800, 120.0f, 0.0f,  0.0f },      // past the last marker and the last measure
	};
	u64 now = 0;
	for ( const Case& test : cases ) {
		// The cases hold absolute times but the clock moves by differences. Keep them in rising
		// order, as the unsigned subtraction would wrap.
		KitClock::Advance ( test.mAtMs - now );
		now = test.mAtMs;
		EXPECT_FLOAT_EQ ( beats.GetTempo (), test.mTempo ) << test.mAtMs;
		EXPECT_NEAR ( beats.GetBeatFraction (), test.mBeat, 1e-5 ) << test.mAtMs;
		EXPECT_NEAR ( beats.GetMeasureFraction (), test.mMeasure, 1e-5 ) << test.mAtMs;
	}

	// Two markers are too few for a tempo or a beat.
	EventInstance& tone = Play ( "kgetest/main/tone" );
	KitClock::Advance ( 250 );
	EXPECT_EQ ( tone.GetTempo (), 0.0f );
	EXPECT_EQ ( tone.GetBeatFraction (), 0.0f );
}

//----------------------------------------------------------------//
TEST_F ( EventInstanceTest, OnlyThreeDRecordsMoveAndNonFinitePointsAreSkipped ) {
	EventInstance& flat = Play ( "kgetest/main/tone" );
	flat.SetPosition ({ 5.0f, 0.0f, 0.0f });
	EXPECT_EQ ( flat.m_position.x, 0.0f );

	EventInstance& spatial = Play ( "kgetest/main/spatial", EventInstance::kSIF_3D );
	spatial.SetPosition ({ 1.0f, 2.0f, 3.0f });
	Vector kit;
	Kit ( spatial )->get3DAttributes ( &kit, nullptr );
	EXPECT_EQ ( kit.y, 2.0f );

	// One bad component, tried on each axis in turn, rejects the whole point. Both the kit event
	// and the record keep the last good position.
	const Vector bad [] = { { NAN, 0.0f, 0.0f }, { 0.0f, INFINITY, 0.0f }, { 0.0f, 0.0f, -INFINITY } };
	for ( const Vector& point : bad ) {
		spatial.SetPosition ( point );
	}
	Kit ( spatial )->get3DAttributes ( &kit, nullptr );
	EXPECT_EQ ( kit.x, 1.0f );
	EXPECT_EQ ( spatial.m_position.z, 3.0f );
	// Three points were rejected, yet the message may appear just once, so a script that sends bad
	// positions repeatedly doesn't flood the log.
	EXPECT_EQ ( std::count_if ( LuaReports::Lines ().begin (), LuaReports::Lines ().end (), []( const std::string& line ) {
		return line.find ( "position that is not a finite number" ) != std::string::npos;
	}), 1 );
}

//----------------------------------------------------------------//
TEST_F ( EventInstanceTest, StopEndsTheKitEventAndReleasesTheDuckingRequest ) {
	EventInstance& record = Play ( "kgetest/main/loop" );
	// The request is held by the manager under the record's handle. If Stop didn't give it back,
	// the category would stay ducked after the sound had ended.
	mManager.RequestDucking ( record.m_duckingRequest, { "Music" }, { 0.5f }, -1.0f );
	EXPECT_NE ( record.m_duckingRequest.m_id, DuckingRequestHandle::kINVALID_HANDLE );

	record.Stop ( true );
	EXPECT_EQ ( record.m_duckingRequest.m_id, DuckingRequestHandle::kINVALID_HANDLE );
	// Starts as true so that a query that fails to write its answer can't pass the check.
	bool playing = true;
	Kit ( record )->isPlaying ( &playing );
	EXPECT_FALSE ( playing );
}

//----------------------------------------------------------------//
TEST_F ( EventInstanceTest, ResidentVoicesAreMadeReadAndReleasedOnce ) {
	AssertCapture asserts;
	EventInstance& record = Play ( "kgetest/main/line" );
	// A local, while the record lives on in the fixture: the voice must be released before this
	// test returns, or the record would keep a dangling pointer.
	Sound spoken ( "line", 1000, {} );
	record.MakeResidentVoice ( &spoken );
	EXPECT_TRUE ( record.GetFlag ( EventInstance::kSIF_ResidentVoice ));
	EXPECT_EQ ( record.ReadResidentVoice (), &spoken );
	record.ReleaseResidentVoice ();
	EXPECT_FALSE ( record.GetFlag ( EventInstance::kSIF_ResidentVoice ));
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	// The flag is already cleared, so this second release trips the assertion, once.
	record.ReleaseResidentVoice ();
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string >({ "GetFlag(kSIF_ResidentVoice)" }));
}
