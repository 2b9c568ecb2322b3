#ifndef KGE_SCOPE_HOLD_H
#define KGE_SCOPE_HOLD_H

#include "kgecore/core/KGEGlobals.h"
#include "kgecore/core/KGEObjectHold.h"

//================================================================//
// KGEScopeHold
//================================================================//
// A hold for a scope that calls scripts, made and ended while its context
// is current. A script may end the process from inside the scope
// (KGESim.exit): the scope is then never left, and the end of the context
// in the exit handlers gives the retain back instead, so the object goes
// with everything else.
class KGEScopeHold :
	public KGEGlobalsFinalizer {
private:

	KGEObjectHold   mHold;

public:

	//----------------------------------------------------------------//
	void OnGlobalsFinalize () override {
		this->mHold.Drop ();
	}

	explicit KGEScopeHold ( KGEObject* object ) : mHold ( object ) {}
	KGEScopeHold ( const KGEScopeHold& ) = delete;
	KGEScopeHold& operator = ( const KGEScopeHold& ) = delete;
};

#endif
