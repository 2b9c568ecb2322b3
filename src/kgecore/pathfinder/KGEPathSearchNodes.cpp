/*
 * Does the bookkeeping of one search. Opening a node enters it in the chain, the score index and
 * the known ids; closing takes it out of the first two, but its id stays known and its storage
 * stays put, so parent pointers hold until Clear. Chain and index share the place number, so a
 * node's score and place must not change while it is open.
 */
#include "kgecore/pathfinder/KGEPathSearchNodes.h"

#include <cmath>
#include <limits>

//================================================================//
// KGEPathSearchNodes
//================================================================//

//----------------------------------------------------------------//
void KGEPathSearchNodes::Clear () {

	this->mOpenByScore.clear ();
	this->mBestEntry = this->mOpenByScore.end ();
	this->mKnownIDs.Clear ();
	this->mNodes.clear ();
	this->mLowPlace = nullptr;
	this->mHighPlace = nullptr;
	this->mNextLowPlace = -1;
	this->mNextHighPlace = 0;
	this->mHeadIsHigh = false;
}

//----------------------------------------------------------------//
void KGEPathSearchNodes::Close ( KGEPathSearchNode& node ) {

	// The iterator kept by FindBest spares a lookup when its own answer is closed; other nodes are
	// erased by their key.
	bool isBest = ( this->mBestEntry != this->mOpenByScore.end ()) && ( this->mBestEntry->mNode == &node );
	if ( isBest ) {
		this->mOpenByScore.erase ( this->mBestEntry );
	}
	else {
		this->mOpenByScore.erase ({ node.mScore, node.mPlace, &node });
	}
	this->mBestEntry = this->mOpenByScore.end ();
	this->Unlink ( node );
	// Flipping the flag reverses the list without touching a link: places 1, 0, -1 from the head
	// become -1, 0, 1.
	this->mHeadIsHigh = !this->mHeadIsHigh;
}

//----------------------------------------------------------------//
// With the head at the high end, the best is the last node of the lowest
// score in place order.
KGEPathSearchNode* KGEPathSearchNodes::FindBest () {

	if ( this->mOpenByScore.empty ()) return nullptr;
	this->mBestEntry = this->mOpenByScore.begin ();
	if ( this->mHeadIsHigh ) {
		// The largest place sorts behind every entry of the lowest score. With (2, place 0), (2,
		// place 3), (5, place 1), lower_bound lands on the 5 and the step back gives place 3.
		ScoreEntry last = { this->mBestEntry->mScore, std::numeric_limits < s64 >::max (), nullptr };
		this->mBestEntry = std::prev ( this->mOpenByScore.lower_bound ( last ));
	}
	return this->mBestEntry->mNode;
}

//----------------------------------------------------------------//
bool KGEPathSearchNodes::HeadHolds ( s32 nodeID, u32 count ) const {

	const KGEPathSearchNode* node = this->mHeadIsHigh ? this->mHighPlace : this->mLowPlace;
	for ( u32 i = 0; node && ( i < count ); ++i ) {
		if ( node->mNodeID == nodeID ) return true;
		node = this->mHeadIsHigh ? node->mPrev : node->mNext;
	}
	return false;
}

//----------------------------------------------------------------//
void KGEPathSearchNodes::Link ( KGEPathSearchNode& node ) {

	// High places count up from 0 and low ones down from -1, so they never collide and the chain
	// stays sorted. The first node of an empty chain becomes both ends.
	if ( this->mHeadIsHigh ) {
		node.mPlace = this->mNextHighPlace++;
		node.mPrev = this->mHighPlace;
		( this->mHighPlace ? this->mHighPlace->mNext : this->mLowPlace ) = &node;
		this->mHighPlace = &node;
	}
	else {
		node.mPlace = this->mNextLowPlace--;
		node.mNext = this->mLowPlace;
		( this->mLowPlace ? this->mLowPlace->mPrev : this->mHighPlace ) = &node;
		this->mLowPlace = &node;
	}
}

//----------------------------------------------------------------//
KGEPathSearchNodes::KGEPathSearchNodes () :
	mBestEntry ( mOpenByScore.end ()) {
}

//----------------------------------------------------------------//
KGEPathSearchNode& KGEPathSearchNodes::Open ( s32 nodeID, float score, KGEPathSearchNode* parent ) {

	this->mNodes.emplace_back ();
	KGEPathSearchNode& node = this->mNodes.back ();
	node.mNodeID = nodeID;
	// NaN compares false with everything, which would break the ordering std::set relies on;
	// infinity sorts last instead.
	node.mScore = std::isnan ( score ) ? std::numeric_limits < float >::infinity () : score;
	node.mParent = parent;
	this->Link ( node );
	this->mOpenByScore.insert ({ node.mScore, node.mPlace, &node });
	this->mKnownIDs.Insert ( nodeID );
	return node;
}

//----------------------------------------------------------------//
void KGEPathSearchNodes::Unlink ( KGEPathSearchNode& node ) {

	( node.mPrev ? node.mPrev->mNext : this->mLowPlace ) = node.mNext;
	( node.mNext ? node.mNext->mPrev : this->mHighPlace ) = node.mPrev;
	node.mPrev = nullptr;
	node.mNext = nullptr;
}
