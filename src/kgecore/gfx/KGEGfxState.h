#ifndef KGE_GFX_STATE_H
#define KGE_GFX_STATE_H

#include "kgecore/lua/KGELuaObject.h"

//================================================================//
// KGEGfxState
//================================================================//
// Base of everything the graphics device can make current: resources,
// materials, multi-textures.
class KGEGfxState :
	public virtual KGELuaObject {
public:

	//----------------------------------------------------------------//
	// Makes the object current on the device; false when it could not.
	virtual bool    ApplyState              () { return false; }

	                KGEGfxState             ();
};

#endif
