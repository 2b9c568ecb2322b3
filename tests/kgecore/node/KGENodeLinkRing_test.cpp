#include "kgecore/node/KGENode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

const size_t LINKS = 12;

// The ring's links from the first on; a ring that does not close within
// the links there are shows one more.
template < typename RING >
std::vector < KGENodeLink* > Walk ( const RING& ring ) {
	std::vector < KGENodeLink* > links;
	for ( KGENodeLink* link = ring.First (); link && links.size () <= LINKS; link = ring.Next ( *link )) {
		links.push_back ( link );
	}
	return links;
}

// One ring beside the list it must read as: the graph's rule written out,
// newest first and the rest reversed by every removal.
template < typename RING >
struct Checked {
	RING                            mRing;
	std::vector < KGENodeLink* >    mList;

	void PushFront ( KGENodeLink& link ) {
		mRing.PushFront ( link );
		mList.insert ( mList.begin (), &link );
	}

	void Remove ( KGENodeLink& link ) {
		mRing.Remove ( link );
		mList.erase ( std::find ( mList.begin (), mList.end (), &link ));
		std::reverse ( mList.begin (), mList.end ());
	}

	// Adds a link the ring lacks, or removes one it has.
	void Step ( KGENodeLink* links, std::mt19937& random ) {
		KGENodeLink& link = links [ random () % LINKS ];
		if ( std::find ( mList.begin (), mList.end (), &link ) == mList.end ()) {
			PushFront ( link );
		}
		else {
			Remove ( link );
		}
	}
};

//----------------------------------------------------------------//
// A link sits in a pull ring and a push ring at once; each ring reads as
// its list after every step of a long mixed run, removals from the front,
// the back and between included.
TEST ( KGENodeLinkRingTest, ReadsAsAListThatEachRemovalReverses ) {

	KGENodeLink links [ LINKS ];
	Checked < KGENode::PullLinks > pull;
	Checked < KGENode::PushLinks > push;
	std::mt19937 random ( 12345 );

	for ( int step = 0; step < 5000; ++step ) {
		if ( random () % 2 ) {
			pull.Step ( links, random );
		}
		else {
			push.Step ( links, random );
		}
		ASSERT_EQ ( Walk ( pull.mRing ), pull.mList ) << "step " << step;
		ASSERT_EQ ( Walk ( push.mRing ), push.mList ) << "step " << step;
		ASSERT_EQ ( pull.mRing.IsEmpty (), pull.mList.empty ()) << "step " << step;
	}
}

} // namespace
