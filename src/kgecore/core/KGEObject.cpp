#include "kgecore/core/KGEObject.h"

//================================================================//
// KGEObjectHandle
//================================================================//

//----------------------------------------------------------------//
u32 KGEObjectHandle::GetRetainCount () const {
	return this->mOwner ? this->mOwner->mRetainCount : this->mDeadRetains;
}

//----------------------------------------------------------------//
// The owner's OnRelease may destroy it; its destructor then clears mOwner and
// the handle goes once nothing else counts on it. A strong release that finds
// no strong retain still reports 0, but takes no count it was never given, so
// weak pointers keep their handle.
void KGEObjectHandle::Release ( bool strong ) {

	if ( strong ) {
		KGEObject* owner = this->mOwner;
		u32& retains = owner ? owner->mRetainCount : this->mDeadRetains;
		bool counted = retains > 0;
		if ( counted ) {
			--retains;
		}
		if ( owner ) {
			owner->OnRelease ( owner->mRetainCount );
		}
		if ( !counted ) return;
	}

	if ( !this->mHandleCount ) return;

	if ( --this->mHandleCount == 0 ) {
		if ( this->mOwner ) {
			this->mOwner->mHandle = nullptr;
		}
		delete this;
	}
}

//----------------------------------------------------------------//
void KGEObjectHandle::Retain ( bool strong ) {

	++this->mHandleCount;
	if ( !strong ) return;
	if ( this->mOwner ) {
		this->mOwner->OnRetain ( ++this->mOwner->mRetainCount );
	}
	else {
		++this->mDeadRetains;
	}
}

//================================================================//
// KGEObject
//================================================================//

//----------------------------------------------------------------//
// A handle made while the object is retained counts those retains, as the
// handle made at the first retain would have.
KGEObjectHandle* KGEObject::AffirmHandle () {

	if ( !this->mHandle ) {
		this->mHandle = new KGEObjectHandle ( this );
		this->mHandle->mHandleCount = this->mRetainCount;
	}
	return this->mHandle;
}

//----------------------------------------------------------------//
// A handle nobody counts on goes with the object; otherwise it stays for its holders.
KGEObject::~KGEObject () {
	if ( !this->mHandle ) return;
	if ( this->mHandle->mHandleCount ) {
		this->mHandle->mOwner = nullptr;
		this->mHandle->mDeadRetains = this->mRetainCount;
	}
	else {
		delete this->mHandle;
	}
}

//----------------------------------------------------------------//
void KGEObject::OnRelease ( u32 count ) {
	if ( count == 0 ) {
		delete this;
	}
}

//----------------------------------------------------------------//
void KGEObject::OnRetain ( u32 count ) {
}
