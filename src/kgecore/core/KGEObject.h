#ifndef KGE_OBJECT_H
#define KGE_OBJECT_H

#include "kgecore/core/RTTIBase.h"

class KGEObject;

//================================================================//
// KGEObjectHandle
//================================================================//
// The control record shared by an object and its weak pointers. It outlives
// the object while weak pointers still count on it. The retain count lives
// in the object; the handle counts the strong retains made while it exists
// together with its weak pointers.
class KGEObjectHandle {
private:

	friend class KGEObject;

	u32             mHandleCount = 0;   // strong retains plus counted weak pointers
	u32             mDeadRetains = 0;   // retains left when the owner was destroyed
	KGEObject*      mOwner;

public:

	explicit        KGEObjectHandle     ( KGEObject* owner ) : mOwner ( owner ) {}

	bool            IsAlive             () const { return this->mOwner != nullptr; }
	u32             GetHandleCount      () const { return this->mHandleCount; }
	u32             GetRetainCount      () const;
	KGEObject*      GetOwner            () const { return this->mOwner; }
	void            Release             ( bool strong );
	void            Retain              ( bool strong );
};

//================================================================//
// KGEObject
//================================================================//
// Reference-counted base of every engine object. Scriptable classes take it as
// a virtual base, so one object has one count however many bases it has.
//
// The count is kept in the object, so retains and releases of an object that
// no weak pointer watches touch nothing else; the handle is made only for
// weak pointers (and AffirmHandle), and then takes part as it always did.
// Without a handle, an object with a retain count of 0 behaves as one whose
// handle went with its last release: a further release does nothing.
class KGEObject :
	public RTTIBase {
private:

	friend class KGEObjectHandle;
	KGEObjectHandle*    mHandle = nullptr;
	u32                 mRetainCount = 0;

protected:

	virtual void        OnRelease       ( u32 count );
	virtual void        OnRetain        ( u32 count );

public:

	KGEObjectHandle*    AffirmHandle    ();
	u32                 GetRefCount     () const { return this->mRetainCount; }

	//----------------------------------------------------------------//
	void Release () {
		if ( this->mHandle ) {
			this->mHandle->Release ( true );
			return;
		}
		if ( this->mRetainCount == 0 ) return;
		this->OnRelease ( --this->mRetainCount );
	}

	//----------------------------------------------------------------//
	void Retain () {
		if ( this->mHandle ) {
			this->mHandle->Retain ( true );
			return;
		}
		this->OnRetain ( ++this->mRetainCount );
	}

	                    KGEObject       () = default;
	                    KGEObject       ( const KGEObject& ) = delete;
	KGEObject&          operator =      ( const KGEObject& ) = delete;
	                    ~KGEObject      () override;
};

#endif
