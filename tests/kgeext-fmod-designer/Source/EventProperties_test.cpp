/*
 * Checks the record of properties that the manager builds for an event from the kit's own facts
 * and the user properties in the project. The record is filled when an event is first asked for
 * and kept by the manager, so later lookups get the same one. Events resolve their name against
 * that store, and a lookup that failed is tried again the next time.
 */
#include "support/AudioManagerFixture.h"

namespace {

// An alias is enough, as there is nothing to add. It gives the tests a suite name of their own,
// and the manager stays stopped until a test calls Start.
typedef AudioManagerFixture EventPropertiesTest;

} // namespace

//----------------------------------------------------------------//
TEST_F ( EventPropertiesTest, TheKitsFactsAndUserPropertiesFillTheRecord ) {
	Start ();
	struct Case {
		const char*     mName;
		bool            m3D;
		bool            mHeadRelative;
		bool            mEndless;
		float           mDuration;
		float           mMaxDistance;
		int             mMaxRetrigger;
		float           mMinRetrigger;
		float           mDelay;
		float           mRadius;
		bool            mUnloadOnSilence;
	};
	// Most rows leave some properties out and so show the defaults: 1 retrigger instance, no
	// minimum time, no delay and a radius of -1. The endless event has a length of -1 ms, which
	// becomes -0.001 in seconds, so test m_bEndless before using a duration.
	const Case cases [] = {
		{ "kgetest/main/tone",      false, false, false, 1.0f,  50.0f, 1, 0.5f, 0.0f, -1.0f,  false },
		{ "kgetest/main/plain",     false, false, false, 0.25f, -1.0f, 1, 0.0f, 0.0f, -1.0f,  false },
		{ "kgetest/main/loop",      false, false, true, -0.001f, -1.0f, 1, 0.0f, 0.0f, -1.0f, false },
		{ "kgetest/main/spatial",   true,  true,  false, 1.0f,  25.0f, 1, 0.0f, 0.0f, -1.0f,  false },
		{ "kgetest/main/ducker",    true,  false, false, 1.0f,  -1.0f, 3, 0.0f, 2.0f, 10.0f,  true },
		// "DisableCutoff" other than 1 leaves the distance alone.
		{ "kgetest/main/cutoff2",   false, false, false, 1.0f,  40.0f, 1, 0.0f, 0.0f, -1.0f,  false },
	};
	for ( const Case& test : cases ) {
		const EventProperties* properties = mManager.GetEventProperties ( Event ( test.mName ));
		ASSERT_NE ( properties, nullptr ) << test.mName;
		EXPECT_EQ ( properties->m_name, test.mName );
		// The fixture's project is the one that is loaded, so its index is 0.
		EXPECT_EQ ( properties->m_iProjectIndex, 0 ) << test.mName;
		EXPECT_EQ ( properties->m_b3D, test.m3D ) << test.mName;
		EXPECT_EQ ( properties->m_bHeadRelative, test.mHeadRelative ) << test.mName;
		EXPECT_EQ ( properties->m_bEndless, test.mEndless ) << test.mName;
		// Compared with a tolerance because the duration is converted from milliseconds.
		EXPECT_FLOAT_EQ ( properties->m_fDuration, test.mDuration ) << test.mName;
		EXPECT_EQ ( properties->m_fMaxDistance, test.mMaxDistance ) << test.mName;
		EXPECT_EQ ( properties->m_iMaxRetriggerInstances, test.mMaxRetrigger ) << test.mName;
		EXPECT_EQ ( properties->m_fMinRetriggerTime, test.mMinRetrigger ) << test.mName;
		EXPECT_EQ ( properties->m_fDelayTime, test.mDelay ) << test.mName;
		EXPECT_EQ ( properties->m_fRetriggerRadius, test.mRadius ) << test.mName;
		EXPECT_EQ ( properties->m_bUnloadOnSilence, test.mUnloadOnSilence ) << test.mName;
	}
}

