#ifndef KGE_CAMERA_ANCHOR_2D_H
#define KGE_CAMERA_ANCHOR_2D_H

#include "kgecore/node/KGENode.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USRect.h"

//================================================================//
// KGECameraAnchor2D
//================================================================//
// A rectangle a camera fitter keeps in view. It rides on a parent's
// location through the INHERIT_LOC link (the parent's TRANSFORM_TRAIT).
class KGECameraAnchor2D :
	public virtual KGENode {
public:

	enum {
		INHERIT_LOC,
		TOTAL_ATTRIBUTES,
	};

private:

	USRect                  mRect;
	USMetaVec3D < float >   mLoc { 0.0f, 0.0f, 0.0f };

	//----------------------------------------------------------------//
	static int      _setParent              ( lua_State* L );
	static int      _setRect                ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGECameraAnchor2D )

	//----------------------------------------------------------------//
	// The rectangle at the anchor's location, each pair in order.
	USRect          GetWorldRect            () const;
	void            OnDepNodeUpdate         () override;
	void            SetLoc                  ( float x, float y, float z ) { this->mLoc.Init ( x, y, z ); }
	void            SetRect                 ( const USRect& rect ) { this->mRect = rect; }

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGECameraAnchor2D       ();
};

#endif
