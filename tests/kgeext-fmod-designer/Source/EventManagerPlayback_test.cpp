/*
 * Plays events of the fixture's project through the manager and follows each playback from its
 * start to the removal of its record. A playback has two parts: the manager's record, reached
 * through a handle, and the kit's event, which the record points at while there is one. The tests
 * move time by hand, so delays, retrigger limits, distance checks and removal happen at known
 * frames. Expectations are paired to tell the states apart: a valid handle without a kit event is
 * waiting, stolen, out of range or just ended, while an invalid handle means the record is gone.
 */
#include "support/AudioManagerFixture.h"

#include <cmath>

using namespace audiokit;

namespace {

// Starts the manager before each test, so the bodies can play at once. Those that need other start
// parameters have to finalize it first.
class EventManagerPlaybackTest : public AudioManagerFixture {
protected:

	void SetUp () override {
		AudioManagerFixture::SetUp ();
		Start ();
		// At this level a refused 2D playback is logged but a refused 3D one isn't. The retrigger
		// tests rely on both.
		mLogMgr->SetLogLevel ( KGELogMgr::LOG_STATUS );
	}

	Handle < EventInstance > Play2D ( const char* name, bool keepAlive = false ) {
		Event event ( name );
		return mManager.PlayEvent2D ( event, keepAlive );
	}

	Handle < EventInstance > Play3D ( const char* name, float x, bool keepAlive = false ) {
		Event event ( name );
		return mManager.PlayEvent3D ( event, { x, 0.0f, 0.0f }, keepAlive );
	}

	// Null has two meanings here: the handle no longer resolves, or its record has no kit event at
	// the moment. Check IsValid as well where the difference matters.
	static SoundEvent* Kit ( const Handle < EventInstance >& handle ) {
		EventInstance* record = handle.Resolve ();
		return record ? ( SoundEvent* )record->m_pInternalData : nullptr;
	}