//----------------------------------------------------------------//
TEST_F ( EventPropertiesTest, DuckPropertiesNameCategoriesWithTheirVolumes ) {
	Start ();
	const EventProperties* ducker = mManager.GetEventProperties ( Event ( "kgetest/main/ducker" ));
	ASSERT_NE ( ducker, nullptr );
	// The two lists run in parallel: the volume at an index belongs to the category at the same
	// index. The name is what follows "Duck_" in the property.
	EXPECT_EQ ( ducker->m_aDuckingCategories, std::vector < std::string >({ "Music" }));
	EXPECT_EQ ( ducker->m_aDuckingVolumes, std::vector < float >({ 0.3f }));

	// An integer "Duck_" property can't be read as a float: full volume.
	const EventProperties* cutoff = mManager.GetEventProperties ( Event ( "kgetest/main/cutoff2" ));
	ASSERT_NE ( cutoff, nullptr );
	EXPECT_EQ ( cutoff->m_aDuckingCategories, std::vector < std::string >({ "Voice" }));
	EXPECT_EQ ( cutoff->m_aDuckingVolumes, std::vector < float >({ 1.0f }));
}

//----------------------------------------------------------------//
TEST_F ( EventPropertiesTest, ParametersMapTheirNamesToKitIndices ) {
	Start ();
	Event tone ( "kgetest/main/tone" );
	// Indices follow the kit's order of parameters and start at 0, so -1 is free to mean that
	// there is no such name.
	EXPECT_EQ ( tone.GetParameterIndex ( mManager, "rpm" ), 0 );
	EXPECT_EQ ( tone.GetParameterIndex ( mManager, "load" ), 1 );
	EXPECT_EQ ( tone.GetParameterIndex ( mManager, "speed" ), -1 );
	EXPECT_EQ ( tone.GetParameterIndex ( mManager, "" ), -1 );
	EXPECT_FLOAT_EQ ( tone.GetDuration ( mManager ), 1.0f );

	Event unknown ( "kgetest/main/none" );
	// An unknown event gives the same -1 as an unknown parameter, and a duration of 0, so callers
	// needn't resolve it first.
	EXPECT_EQ ( unknown.GetParameterIndex ( mManager, "rpm" ), -1 );
	EXPECT_EQ ( unknown.GetDuration ( mManager ), 0.0f );
}

//----------------------------------------------------------------//
TEST_F ( EventPropertiesTest, ResolvingCachesTheSystemIdAndAFailedFillAsksAgain ) {
	Event unresolved;
	EXPECT_FALSE ( unresolved.Resolve ( mManager ));
	Event early ( "kgetest/main/plain" );
	// Fails because the manager isn't started. The failure isn't remembered: the same object
	// resolves below once it is.
	EXPECT_FALSE ( early.Resolve ( mManager ));

	Start ();
	EXPECT_TRUE ( early.Resolve ( mManager ));
	EXPECT_NE ( early.GetId (), Event::kINVALID_ID );
	Event tone ( "kgetest/main/tone" );
	ASSERT_TRUE ( tone.Resolve ( mManager ));
	// Ids tell events apart, so two names must not share one.
	EXPECT_NE ( tone.GetId (), early.GetId ());

	// The kit is asked again after a failure, so a later success is cached.
	audiokit::FailNext ( "EventSystem::getEvent", audiokit::RESULT_NOT_FOUND );
	// A new Event is made for each lookup, so nothing can be cached in the object; what is
	// remembered is in the manager.
	EXPECT_EQ ( mManager.GetEventProperties ( Event ( "kgetest/main/spatial" )), nullptr );
	const EventProperties* spatial = mManager.GetEventProperties ( Event ( "kgetest/main/spatial" ));
	ASSERT_NE ( spatial, nullptr );
	// Armed again to prove the cache: if the kit were asked, this lookup would fail. The same
	// pointer comes back instead.
	audiokit::FailNext ( "EventSystem::getEvent", audiokit::RESULT_NOT_FOUND );
	EXPECT_EQ ( mManager.GetEventProperties ( Event ( "kgetest/main/spatial" )), spatial );

	Event empty ( "" );
	EXPECT_FALSE ( empty.Resolve ( mManager ));
}
