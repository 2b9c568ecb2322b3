#ifndef KGE_SCISSOR_RECT_H
#define KGE_SCISSOR_RECT_H

#include "kgecore/space/KGETransform.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USRect.h"

//================================================================//
// KGEScissorRect
//================================================================//
// A transformable rectangle that limits where props draw. Its window
// rectangle is the bounds of its corners through its world transform and
// the current view, clipped to its parent scissor rect's when it has one.
// The parent chain never loops: a parent that would close a loop is refused.
class KGEScissorRect :
	public KGETransform {
private:

	USRect                              mRect;
	KGELuaSharedPtr < KGEScissorRect >  mParentScissor;

	//----------------------------------------------------------------//
	static int      _getRect                ( lua_State* L );
	static int      _setRect                ( lua_State* L );
	static int      _setScissorRect         ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEScissorRect )

	//----------------------------------------------------------------//
	KGEScissorRect* GetParentScissor        () const { return this->mParentScissor.Get (); }
	const USRect&   GetRect                 () const { return this->mRect; }
	// The rectangle in window pixels, through worldToWnd (view, projection,
	// then normalised to window).
	USRect          GetScissorRect          ( const USMatrix4x4& worldToWnd ) const;
	void            SetRect                 ( const USRect& rect ) { this->mRect = rect; }
	// False, with an error, when this rect is the parent or one of its parents.
	bool            SetParentScissor        ( KGEScissorRect* parent );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEScissorRect          ();
	                ~KGEScissorRect         () override;
};

#endif
