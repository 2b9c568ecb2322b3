#ifndef KGE_PATH_SEARCH_NODES_H
#define KGE_PATH_SEARCH_NODES_H

#include "uslscore/util/USIdSet.h"
#include "zlcore/zl_types.h"

#include <deque>
#include <set>
#include <vector>

//================================================================//
// KGEPathSearchNode
//================================================================//
// One node a search has opened: its graph node id, the score it was opened
// with and the node it was opened from (null for the start node).
struct KGEPathSearchNode {
	s32                     mNodeID = 0;
	float                   mScore = 0.0f;
	KGEPathSearchNode*      mParent = nullptr;

	// its place in the open list while it is open
	s64                     mPlace = 0;
	KGEPathSearchNode*      mPrev = nullptr;
	KGEPathSearchNode*      mNext = nullptr;
};

//================================================================//
// KGEPathSearchNodes
//================================================================//
// Every node of one search, open or closed. The open list behaves as a
// list with the newest node at its head whose remaining nodes turn round
// each time one is closed; the best node is the lowest score, the one
// nearest the head among equals. That order decides which of equally good
// paths a search finds, so it is kept exactly, but without walking the
// list: the nodes lie in a chain ordered by place number (new nodes go to
// whichever end is the head), turning round only swaps which end is the
// head, and a score index finds the best node at either end. Known ids are
// kept in an id set, so asking whether a node was seen scans neither list.
class KGEPathSearchNodes {
private:

	// An open node's place in the score index; the key is kept beside the
	// pointer so that walking the index does not visit the nodes.
	struct ScoreEntry {
		float                   mScore;
		s64                     mPlace;
		KGEPathSearchNode*      mNode;

		bool operator < ( const ScoreEntry& other ) const {
			return ( mScore < other.mScore ) || (( mScore == other.mScore ) && ( mPlace < other.mPlace ));
		}
	};

	typedef std::set < ScoreEntry > ScoreIndex;

	std::deque < KGEPathSearchNode >    mNodes;         // owns them all; addresses stay put
	ScoreIndex                          mOpenByScore;
	ScoreIndex::iterator                mBestEntry;     // of the node FindBest answered last, until it closes
	USIdSet                 mKnownIDs;
	KGEPathSearchNode*      mLowPlace = nullptr;    // the open chain's ends
	KGEPathSearchNode*      mHighPlace = nullptr;
	s64                     mNextLowPlace = -1;
	s64                     mNextHighPlace = 0;
	bool                    mHeadIsHigh = false;

	//----------------------------------------------------------------//
	void            Link                    ( KGEPathSearchNode& node );
	void            Unlink                  ( KGEPathSearchNode& node );

public:

	//----------------------------------------------------------------//
	// The open node with the lowest score, the one nearest the head among
	// equals; null when none is open.
	KGEPathSearchNode*  FindBest            ();
	// Frees every node.
	void            Clear                   ();
	// Moves an open node to the closed ones; the open list turns round.
	void            Close                   ( KGEPathSearchNode& node );
	// Whether one of the first count open nodes from the head has the id.
	bool            HeadHolds               ( s32 nodeID, u32 count ) const;
	bool            HasOpenNodes            () const { return this->mLowPlace != nullptr; }
	bool            IsKnown                 ( s32 nodeID ) const { return this->mKnownIDs.Contains ( nodeID ); }
	// A new node at the head of the open list. A score that is not a number
	// counts as the worst.
	KGEPathSearchNode&  Open                ( s32 nodeID, float score, KGEPathSearchNode* parent );

	                KGEPathSearchNodes      ();
	                KGEPathSearchNodes      ( const KGEPathSearchNodes& ) = delete;
	KGEPathSearchNodes& operator =          ( const KGEPathSearchNodes& ) = delete;
};

#endif
