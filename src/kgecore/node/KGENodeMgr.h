#ifndef KGE_NODE_MGR_H
#define KGE_NODE_MGR_H

#include "kgecore/core/KGEGlobals.h"
#include "kgecore/node/KGENode.h"

//================================================================//
// KGENodeMgr
//================================================================//
// The context's list of nodes waiting for their dependency update, sources
// ahead of the nodes that pull from them. Only the node operations insert or
// move nodes. Every listed node is retained until the pass that empties the
// list. It has no Lua class.
class KGENodeMgr :
	public virtual KGEObject {
private:

	KGENode*        mHead = nullptr;
	KGENode*        mTail = nullptr;

	//----------------------------------------------------------------//
	// Puts the node between prev and next (either may be null at an end).
	void Link ( KGENode* prev, KGENode& node, KGENode* next ) {
		node.mPrev = prev;
		node.mNext = next;
		( prev ? prev->mNext : this->mHead ) = &node;
		( next ? next->mPrev : this->mTail ) = &node;
	}
	void            ResetList               ();
	void            Unlink                  ( KGENode& node );

public:

	// Scheduling looks the manager up for every node it lists.
	static constexpr u32 GLOBALS_CACHE_ENTRY = KGEGlobals::CACHE_NODE_MGR;

	//----------------------------------------------------------------//
	KGENode*        GetHead                 () const { return this->mHead; }
	void            InsertAfter             ( KGENode& after, KGENode& node );
	void            InsertBefore            ( KGENode& before, KGENode& node );
	// Whether the first node stands anywhere ahead of the second.
	bool            IsBefore                ( const KGENode& first, const KGENode& second ) const;
	// Unlinks a listed node and puts it directly after another; the list keeps its hold.
	void            MoveAfter               ( KGENode& after, KGENode& node );
	void            OnUpdate                ();
	// The node is linked before it hears of the retain, so the retain can end
	// the call.
	void PushBack ( KGENode& node ) {
		this->Link ( this->mTail, node, nullptr );
		node.Retain ();
	}
	void            Remove                  ( KGENode& node );

	                KGENodeMgr              ();
	                ~KGENodeMgr             () override;
	const char*     TypeName                () const override { return "KGENodeMgr"; }
};

#endif