	// Frames of the given length, each followed by the kit's clock moving on.
	void Frames ( int count, float seconds ) {
		for ( int i = 0; i < count; ++i ) {
			// The kit's clock and the manager's time are separate and must move together. The
			// clock goes first, so the update already sees what ended within its own frame.
			// Rounding gives whole milliseconds: 0.05 s becomes 50.
			KitClock::Advance (( u64 )std::lround ( seconds * 1000.0f ));
			mManager.Update ( seconds );
		}
	}
};

} // namespace

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, APlaybackLivesUntilItsEventEndsAndATickRemovesIt ) {
	Handle < EventInstance > handle = Play2D ( "kgetest/main/plain" );
	ASSERT_TRUE ( handle.IsValid ());
	ASSERT_NE ( Kit ( handle ), nullptr );
	EXPECT_FALSE ( handle.Resolve ()->GetFlag ( EventInstance::kSIF_Released ));
	EXPECT_EQ ( mManager.GetInstances ().size (), 1u );
	Event plain ( "kgetest/main/plain" );
	EXPECT_EQ ( mManager.GetActiveInstanceCount ( plain ), 1 );

	// The kit ends it in the tick at 250 ms; the next tick removes the record.
	Frames ( 5, 0.05f );
	// Five frames of 50 ms reach the 250 ms length of the event. The record outlives the kit's
	// event by one tick, so the handle still resolves here.
	EXPECT_TRUE ( handle.IsValid ());
	EXPECT_EQ ( Kit ( handle ), nullptr );
	Frames ( 1, 0.05f );
	EXPECT_FALSE ( handle.IsValid ());
	EXPECT_TRUE ( mManager.GetInstances ().empty ());
	EXPECT_EQ ( mManager.GetActiveInstanceCount ( plain ), 0 );

	// An unknown name gives an invalid handle and leaves no record behind to count.
	Event unknown ( "kgetest/main/none" );
	EXPECT_FALSE ( mManager.PlayEvent2D ( unknown, false ).IsValid ());
	EXPECT_EQ ( mManager.GetActiveInstanceCount ( unknown ), 0 );
}

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, TheTickRunsAtThirtyHertzAtMostOncePerFrame ) {
	Handle < EventInstance > handle = Play2D ( "kgetest/main/delayed" );
	EventInstance* record = handle.Resolve ();
	ASSERT_NE ( record, nullptr );
	// The delay of 2 s is held in milliseconds and counts down in the record.
	EXPECT_EQ ( record->m_uTime, 2000u );

	// The first tick carries its own period too; later ones the frame.
	struct Case { float mFrame; u32 mTime; };
	// A tick needs about 33 ms of gathered time. The first frame takes off 50 + 33, so 2000
	// becomes 1917, and the second takes 50 more. Then three frames of 10 ms gather just 30 and
	// change nothing; the fourth makes 40, which is taken off whole: 1867 - 40 = 1827.
	const Case cases [] = {
		{ 0.05f, 1917 }, { 0.05f, 1867 },
		{ 0.01f, 1867 }, { 0.01f, 1867 }, { 0.01f, 1867 }, { 0.01f, 1827 },
	};
	for ( const Case& test : cases ) {
		mManager.Update ( test.mFrame );
		EXPECT_EQ ( record->m_uTime, test.mTime );
	}

	// One frame of ten seconds is one tick, long enough for the delay.
	EXPECT_EQ ( record->m_pInternalData, nullptr );
	// The ten seconds aren't split into some 300 ticks. A single tick gets all of it, which uses
	// up the remaining 1827 ms.
	mManager.Update ( 10.0f );
	EXPECT_NE ( record->m_pInternalData, nullptr );
	EXPECT_FALSE ( record->GetFlag ( EventInstance::kSIF_DelayedStart ));
}

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, ADelayedEventStartsAtTheFirstTickAfterItsDelay ) {
	Handle < EventInstance > handle = Play2D ( "kgetest/main/delayed" );
	ASSERT_TRUE ( handle.IsValid ());
	EXPECT_EQ ( Kit ( handle ), nullptr );
	EXPECT_TRUE ( handle.Resolve ()->GetFlag ( EventInstance::kSIF_DelayedStart ));

	// The first tick takes 83 ms and the other 38 take 50 each, 1983 in all, so 17 ms are left
	// after 39 frames. The fortieth uses them up.
	Frames ( 39, 0.05f );
	EXPECT_EQ ( Kit ( handle ), nullptr );
	Frames ( 1, 0.05f );
	EXPECT_NE ( Kit ( handle ), nullptr );

	// Stopping a waiting record means it never starts.
	Handle < EventInstance > other = Play2D ( "kgetest/main/delayed" );
	EventInstance* record = other.Resolve ();
	// The waiting flag is cleared before the stop, so the next tick finds a record with neither a
	// kit event nor a reason to wait, and removes it.
	record->SetFlag ( EventInstance::kSIF_DelayedStart, false );
	record->Stop ( false );
	Frames ( 1, 0.05f );
	EXPECT_FALSE ( other.IsValid ());
}

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, MinRetriggerTimeRefusesReplaysUntilItRunsOut ) {
	EXPECT_TRUE ( Play2D ( "kgetest/main/tone" ).IsValid ());
	// The event has a minimum retrigger time of 0.5 s. After 250 ms a replay is refused; six more
	// frames make 550 ms and it's allowed again.
	Frames ( 5, 0.05f );
	EXPECT_FALSE ( Play2D ( "kgetest/main/tone" ).IsValid ());
	EXPECT_TRUE ( Logged ( "Failed to play 2D sound: kgetest/main/tone" ));
	Frames ( 6, 0.05f );
	EXPECT_TRUE ( Play2D ( "kgetest/main/tone" ).IsValid ());
}

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, KeptAliveEventsComeBackAfterBeingStolenUntilStopped ) {
	Handle < EventInstance > kept = Play2D ( "kgetest/main/loop" );
	EventInstance* record = kept.Resolve ();
	ASSERT_NE ( record, nullptr );
	// Play2D passed false for keepAlive, so the flag comes from the event, which is endless, and
	// not from the caller.
	EXPECT_TRUE ( record->GetFlag ( EventInstance::kSIF_KeepAlive ));
	// Muted now so that the restarted event can show that the record's state is carried over to
	// it.
	record->Mute ( true );

	// Two more playbacks of an event limited to two steal the first.
	SoundEvent* thief = nullptr;
	// The thieves are started on the kit directly, past the manager, so they get no records. The
	// clock moves between them to give the playbacks different start times.
	for ( int i = 0; i < 2; ++i ) {
		mManager.GetEventSystem ()->getEvent ( "kgetest/main/loop", EVENT_NONBLOCKING, &thief );
		thief->start ();
		KitClock::Advance ( 10 );
	}
	// No update has run since the theft: the record loses its event as soon as the kit steals it,
	// while the kept-alive flag keeps the record itself.
	EXPECT_EQ ( record->m_pInternalData, nullptr );
	EXPECT_TRUE ( kept.IsValid ());

	// A long frame, so that the check which brings kept-alive events back is due.
	Frames ( 1, 2.0f );
	ASSERT_NE ( record->m_pInternalData, nullptr );
	bool muted = false;
	Kit ( kept )->getMute ( &muted );
	EXPECT_TRUE ( muted );

	// With the flag still set the record would count as one to bring back. Clearing it first lets
	// the stop be final.
	record->SetFlag ( EventInstance::kSIF_KeepAlive, false );
	record->Stop ( false );
	Frames ( 1, 0.05f );
	EXPECT_FALSE ( kept.IsValid ());
}

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, ThreeDEventsBeyondTheirDistanceDoNotStart ) {
	struct Case { const char* mName; float mX; bool mKeepAlive; bool mValid; bool mPlaying; };
	// The limit of "far" is 10 units and belongs to the audible side: 10.0 plays, 10.5 doesn't.
	// Beyond it, keepAlive decides between no record and a record without a kit event.
	const Case cases [] = {
		{ "kgetest/main/far",   5.0f,    false, true,  true },
		{ "kgetest/main/far",   10.0f,   false, true,  true },
		{ "kgetest/main/far",   10.5f,   false, false, false },
		{ "kgetest/main/far",   20.0f,   true,  true,  false },     // a placeholder, kept for later
		{ "kgetest/main/nocut", 1000.0f, false, true,  true },
	};
	for ( const Case& test : cases ) {
		Handle < EventInstance > handle = Play3D ( test.mName, test.mX, test.mKeepAlive );
		EXPECT_EQ ( handle.IsValid (), test.mValid ) << test.mName << " " << test.mX;
		EXPECT_EQ ( Kit ( handle ) != nullptr, test.mPlaying ) << test.mName << " " << test.mX;
	}

	// A 3D event played as 2D plays, with a warning.
	EXPECT_TRUE ( Play2D ( "kgetest/main/far" ).IsValid ());
	EXPECT_TRUE ( Logged ( "The FMOD Event kgetest/main/far is 3D, but the game is trying to play it as 2D." ));
	EXPECT_TRUE ( Play3D ( "kgetest/main/plain", 1.0f ).IsValid ());
	EXPECT_TRUE ( Logged ( "The FMOD Event kgetest/main/plain is 2D, but the game is trying to play it as 3D." ));
}

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, ThePlaceholderStartsOnceTheListenerComesNear ) {
	Handle < EventInstance > handle = Play3D ( "kgetest/main/far", 20.0f, true );
	ASSERT_EQ ( Kit ( handle ), nullptr );
	Frames ( 1, 2.0f );
	EXPECT_EQ ( Kit ( handle ), nullptr );

	// From 15 the sound at 20 is 5 units away, inside the limit of 10. Before, it was 20 away and
	// the same long frame started nothing.
	mManager.SetListener ({ 15.0f, 0.0f, 0.0f }, { -1.0f, 0.0f, 0.0f });
	Frames ( 1, 2.0f );
	ASSERT_NE ( Kit ( handle ), nullptr );
	Vector where;
	Kit ( handle )->get3DAttributes ( &where, nullptr );
	// The event is created long after the call to play it, so its position has to come from the
	// record.
	EXPECT_EQ ( where.x, 20.0f );
}

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, APlayingSoundLeftBehindIsStoppedAtItsNextCheck ) {
	Handle < EventInstance > handle = Play3D ( "kgetest/main/far", 5.0f );
	ASSERT_NE ( Kit ( handle ), nullptr );
	// The distance grows from 5 to 25 units, beyond the limit of 10.
	mManager.SetListener ({ -20.0f, 0.0f, 0.0f }, { -1.0f, 0.0f, 0.0f });
	// The distance isn't checked in every tick: a short frame leaves the sound playing, and the
	// 1.2 s one reaches the next check.
	Frames ( 1, 0.05f );
	EXPECT_NE ( Kit ( handle ), nullptr );
	Frames ( 1, 1.2f );
	EXPECT_EQ ( Kit ( handle ), nullptr );
	Frames ( 1, 0.05f );
	EXPECT_FALSE ( handle.IsValid ());
}

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, TheRetriggerRadiusLimitsPlaybacksCloseTogether ) {
	EXPECT_TRUE ( Play3D ( "kgetest/main/crowd", 0.0f ).IsValid ());
	EXPECT_TRUE ( Play3D ( "kgetest/main/crowd", 3.0f ).IsValid ());
	// Refused because both earlier playbacks are near, 1 and 2 units away. The one at 50 has its
	// nearest neighbour 47 or more units off and is let through.
	EXPECT_FALSE ( Play3D ( "kgetest/main/crowd", 1.0f ).IsValid ());
	// That failure is a trace, printed only above the status level.
	EXPECT_FALSE ( Logged ( "Failed to play 3D sound" ));
	mLogMgr->SetLogLevel ( EventManager::kLOG_TRACE );
	EXPECT_FALSE ( Play3D ( "kgetest/main/crowd", 2.0f ).IsValid ());
	EXPECT_TRUE ( Logged ( "Failed to play 3D sound: kgetest/main/crowd" ));
	EXPECT_TRUE ( Play3D ( "kgetest/main/crowd", 50.0f ).IsValid ());
}

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, UnloadOnSilenceFreesTheEventOnceNothingPlaysIt ) {
	Handle < EventInstance > handle = Play2D ( "kgetest/main/silent" );
	ASSERT_TRUE ( handle.IsValid ());
	// The frames add up to 350 ms, enough for the event to end, for its record to go and for the
	// unload to be asked for.
	Frames ( 7, 0.05f );
	EXPECT_EQ ( Kit ( handle ), nullptr );
	EXPECT_TRUE ( Logged ( "Attempting to unload kgetest/main/silent" ));
	EXPECT_FALSE ( handle.IsValid ());
}

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, StopAllAndMuteAllReachEveryRecord ) {
	Handle < EventInstance > a = Play2D ( "kgetest/main/loop", true );
	// This one still waits for its delay and has no kit event, so muting it can only show in its
	// record.
	Handle < EventInstance > b = Play2D ( "kgetest/main/delayed" );
	mManager.MuteAll ( true );
	EXPECT_TRUE ( a.Resolve ()->GetFlag ( EventInstance::kSIF_Muted ));
	EXPECT_TRUE ( b.Resolve ()->GetFlag ( EventInstance::kSIF_Muted ));
	bool muted = false;
	Kit ( a )->getMute ( &muted );
	EXPECT_TRUE ( muted );
	mManager.MuteAll ( false );
	Kit ( a )->getMute ( &muted );
	EXPECT_FALSE ( muted );

	// Unlike a single Stop in the tests above, this needs no flags cleared beforehand: the
	// kept-alive and the delayed record are both gone after one tick.
	mManager.StopAll ();
	Frames ( 1, 0.05f );
	EXPECT_FALSE ( a.IsValid ());
	EXPECT_FALSE ( b.IsValid ());
}

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, TheListenerSkipsPointsThatAreNotFinite ) {
	// Three different coordinates, so that the later checks can tell which point was kept, in the
	// manager and in the kit.
	mManager.SetListener ({ 1.0f, 2.0f, 3.0f }, { -1.0f, 0.0f, 0.0f });
	const Vector bad [] = { { NAN, 0.0f, 0.0f }, { 0.0f, INFINITY, 0.0f }, { 0.0f, 0.0f, NAN } };
	for ( const Vector& point : bad ) {
		mManager.SetListener ( point, { -1.0f, 0.0f, 0.0f });
	}
	EXPECT_EQ ( mManager.GetListenerPosition ().y, 2.0f );
	Vector kit;
	mManager.GetEventSystem ()->get3DListenerAttributes ( 0, &kit, nullptr, nullptr, nullptr );
	EXPECT_EQ ( kit.z, 3.0f );
	// Three points were skipped but one line is expected, so a bad listener position in each frame
	// doesn't flood the log.
	EXPECT_EQ ( std::count_if ( LuaReports::Lines ().begin (), LuaReports::Lines ().end (), []( const std::string& line ) {
		return line.find ( "Skipped a listener position" ) != std::string::npos;
	}), 1 );
}

