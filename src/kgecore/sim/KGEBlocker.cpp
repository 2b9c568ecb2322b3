#include "kgecore/sim/KGEBlocker.h"

//================================================================//
// KGEBlocker
//================================================================//

//----------------------------------------------------------------//
void KGEBlocker::AddBlocked ( KGEBlocker& entry ) {
	entry.mBlocker = this;
	entry.mNextBlocked = this->mBlockedList;
	this->mBlockedList = &entry;
}

//----------------------------------------------------------------//
KGEBlocker::KGEBlocker () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
// No waiter is left pointing at a dead blocker, nor this one in a live list.
KGEBlocker::~KGEBlocker () {
	this->UnblockSelf ();
	this->UnblockAll ();
}

//----------------------------------------------------------------//
// The entry is released (and told so); the others stay, in reverse order.
void KGEBlocker::RemoveBlocked ( KGEBlocker& entry ) {

	KGEBlocker* cursor = this->mBlockedList;
	this->mBlockedList = nullptr;

	while ( cursor ) {
		KGEBlocker* next = cursor->mNextBlocked;
		if ( cursor == &entry ) {
			cursor->mNextBlocked = nullptr;
			cursor->mBlocker = nullptr;
			cursor->OnUnblock ();
		}
		else {
			cursor->mNextBlocked = this->mBlockedList;
			this->mBlockedList = cursor;
		}
		cursor = next;
	}
}

//----------------------------------------------------------------//
void KGEBlocker::SetBlocker ( KGEBlocker* blocker ) {

	if ( this->mBlocker ) {
		if ( this->mBlocker == blocker ) return;
		this->mBlocker->RemoveBlocked ( *this );
	}
	if ( blocker ) {
		blocker->AddBlocked ( *this );
	}
}

//----------------------------------------------------------------//
// Waiters are released silently: they run again at their next visit.
void KGEBlocker::UnblockAll () {

	KGEBlocker* cursor = this->mBlockedList;
	this->mBlockedList = nullptr;

	while ( cursor ) {
		KGEBlocker* next = cursor->mNextBlocked;
		cursor->mBlocker = nullptr;
		cursor->mNextBlocked = nullptr;
		cursor = next;
	}
}

//----------------------------------------------------------------//
void KGEBlocker::UnblockSelf () {
	if ( this->mBlocker ) {
		this->mBlocker->RemoveBlocked ( *this );
	}
}
