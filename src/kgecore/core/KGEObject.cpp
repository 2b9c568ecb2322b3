#include "kgecore/core/KGEObject.h"

//================================================================//
// KGEObjectHandle
//================================================================//

//----------------------------------------------------------------//
// The owner's OnRelease may destroy it; its destructor then clears mOwner and
// the handle goes once nothing else counts on it. A strong release that finds
// no strong retain still reports 0, but takes no count it was never given, so
// weak pointers keep their handle.
void KGEObjectHandle::Release ( bool strong ) {

	if ( strong ) {
		bool counted = this->mRetainCount > 0;
		if ( counted ) {
			--this->mRetainCount;
		}
		if ( this->mOwner ) {
			this->mOwner->OnRelease ( this->mRetainCount );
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
	if ( strong ) {
		++this->mRetainCount;
		if ( this->mOwner ) {
			this->mOwner->OnRetain ( this->mRetainCount );
		}
	}
}

//================================================================//
// KGEObject
//================================================================//

//----------------------------------------------------------------//
KGEObjectHandle* KGEObject::AffirmHandle () {

	if ( !this->mHandle ) {
		this->mHandle = new KGEObjectHandle ( this );
	}
	return this->mHandle;
}

//----------------------------------------------------------------//
u32 KGEObject::GetRefCount () const {
	return this->mHandle ? this->mHandle->mRetainCount : 0;
}

//----------------------------------------------------------------//
// A handle nobody counts on goes with the object; otherwise it stays for its holders.
KGEObject::~KGEObject () {
	if ( !this->mHandle ) return;
	if ( this->mHandle->mHandleCount ) {
		this->mHandle->mOwner = nullptr;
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

//----------------------------------------------------------------//
void KGEObject::Release () {
	if ( this->mHandle ) {
		this->mHandle->Release ( true );
	}
}

//----------------------------------------------------------------//
void KGEObject::Retain () {
	this->AffirmHandle ()->Retain ( true );
}
