#include "kgecore/node/KGENode.h"
#include "kgecore/node/KGENodeMgr.h"
#include "uslscore/profile/USProfilerScope.h"

//================================================================//
// KGENodeMgr
//================================================================//

//----------------------------------------------------------------//
void KGENodeMgr::InsertAfter ( KGENode& after, KGENode& node ) {
	node.Retain ();
	this->Link ( &after, node, after.mNext );
}

//----------------------------------------------------------------//
void KGENodeMgr::InsertBefore ( KGENode& before, KGENode& node ) {
	node.Retain ();
	this->Link ( before.mPrev, node, &before );
}

//----------------------------------------------------------------//
bool KGENodeMgr::IsBefore ( const KGENode& first, const KGENode& second ) const {

	for ( const KGENode* cursor = first.mNext; cursor; cursor = cursor->mNext ) {
		if ( cursor == &second ) return true;
	}
	return false;
}

//----------------------------------------------------------------//
KGENodeMgr::KGENodeMgr () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGENodeMgr::~KGENodeMgr () {
	this->ResetList ();
}

//----------------------------------------------------------------//
void KGENodeMgr::MoveAfter ( KGENode& after, KGENode& node ) {
	this->Unlink ( node );
	this->Link ( &after, node, after.mNext );
}

//----------------------------------------------------------------//
// Nodes scheduled or placed during the pass, after the current one, are
// reached by the same walk.
void KGENodeMgr::OnUpdate () {

	static USProfilerZone sZone ( "KGENodeMgr::OnUpdate" );
	USProfilerScope scope ( sZone );

	for ( KGENode* node = this->mHead; node; node = node->mNext ) {
		node->DepNodeUpdate ();
	}
	this->ResetList ();
}

//----------------------------------------------------------------//
void KGENodeMgr::Remove ( KGENode& node ) {
	this->Unlink ( node );
	node.Release ();
}

//----------------------------------------------------------------//
// Every listed node goes back to idle and is released. The list is taken
// whole first: a release may destroy a node, and whatever that schedules
// starts a fresh list instead of joining the one being emptied.
void KGENodeMgr::ResetList () {

	KGENode* node = this->mHead;
	this->mHead = nullptr;
	this->mTail = nullptr;

	while ( node ) {
		KGENode* next = node->mNext;
		if ( next ) {
			next->mPrev = nullptr;
		}
		node->mPrev = nullptr;
		node->mNext = nullptr;
		node->mState = KGENode::STATE_IDLE;
		node->Release ();
		node = next;
	}
}

//----------------------------------------------------------------//
void KGENodeMgr::Unlink ( KGENode& node ) {

	( node.mPrev ? node.mPrev->mNext : this->mHead ) = node.mNext;
	( node.mNext ? node.mNext->mPrev : this->mTail ) = node.mPrev;
	node.mPrev = nullptr;
	node.mNext = nullptr;
}
