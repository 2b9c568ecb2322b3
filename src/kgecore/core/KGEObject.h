#ifndef KGE_OBJECT_H
#define KGE_OBJECT_H

#include "kgecore/core/RTTIBase.h"

class KGEObject;

//================================================================//
// KGEObjectHandle
//================================================================//
// The control record shared by an object and its weak pointers. It outlives
// the object while weak pointers still count on it.
class KGEObjectHandle {
private:

	friend class KGEObject;

	u32             mHandleCount = 0;   // strong retains plus counted weak pointers
	u32             mRetainCount = 0;
	KGEObject*      mOwner;

public:

	explicit        KGEObjectHandle     ( KGEObject* owner ) : mOwner ( owner ) {}

	bool            IsAlive             () const { return this->mOwner != nullptr; }
	u32             GetHandleCount      () const { return this->mHandleCount; }
	u32             GetRetainCount      () const { return this->mRetainCount; }
	KGEObject*      GetOwner            () const { return this->mOwner; }
	void            Release             ( bool strong );
	void            Retain              ( bool strong );
};

//================================================================//
// KGEObject
//================================================================//
// Reference-counted base of every engine object. Scriptable classes take it as
// a virtual base, so one object has one count however many bases it has.
class KGEObject :
	public RTTIBase {
private:

	friend class KGEObjectHandle;
	KGEObjectHandle*    mHandle = nullptr;

protected:

	virtual void        OnRelease       ( u32 count );
	virtual void        OnRetain        ( u32 count );

public:

	KGEObjectHandle*    AffirmHandle    ();
	u32                 GetRefCount     () const;
	void                Release         ();
	void                Retain          ();

	                    KGEObject       () = default;
	                    KGEObject       ( const KGEObject& ) = delete;
	KGEObject&          operator =      ( const KGEObject& ) = delete;
	                    ~KGEObject      () override;
};

#endif
