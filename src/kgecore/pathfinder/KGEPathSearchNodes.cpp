#include "kgecore/pathfinder/KGEPathSearchNodes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The first slot count of the known-id table, as a power of two.
const u32 MIN_KNOWN_BITS = 6;

} // namespace

//================================================================//
// KGEPathSearchNodes
//================================================================//

//----------------------------------------------------------------//
void KGEPathSearchNodes::Clear () {

	this->mOpenByScore.clear ();
	this->mBestEntry = this->mOpenByScore.end ();
	std::fill ( this->mKnownSlots.begin (), this->mKnownSlots.end (), 0 );
	this->mKnownCount = 0;
	this->mNodes.clear ();
	this->mLowPlace = nullptr;
	this->mHighPlace = nullptr;
	this->mNextLowPlace = -1;
	this->mNextHighPlace = 0;
	this->mHeadIsHigh = false;
}

//----------------------------------------------------------------//
void KGEPathSearchNodes::Close ( KGEPathSearchNode& node ) {

	bool isBest = ( this->mBestEntry != this->mOpenByScore.end ()) && ( this->mBestEntry->mNode == &node );
	if ( isBest ) {
		this->mOpenByScore.erase ( this->mBestEntry );
	}
	else {
		this->mOpenByScore.erase ({ node.mScore, node.mPlace, &node });
	}
	this->mBestEntry = this->mOpenByScore.end ();
	this->Unlink ( node );
	this->mHeadIsHigh = !this->mHeadIsHigh;
}

//----------------------------------------------------------------//
// With the head at the high end, the best is the last node of the lowest
// score in place order.
KGEPathSearchNode* KGEPathSearchNodes::FindBest () {

	if ( this->mOpenByScore.empty ()) return nullptr;
	this->mBestEntry = this->mOpenByScore.begin ();
	if ( this->mHeadIsHigh ) {
		ScoreEntry last = { this->mBestEntry->mScore, std::numeric_limits < s64 >::max (), nullptr };
		this->mBestEntry = std::prev ( this->mOpenByScore.lower_bound ( last ));
	}
	return this->mBestEntry->mNode;
}

//----------------------------------------------------------------//
// The key's slot, or the free slot where it would go; the table always
// has free slots. The low bits of a key pick its slot, so neighbouring ids
// share cache lines; the bits above them are mixed in, so ids that differ
// only there spread out.
size_t KGEPathSearchNodes::FindSlot ( u64 key ) const {

	size_t mask = this->mKnownSlots.size () - 1;
	size_t slot = ( size_t )( key ^ (( key >> this->mKnownBits ) * 0x9e3779b97f4a7c15ull )) & mask;
	while (( this->mKnownSlots [ slot ] != key ) && ( this->mKnownSlots [ slot ] != 0 )) {
		slot = ( slot + 1 ) & mask;
	}
	return slot;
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
bool KGEPathSearchNodes::IsKnown ( s32 nodeID ) const {
	if ( this->mKnownSlots.empty ()) return false;
	return this->mKnownSlots [ this->FindSlot ( KeyOf ( nodeID ))] != 0;
}

//----------------------------------------------------------------//
void KGEPathSearchNodes::Link ( KGEPathSearchNode& node ) {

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
	node.mScore = std::isnan ( score ) ? std::numeric_limits < float >::infinity () : score;
	node.mParent = parent;
	this->Link ( node );
	this->mOpenByScore.insert ({ node.mScore, node.mPlace, &node });
	this->Remember ( nodeID );
	return node;
}

//----------------------------------------------------------------//
// The table doubles before it is half full.
void KGEPathSearchNodes::Remember ( s32 nodeID ) {

	if ((( u64 )this->mKnownCount + 1 ) * 2 > this->mKnownSlots.size ()) {
		std::vector < u64 > old;
		old.swap ( this->mKnownSlots );
		this->mKnownBits = old.empty () ? MIN_KNOWN_BITS : this->mKnownBits + 1;
		this->mKnownSlots.assign (( size_t )1 << this->mKnownBits, 0 );
		for ( u64 key : old ) {
			if ( key ) {
				this->mKnownSlots [ this->FindSlot ( key )] = key;
			}
		}
	}
	u64& slot = this->mKnownSlots [ this->FindSlot ( KeyOf ( nodeID ))];
	if ( !slot ) {
		slot = KeyOf ( nodeID );
		++this->mKnownCount;
	}
}

//----------------------------------------------------------------//
void KGEPathSearchNodes::Unlink ( KGEPathSearchNode& node ) {

	( node.mPrev ? node.mPrev->mNext : this->mLowPlace ) = node.mNext;
	( node.mNext ? node.mNext->mPrev : this->mHighPlace ) = node.mPrev;
	node.mPrev = nullptr;
	node.mNext = nullptr;
}
