#ifndef KGE_WEAK_PTR_H
#define KGE_WEAK_PTR_H

#include "kgecore/core/KGEObject.h"

//================================================================//
// KGEWeakPtr
//================================================================//
// Holds an object without keeping it alive; reads null once it has died.
template < typename TYPE >
class KGEWeakPtr {
private:

	TYPE*               mObject = nullptr;
	KGEObjectHandle*    mHandle = nullptr;

public:

	//----------------------------------------------------------------//
	void Clear () {
		if ( this->mHandle ) {
			KGEObjectHandle* handle = this->mHandle;
			this->mObject = nullptr;
			this->mHandle = nullptr;
			handle->Release ( false );
		}
	}

	//----------------------------------------------------------------//
	TYPE* Get () {
		if ( !this->mHandle ) return nullptr;
		if ( this->mHandle->IsAlive ()) return this->mObject;
		this->Clear ();
		return nullptr;
	}

	//----------------------------------------------------------------//
	// As Get, but a dead object's handle is kept: weak counts are not
	// atomic, so a worker that shares the handle with others only looks.
	TYPE* Peek () const {
		return ( this->mHandle && this->mHandle->IsAlive ()) ? this->mObject : nullptr;
	}

	//----------------------------------------------------------------//
	void Set ( TYPE* object ) {
		if ( object == this->mObject ) return;
		this->Clear ();
		if ( object ) {
			this->mObject = object;
			this->mHandle = static_cast < KGEObject* >( object )->AffirmHandle ();
			this->mHandle->Retain ( false );
		}
	}

	//----------------------------------------------------------------//
	KGEWeakPtr () = default;

	KGEWeakPtr ( const KGEWeakPtr& other ) {
		this->Set ( const_cast < KGEWeakPtr& >( other ).Get ());
	}

	KGEWeakPtr& operator = ( const KGEWeakPtr& other ) {
		this->Set ( const_cast < KGEWeakPtr& >( other ).Get ());
		return *this;
	}

	~KGEWeakPtr () {
		this->Clear ();
	}
};

#endif
