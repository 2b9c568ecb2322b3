/*
 * Checks how KGEPermutations turns its features' states into snapshots, text and integer keys. The
 * fixture registers a flag and a three-way switch before each test that uses it; the tests then
 * move the states and read them back by several routes, which must agree with each other. States
 * persist in the shared mPermutations within a test, so steps such as ResetState matter to the
 * comparisons after them. The last test builds its own objects to reach the limits of enumeration.
 */
#include "kgecore/gfx/KGEPermutations.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Two features whose positions follow their name hashes; "fog" is a flag and
// "light" a three-way switch.
class KGEPermutationsTest : public ::testing::Test {
protected:

	KGEPermutations mPermutations;

	void SetUp () override {
		// A fatal failure here keeps the test body from running, so the tests may count on both
		// features; light starts at index 1, "point".
		ASSERT_TRUE ( mPermutations.AddFlag ( "fog", false ));
		ASSERT_TRUE ( mPermutations.AddSwitch ( "light", { "none", "point", "spot" }, 1 ));
	}

	static bool FlagsAlwaysOn ( const USHashedString&, bool ) { return true; }
	static USHashedString AlwaysSpot ( const USHashedString&, const USHashedString& ) { return USHashedString ( "spot" ); }

	std::string Value ( const KGEPermutations::SnapshotArray& snapshot, const char* name ) {
		for ( const KGEPermutations::SnapshotEntry& entry : snapshot ) {
			if ( entry.mName == USHashedString ( name )) return entry.mValue.GetText ();
		}
		return "<missing>";
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEPermutationsTest, SnapshotNamesEachFeaturesValue ) {

	// Seven blank entries go in and two must come out, so Snapshot fits the array to the feature
	// count instead of appending.
	KGEPermutations::SnapshotArray snapshot ( 7 );
	mPermutations.Snapshot ( snapshot );
	ASSERT_EQ ( snapshot.size (), 2u );
	EXPECT_EQ ( Value ( snapshot, "fog" ), "false" );
	EXPECT_EQ ( Value ( snapshot, "light" ), "point" );

	mPermutations.SetState ( USHashedString ( "fog" ), 2 );
	mPermutations.Snapshot ( snapshot );
	EXPECT_EQ ( Value ( snapshot, "fog" ), "true" );
}

//----------------------------------------------------------------//
// The hooks take part only in the debugging text; a flag state of 2 counts
// as on for capture events but not when asked about state 1.
TEST_F ( KGEPermutationsTest, DescriptionsDifferOnlyThroughTheHooks ) {

	mPermutations.SetState ( USHashedString ( "fog" ), 2 );
	std::string state = mPermutations.DescribeState ();
	EXPECT_NE ( state.find ( "fog : true; " ), std::string::npos );
	EXPECT_NE ( state.find ( "light : point; " ), std::string::npos );
	EXPECT_NE ( mPermutations.Describe ().find ( "fog : false; " ), std::string::npos );

	mPermutations.SetFlagOverrideHook ( FlagsAlwaysOn );
	mPermutations.SetSwitchOverrideHook ( AlwaysSpot );
	std::string hooked = mPermutations.Describe ();
	EXPECT_NE ( hooked.find ( "fog : true; " ), std::string::npos );
	EXPECT_NE ( hooked.find ( "light : spot; " ), std::string::npos );
	// The hooks are still set, yet the text taken before they were installed comes back unchanged.
	EXPECT_EQ ( mPermutations.DescribeState (), state );
}

//----------------------------------------------------------------//
TEST_F ( KGEPermutationsTest, EnumerationMapsEveryCombinationByItsKey ) {

	mPermutations.SetFlag ( USHashedString ( "fog" ), true );
	u32 before = mPermutations.ComputeKey ();

	KGEPermutations::KeyMap permutations;
	ASSERT_TRUE ( mPermutations.EnumeratePermutations ( permutations ));
	// Two flag values times three switch values make six. The size proves only that the keys
	// differ, so the set below checks that the contents differ too.
	ASSERT_EQ ( permutations.size (), 6u );

	std::set < std::string > seen;
	for ( const auto& entry : permutations ) {
		ASSERT_EQ ( entry.second.size (), 2u );
		std::string fog = Value ( entry.second, "fog" );
		// Enumerated entries spell a flag differently from Snapshot: "true" or "false" would fail
		// here.
		EXPECT_TRUE (( fog == "fog" ) || ( fog == "" )) << fog;
		seen.insert ( fog + "/" + Value ( entry.second, "light" ));
	}
	EXPECT_EQ ( seen.size (), 6u );

	// Entering the key's states gives that key back.
	for ( const auto& entry : permutations ) {
		for ( const KGEPermutations::SnapshotEntry& feature : entry.second ) {
			mPermutations.SetState ( feature.mName, feature.mState );
		}
		EXPECT_EQ ( mPermutations.ComputeKey (), entry.first );
	}

	// The loop leaves the last entry's states behind. ResetState brings light back to 1, which
	// with fog on is the combination that gave the first key.
	mPermutations.ResetState ();
	mPermutations.SetFlag ( USHashedString ( "fog" ), true );
	EXPECT_EQ ( mPermutations.ComputeKey (), before );
}

//----------------------------------------------------------------//
TEST_F ( KGEPermutationsTest, EnumerationLeavesTheStatesAsTheyWere ) {

	// Index 2 is not the default, so an enumeration that ended by resetting the features would
	// show in the text.
	mPermutations.SetSwitch ( USHashedString ( "light" ), 2 );
	std::string before = mPermutations.DescribeState ();
	KGEPermutations::KeyMap permutations;
	mPermutations.EnumeratePermutations ( permutations );
	EXPECT_EQ ( mPermutations.DescribeState (), before );
}

//----------------------------------------------------------------//
TEST ( KGEPermutations, EnumerationRefusesAnExplodingCount ) {

	KGEPermutations permutations;
	// Seventeen flags mean 2^17 = 131072 combinations, more than enumeration accepts.
	for ( int i = 0; i < 17; ++i ) {
		ASSERT_TRUE ( permutations.AddFlag (( "flag" + std::to_string ( i )).c_str (), false ));
	}
	// The map starts with an entry to show that a refusal also empties it.
	KGEPermutations::KeyMap keys { { 1, {} } };
	EXPECT_FALSE ( permutations.EnumeratePermutations ( keys ));
	EXPECT_TRUE ( keys.empty ());

	KGEPermutations none;
	// No features still make one combination, the empty one, and its key is 0.
	EXPECT_TRUE ( none.EnumeratePermutations ( keys ));
	ASSERT_EQ ( keys.size (), 1u );
	EXPECT_EQ ( keys.begin ()->first, 0u );
}

} // namespace
