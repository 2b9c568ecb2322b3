/*
 * Holds the global objects of each context in indexed slots and keeps the set of living contexts.
 * One context at a time is current, through a static pointer that finalizers use to find the list
 * they belong to. A context that ends first notifies its finalizers, then releases its objects.
 */
#include "kgecore/core/KGEGlobals.h"

#include <set>

namespace {

std::set < KGEGlobals* >*   sContexts = nullptr;

} // namespace

u32 KGEGlobals::sTypeCount = 0;
KGEGlobals* KGEGlobals::sCurrent = nullptr;

//================================================================//
// KGEGlobalsFinalizer
//================================================================//

//----------------------------------------------------------------//
KGEGlobalsFinalizer::KGEGlobalsFinalizer () {

	KGEGlobals* globals = KGEGlobals::Current ();
	KGE_ASSERT ( globals );
	if ( !globals ) return;

	// Added at the head, so the newest finalizer is notified first.
	this->mNext = globals->mFinalizers;
	globals->mFinalizers = this;
}

//----------------------------------------------------------------//
KGEGlobalsFinalizer::~KGEGlobalsFinalizer () {

	KGEGlobals* globals = KGEGlobals::Current ();
	KGE_ASSERT ( globals );
	if ( !globals ) return;

	// The cursor points at the link itself, the head or some mNext, so removing the first entry
	// needs no special case. The list searched is that of the context current now, which must be
	// the one the finalizer was made in.
	for ( KGEGlobalsFinalizer** cursor = &globals->mFinalizers; *cursor; cursor = &( *cursor )->mNext ) {
		if ( *cursor == this ) {
			*cursor = this->mNext;
			break;
		}
	}
}

//================================================================//
// KGEGlobals
//================================================================//

//----------------------------------------------------------------//
// Grows to the smallest multiple of SLOT_CHUNK strictly above index + 1.
void KGEGlobals::AffirmSlots ( u32 index ) {

	// If SLOT_CHUNK were 16, index 14 would give 16 * ( 15 / 16 + 1 ) = 16 slots and index 15
	// would give 16 * ( 16 / 16 + 1 ) = 32.
	u32 size = SLOT_CHUNK * (( index + 1 ) / SLOT_CHUNK + 1 );
	u32 oldSize = this->mSlots.Size ();
	if ( oldSize >= size ) return;

	this->mSlots.Resize ( size );
	for ( u32 i = oldSize; i < size; ++i ) {
		this->mSlots [ i ] = KGEGlobalsSlot ();
	}
}

//----------------------------------------------------------------//
void KGEGlobals::SetSlot ( u32 index, KGEObject* object, void* ptr ) {
	this->AffirmSlots ( index );
	// Nothing is retained here although the destructor calls Release, so that reference has to
	// come from the caller.
	this->mSlots [ index ].mObject = object;
	this->mSlots [ index ].mPtr = ptr;
}

//----------------------------------------------------------------//
// Finalizers hear of the end while every global still exists; globals are then
// released from the highest index down, so each still finds those made before it.
KGEGlobals::~KGEGlobals () {

	// mNext is read after the call, so a finalizer must not be destroyed inside its own
	// OnGlobalsFinalize.
	for ( KGEGlobalsFinalizer* cursor = this->mFinalizers; cursor; cursor = cursor->mNext ) {
		cursor->OnGlobalsFinalize ();
	}
	// Finalizers destroyed during the releases below then find an empty list and unlink nothing.
	this->mFinalizers = nullptr;

	for ( u32 i = this->mSlots.Size (); i-- > 0; ) {
		KGEObject* object = this->mSlots [ i ].mObject;
		// Slot and cache entries are cleared before Release, so neither points at an object that
		// is being destroyed.
		this->mSlots [ i ] = KGEGlobalsSlot ();
		for ( KGEGlobalsCacheEntry& entry : this->mCache ) {
			if ( entry.mIndex == i ) {
				entry = KGEGlobalsCacheEntry ();
			}
		}
		if ( object ) {
			object->Release ();
		}
	}
	this->mSlots.Clear ();
}

//================================================================//
// KGEGlobalsRegistry
//================================================================//

//----------------------------------------------------------------//
KGEGlobals* KGEGlobalsRegistry::Create () {

	if ( !sContexts ) {
		sContexts = new std::set < KGEGlobals* >();
	}
	KGEGlobals* globals = new KGEGlobals ();
	sContexts->insert ( globals );
	KGEGlobals::sCurrent = globals;
	return globals;
}

//----------------------------------------------------------------//
// Callers make the context current first: its globals reach each other through
// the current context while they are destroyed.
void KGEGlobalsRegistry::Delete ( KGEGlobals* globals ) {

	// erase answers 0 for null, unknown or already deleted contexts, so only a registered one is
	// deleted, and only once.
	if ( sContexts && sContexts->erase ( globals )) {
		delete globals;
	}
	if ( KGEGlobals::sCurrent == globals ) {
		KGEGlobals::sCurrent = nullptr;
	}
}

//----------------------------------------------------------------//
void KGEGlobalsRegistry::DeleteAll () {

	if ( !sContexts ) return;

	// The set is detached first, so a Delete call made during the loop cannot change the set being
	// walked.
	std::set < KGEGlobals* >* contexts = sContexts;
	sContexts = nullptr;
	for ( KGEGlobals* globals : *contexts ) {
		// Meets the condition Delete leaves to its callers. The set is ordered by pointer, so
		// contexts need not end in the order they were created.
		KGEGlobals::sCurrent = globals;
		delete globals;
	}
	delete contexts;
	KGEGlobals::sCurrent = nullptr;
}

//----------------------------------------------------------------//
KGEGlobals* KGEGlobalsRegistry::GetCurrent () {
	return KGEGlobals::sCurrent;
}

//----------------------------------------------------------------//
void KGEGlobalsRegistry::SetCurrent ( KGEGlobals* globals ) {
	KGEGlobals::sCurrent = globals;
}
