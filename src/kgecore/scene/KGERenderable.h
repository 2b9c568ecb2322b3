#ifndef KGE_RENDERABLE_H
#define KGE_RENDERABLE_H

#include "kgecore/lua/KGELuaClass.h"

//================================================================//
// KGERenderable
//================================================================//
// What the render manager draws: an object of the render table renders
// itself.
class KGERenderable :
	public virtual KGELuaObject {
public:

	//----------------------------------------------------------------//
	virtual void    Render                  () = 0;

	                KGERenderable           ();
	                ~KGERenderable          () override;
};

#endif
