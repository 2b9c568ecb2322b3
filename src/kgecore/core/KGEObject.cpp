#include "kgecore/core/KGEObject.h"

//================================================================//
// KGEObjectHandle
//================================================================//

//----------------------------------------------------------------//
u32 KGEObjectHandle::GetHandleCount () const {
	return this->GetRetainCount () + this->mWeakCount + this->mReleasing;
}

//----------------------------------------------------------------//
u32 KGEObjectHandle::GetRetainCount () const {
	return this->mOwner ? this->mOwner->mRetainCount : this->mDeadRetains;
}

//----------------------------------------------------------------//
// The owner's OnRelease may destroy it; the release still counts on the
// handle meanwhile, so the destructor clears mOwner and leaves the handle,
// which goes here once nothing else counts on it. A strong release that finds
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
			++this->mReleasing;
			owner->OnRelease ( owner->mRetainCount );
			--this->mReleasing;
		}
		if ( !counted ) return;
	}
	else {
		if ( !this->mWeakCount ) return;
		--this->mWeakCount;
	}

	if ( this->GetHandleCount () == 0 ) {
		if ( this->mOwner ) {
			this->mOwner->mHandle = nullptr;
		}
		delete this;
	}
}

//----------------------------------------------------------------//
void KGEObjectHandle::Retain ( bool strong ) {

	if ( !strong ) {
		++this->mWeakCount;
	}
	else if ( this->mOwner ) {
		this->mOwner->Retain ();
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
	}
	return this->mHandle;
}

//----------------------------------------------------------------//
// A handle nobody counts on goes with the object; otherwise it stays for its holders.
KGEObject::~KGEObject () {
	KGE_PIN_OFFSET ( KGEObject, mRetainCount, 20, "the retain count fills the type record's spare bytes" );
	KGE_PIN_OFFSET ( KGEObject, mHandle, sizeof ( RTTIBase ), "the handle takes the word after the type record" );
	if ( !this->mHandle ) return;
	if ( this->mHandle->GetHandleCount ()) {
		this->mHandle->mDeadRetains = this->mRetainCount;
		this->mHandle->mOwner = nullptr;
	}
	else {
		delete this->mHandle;
	}
}

//----------------------------------------------------------------//
// A release without a handle at 0 does nothing.
void KGEObject::ReleaseThroughHandle () {
	if ( this->mHandle ) {
		this->mHandle->Release ( true );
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
