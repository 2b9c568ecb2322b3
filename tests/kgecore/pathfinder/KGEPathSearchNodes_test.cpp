#include "kgecore/pathfinder/KGEPathSearchNodes.h"
#include "uslscore/math/USRand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <set>
#include <vector>

namespace {

//================================================================//
// OpenListModel
//================================================================//
// The open list written out plainly: a list with the newest node at its
// head, walked for the lowest score (a later node wins only when strictly
// lower), turned round node by node when one is closed.
struct OpenListModel {

	struct Entry { s32 mNodeID; float mScore; };

	std::list < Entry >     mOpen;
	std::set < s32 >        mKnown;

	void Open ( s32 nodeID, float score ) {
		mOpen.push_front ({ nodeID, std::isnan ( score ) ? std::numeric_limits < float >::infinity () : score });
		mKnown.insert ( nodeID );
	}

	s32 FindBest () const {
		const Entry* best = &mOpen.front ();
		for ( const Entry& entry : mOpen ) {
			if ( entry.mScore < best->mScore ) best = &entry;
		}
		return best->mNodeID;
	}

	void Close ( s32 nodeID ) {
		std::list < Entry > open;
		for ( const Entry& entry : mOpen ) {
			if ( entry.mNodeID != nodeID ) open.push_front ( entry );
		}
		mOpen.swap ( open );
	}

	bool HeadHolds ( s32 nodeID, u32 count ) const {
		for ( const Entry& entry : mOpen ) {
			if ( count-- == 0 ) break;
			if ( entry.mNodeID == nodeID ) return true;
		}
		return false;
	}
};

// A score from a few values, so that ties are common, now and then not a
// number.
float RandomScore () {
	int pick = USRand::Next () % 9;
	return pick == 8 ? std::nanf ( "" ) : ( float )( pick % 4 ) - 1.0f;
}

//----------------------------------------------------------------//
// Random searches (up to eight nodes opened per expansion, scores with many
// ties) close the same nodes in the same order as the plain list, and
// agree on every known id and on the nodes at the head.
TEST ( KGEPathSearchNodesTest, ExpandsInThePlainListsOrder ) {

	USRand::Seed ( 11 );
	for ( int search = 0; search < 20; ++search ) {
		KGEPathSearchNodes nodes;
		OpenListModel model;
		s32 nextID = 0;
		nodes.Open ( nextID, 0.0f, nullptr );
		model.Open ( nextID++, 0.0f );

		for ( int step = 0; ( step < 300 ) && nodes.HasOpenNodes (); ++step ) {
			KGEPathSearchNode* best = nodes.FindBest ();
			ASSERT_NE ( best, nullptr );
			ASSERT_EQ ( best->mNodeID, model.FindBest ()) << "search " << search << " step " << step;
			nodes.Close ( *best );
			model.Close ( best->mNodeID );

			int opened = ( step < 80 ) ? USRand::Next () % 9 : USRand::Next () % 2;
			for ( int i = 0; i < opened; ++i ) {
				float score = RandomScore ();
				nodes.Open ( nextID, score, best );
				model.Open ( nextID++, score );
			}
			s32 probe = USRand::Next () % ( nextID + 2 );
			ASSERT_EQ ( nodes.HeadHolds ( probe, 8 ), model.HeadHolds ( probe, 8 ));
			ASSERT_EQ ( nodes.IsKnown ( probe ), model.mKnown.count ( probe ) != 0 );
		}
		EXPECT_EQ ( nodes.HasOpenNodes (), !model.mOpen.empty ());
	}
}

//----------------------------------------------------------------//
// Ids far apart, alike in their low bits, negative and at the ends of the
// range are all told apart from their neighbours as the table grows.
TEST ( KGEPathSearchNodesTest, KnowsEveryIdItOpened ) {

	std::vector < s32 > ids = { std::numeric_limits < s32 >::min (), std::numeric_limits < s32 >::max (), -1, 0 };
	for ( s32 i = 1; i < 3000; ++i ) {
		ids.push_back ( i * 65536 );
		ids.push_back ( -i * 7 );
	}
	KGEPathSearchNodes nodes;
	for ( s32 id : ids ) {
		nodes.Open ( id, 0.0f, nullptr );
	}
	for ( s32 id : ids ) {
		EXPECT_TRUE ( nodes.IsKnown ( id )) << id;
	}
	for ( s32 id : { 1, 65537, 65535, -2, -8, std::numeric_limits < s32 >::min () + 1 }) {
		EXPECT_FALSE ( nodes.IsKnown ( id )) << id;
	}
}

//----------------------------------------------------------------//
TEST ( KGEPathSearchNodesTest, ClearForgetsEveryNode ) {

	KGEPathSearchNodes nodes;
	KGEPathSearchNode& start = nodes.Open ( 4, 0.0f, nullptr );
	nodes.Open ( 5, 1.0f, &start );
	nodes.Close ( start );
	nodes.Clear ();

	EXPECT_FALSE ( nodes.HasOpenNodes ());
	EXPECT_FALSE ( nodes.IsKnown ( 4 ));
	EXPECT_FALSE ( nodes.IsKnown ( 5 ));
	EXPECT_EQ ( nodes.FindBest (), nullptr );

	KGEPathSearchNode& again = nodes.Open ( 4, 2.0f, nullptr );
	EXPECT_EQ ( nodes.FindBest (), &again );
	EXPECT_EQ ( again.mParent, nullptr );
}

} // namespace