//----------------------------------------------------------------//
TEST_F ( EventManagerPlaybackTest, FarChannelsAreMuffledAndNearOnesBlendedTowardsTwoD ) {
	// A running manager refuses a second start, so the one from SetUp is stopped before starting
	// with both effects enabled.
	mManager.Finalize ();
	EventManagerInitParams params;
	params.m_bEnableDistantLowpass = true;
	params.m_bEnableNear2DBlend = true;
	Start ( params );
	mManager.SetDistantOcclusion ( 2.0f, 10.0f, 0.8f );
	mManager.SetNear2DBlend ( 0.0f, 4.0f, 0.5f );

	struct Case { float mX; float mOcclusion; float mPan; };
	// Occlusion rises from 0 at 2 units to 0.8 at 10: at 6 it is 4 / 8 * 0.8 = 0.4, at 9 it is 7 /
	// 8 * 0.8 = 0.7. The pan level rises from 0.5 at 0 units to 1 at 4: at 1 it is 0.5 + 0.5 * 1 /
	// 4 = 0.625, and past 4 it stays fully 3D.
	const Case cases [] = { { 1.0f, 0.0f, 0.625f }, { 6.0f, 0.4f, 1.0f }, { 9.0f, 0.7f, 1.0f } };
	for ( const Case& test : cases ) {
		Handle < EventInstance > handle = Play3D ( "kgetest/main/far", test.mX );
		// The levels are set during an update, so one frame has to pass before the channel is
		// read.
		Frames ( 1, 0.05f );
		ChannelGroup* group = nullptr;
		Channel* channel = nullptr;
		ASSERT_EQ ( Kit ( handle )->getChannelGroup ( &group ), RESULT_OK );
		ASSERT_EQ ( group->getChannel ( 0, &channel ), RESULT_OK );
		float occlusion = -1.0f, pan = -1.0f;
		channel->get3DOcclusion ( &occlusion, nullptr );
		channel->get3DPanLevel ( &pan );
		EXPECT_NEAR ( occlusion, test.mOcclusion, 1e-5 ) << test.mX;
		EXPECT_NEAR ( pan, test.mPan, 1e-5 ) << test.mX;
	}
}
