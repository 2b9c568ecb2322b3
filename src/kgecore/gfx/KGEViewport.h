#ifndef KGE_VIEWPORT_H
#define KGE_VIEWPORT_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USRect.h"

//================================================================//
// KGEViewport
//================================================================//
// A rectangle of the window in pixels (y down) and how world units map onto
// it: a scale (world units across the rectangle), an offset in normalised
// device units and a rotation in degrees. An axis whose scale is 0 follows
// the other, so world units stay square. It gives a layer its default
// orthographic projection and the mapping between normalised coordinates and
// window pixels.
class KGEViewport :
	public USRect,
	public virtual KGELuaObject {
private:

	bool                    mXScaleSet = true;
	bool                    mYScaleSet = true;
	float                   mXScale = 1.0f;
	float                   mYScale = 1.0f;
	USMetaVec2D < float >   mOffset { 0.0f, 0.0f };
	float                   mRotation = 0.0f;
	mutable bool            mReportedNoArea = false;    // told once until it can project again

	//----------------------------------------------------------------//
	static int      _setOffset              ( lua_State* L );
	static int      _setRotation            ( lua_State* L );
	static int      _setScale               ( lua_State* L );
	static int      _setSize                ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEViewport )

	//----------------------------------------------------------------//
	float           GetAspect               () const;
	USMatrix4x4     GetInvProjMtx           () const;
	USMatrix4x4     GetNormToWndMtx         () const;
	const USMetaVec2D < float >& GetOffset  () const { return this->mOffset; }
	USMatrix4x4     GetProjMtx              () const;
	USRect          GetRect                 () const { return *this; }
	float           GetRotation             () const { return this->mRotation; }
	USMetaVec2D < float > GetScale          () const;
	// Pixels per world unit on each axis.
	USMetaVec2D < float > GetUnits          () const;
	USMatrix4x4     GetWndToNormMtx         () const;
	USMatrix4x4     GetWndToWorldMtx        ( const USMatrix4x4& view ) const;
	USMatrix4x4     GetWorldToWndMtx        ( const USMatrix4x4& view ) const;
	// False, with a warning naming the caller, when the rectangle has no area
	// or an axis maps to no pixels: its matrices would not be finite. Told
	// once, not every frame, until the viewport can project again.
	bool            CanProject              ( const char* caller ) const;
	void            SetOffset               ( float x, float y ) { this->mOffset.Init ( x, y ); }
	void            SetRotation             ( float degrees ) { this->mRotation = degrees; }
	void            SetScale                ( float x, float y );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEViewport             ();
};

#endif
