#ifndef KGE_OBJECT_H
#define KGE_OBJECT_H

#include "kgecore/core/RTTIBase.h"

class KGEObject;

//================================================================//
// KGEObjectHandle
//================================================================//
// The control record shared by an object and its weak pointers. It outlives
// the object while weak pointers still count on it. The retain count lives
// in the object; the handle's count is that retain count plus the weak
// pointers counted on it, so retains and releases that cross no zero need not
// touch the handle at all.
class KGEObjectHandle {
private:

	friend class KGEObject;

	u32             mWeakCount = 0;     // weak pointers counted on the handle
	u32             mReleasing = 0;     // strong releases whose owner is still hearing of them
	u32             mDeadRetains = 0;   // retains left when the owner was destroyed
	KGEObject*      mOwner;

public:

	explicit        KGEObjectHandle     ( KGEObject* owner ) : mOwner ( owner ) {}

	bool            IsAlive             () const { return this->mOwner != nullptr; }
	// Strong retains plus counted weak pointers.
	u32             GetHandleCount      () const;
	u32             GetRetainCount      () const;
	KGEObject*      GetOwner            () const { return this->mOwner; }
	void            Release             ( bool strong );
	void            Retain              ( bool strong );
};

//================================================================//
// KGEObject
//================================================================//
// Reference-counted base of every engine object. Scriptable classes have it
// through KGELuaObject, their virtual base; other classes take it as a virtual
// base themselves. Either way one object has one count however many bases it
// has.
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
	u32                 mRetainCount = 0;       // first: it fills RTTIBase's last four bytes
	KGEObjectHandle*    mHandle = nullptr;

	void                ReleaseThroughHandle    ();

protected:

	virtual void        OnRelease       ( u32 count );
	virtual void        OnRetain        ( u32 count );

public:

	KGEObjectHandle*    AffirmHandle    ();
	u32                 GetRefCount     () const { return this->mRetainCount; }

	//----------------------------------------------------------------//
	// Only a release to or at 0 of an object with a handle needs the handle:
	// it may free the handle, or report 0 again.
	void Release () {
		u32 count = this->mRetainCount;
		if (( count > 1 ) || (( count == 1 ) && !this->mHandle )) {
			this->mRetainCount = count - 1;
			this->OnRelease ( count - 1 );
			return;
		}
		this->ReleaseThroughHandle ();
	}

	//----------------------------------------------------------------//
	// The handle's count follows the retain count, so a retain never needs it.
	void Retain () {
		this->OnRetain ( ++this->mRetainCount );
	}

	                    KGEObject       () = default;
	                    KGEObject       ( const KGEObject& ) = delete;
	KGEObject&          operator =      ( const KGEObject& ) = delete;
	                    ~KGEObject      () override;
};

static_assert ( sizeof ( KGEObject ) == sizeof ( RTTIBase ) + sizeof ( KGEObjectHandle* ), "the retain count takes the type record's spare bytes, no word of its own" );

#endif
