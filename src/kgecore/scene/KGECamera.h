#ifndef KGE_CAMERA_H
#define KGE_CAMERA_H

#include "kgecore/space/KGETransform.h"
#include "uslscore/math/USMatrix4x4.h"

class KGEViewport;

//================================================================//
// KGECamera
//================================================================//
// A transform node that looks at the world: its view matrix is the inverse
// of its world transform, and it builds an orthographic or perspective
// projection for a viewport. The field of view is the node attribute
// ATTR_FOV, so it can be eased and linked.
class KGECamera :
	public KGETransform {
public:

	// The camera's own attribute, numbered after the transform's.
	static constexpr u32 ATTR_FOV = 21;

private:

	float           mFieldOfView = 60.0f;
	float           mNearPlane = 1.0f;
	float           mFarPlane = 10000.0f;
	bool            mOrtho = false;
	// The field last logged as keeping the projection from being finite: a
	// failing camera is reported once, not every frame.
	mutable const char* mReportedFault = nullptr;

	//----------------------------------------------------------------//
	static int      _getFarPlane            ( lua_State* L );
	static int      _getFieldOfView         ( lua_State* L );
	static int      _getFocalLength         ( lua_State* L );
	static int      _getNearPlane           ( lua_State* L );
	static int      _setFarPlane            ( lua_State* L );
	static int      _setFieldOfView         ( lua_State* L );
	static int      _setNearPlane           ( lua_State* L );
	static int      _setOrtho               ( lua_State* L );

	const char*     ProjectionFault         ( const KGEViewport& viewport ) const;

public:

	KGE_LUA_FACTORY_CLASS ( KGECamera )

	//----------------------------------------------------------------//
	bool            ApplyAttr               ( u32 attrID, KGEAttrValue& value, u32 op ) override;
	// False when the projection for the viewport would not be finite (no
	// area, equal near and far planes, a field of view of 0); a warning names
	// the caller and the field at fault, once until the fault changes.
	bool            CanProject              ( const KGEViewport& viewport, const char* caller ) const;
	USMatrix4x4     GetBillboardMtx         () const;
	float           GetFarPlane             () const { return this->mFarPlane; }
	float           GetFieldOfView          () const { return this->mFieldOfView; }
	float           GetFocalLength          ( float width ) const;
	USMatrix4x4     GetInvProjMtx           ( const KGEViewport& viewport ) const;
	float           GetNearPlane            () const { return this->mNearPlane; }
	USMatrix4x4     GetProjMtx              ( const KGEViewport& viewport ) const;
	USMatrix4x4     GetViewMtx              () const;
	bool            IsOrtho                 () const { return this->mOrtho; }
	void            SetFarPlane             ( float far ) { this->mFarPlane = far; }
	void            SetFieldOfView          ( float degrees ) { this->mFieldOfView = degrees; }
	void            SetNearPlane            ( float near ) { this->mNearPlane = near; }
	void            SetOrtho                ( bool ortho ) { this->mOrtho = ortho; }

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGECamera               ();
};

#endif
