#ifndef KGE_OBJECT_HOLD_H
#define KGE_OBJECT_HOLD_H

#include "kgecore/core/KGEObject.h"

//================================================================//
// KGEObjectHold
//================================================================//
// A retain for the life of its owner, so the object outlives whatever the
// owner calls or waits for: a script called meanwhile can neither delete it
// (kge.deleteLuaData refuses a retained object) nor have the collector free
// it. Null holds nothing. A scope that calls scripts holds through
// KGEScopeHold, which the context's end can drop.
class KGEObjectHold {
private:

	KGEObject*      mObject;

public:

	//----------------------------------------------------------------//
	explicit KGEObjectHold ( KGEObject* object ) : mObject ( object ) {
		if ( object ) {
			object->Retain ();
		}
	}

	//----------------------------------------------------------------//
	// Gives the retain back now; the hold holds nothing after.
	void Drop () {
		KGEObject* object = this->mObject;
		this->mObject = nullptr;
		if ( object ) {
			object->Release ();
		}
	}

	//----------------------------------------------------------------//
	~KGEObjectHold () {
		this->Drop ();
	}

	KGEObjectHold ( const KGEObjectHold& ) = delete;
	KGEObjectHold& operator = ( const KGEObjectHold& ) = delete;
};

#endif
