#ifndef KGE_OBJECT_HOLD_H
#define KGE_OBJECT_HOLD_H

#include "kgecore/core/KGEObject.h"

//================================================================//
// KGEObjectHold
//================================================================//
// A retain for one scope, so the object outlives whatever the scope calls:
// a script called meanwhile can neither delete it (kge.deleteLuaData refuses
// a retained object) nor have the collector free it. Null holds nothing.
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
	~KGEObjectHold () {
		if ( this->mObject ) {
			this->mObject->Release ();
		}
	}

	KGEObjectHold ( const KGEObjectHold& ) = delete;
	KGEObjectHold& operator = ( const KGEObjectHold& ) = delete;
};

#endif
