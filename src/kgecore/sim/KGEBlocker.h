/*
 * Waiters are chained through pointers inside the objects themselves, so waiting allocates
 * nothing. An object waits on one blocker at a time but may hold many waiters, and its destructor
 * clears both sides.
 */
#ifndef KGE_BLOCKER_H
#define KGE_BLOCKER_H

#include "kgecore/lua/KGELuaObject.h"

//================================================================//
// KGEBlocker
//================================================================//
// Lets one object wait for another: a blocked entry sits in its blocker's
// list of waiters until the blocker releases it.
class KGEBlocker :
	public virtual KGELuaObject {
private:

	KGEBlocker*     mBlocker = nullptr;
	KGEBlocker*     mBlockedList = nullptr;     // newest first
	// Links this object into its blocker's list, not its own.
	KGEBlocker*     mNextBlocked = nullptr;

public:

	//----------------------------------------------------------------//
	virtual void    OnUnblock               () {}

	// The entry must be in no list yet, as its link is overwritten; SetBlocker unlinks it first.
	void            AddBlocked              ( KGEBlocker& entry );
	KGEBlocker*     GetBlocker              () const { return this->mBlocker; }
	KGEBlocker*     GetBlockedList          () const { return this->mBlockedList; }
	KGEBlocker*     GetNextBlocked          () const { return this->mNextBlocked; }
	bool            IsBlocked               () const { return this->mBlocker != nullptr; }
	// Unlike UnblockAll, calls OnUnblock; taking B from C, B, A leaves A, C.
	void            RemoveBlocked           ( KGEBlocker& entry );
	void            SetBlocker              ( KGEBlocker* blocker );
	void            UnblockAll              ();
	void            UnblockSelf             ();

	                KGEBlocker              ();
	                ~KGEBlocker             () override;
	const char*     TypeName                () const override { return "KGEBlocker"; }
};

#endif
