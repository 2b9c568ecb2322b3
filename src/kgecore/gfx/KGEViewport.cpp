/*
 * Builds the matrices that carry points between world space, normalised device space and window
 * pixels for one rectangle. GetUnits turns the scale into pixels per world unit, GetProjMtx and
 * GetInvProjMtx build on it, and the window mappings chain those with a view matrix. Nothing is
 * cached, so a change to the rectangle, scale, offset or rotation shows at the next call. The
 * matrices divide by the sides and scales, so CanProject has to answer true before one is used.
 * The Lua bindings at the end go through the same setters as C++ callers.
 */
#include "kgecore/gfx/KGEViewport.h"
#include "kgecore/core/KGELogMgr.h"

#include <cmath>

namespace {

const float DEGREES_TO_RADIANS = 0.017453292f;

//----------------------------------------------------------------//
USMatrix4x4 Then ( const USMatrix4x4& a, const USMatrix4x4& b ) {
	USMatrix4x4 mtx;
	// A point meets a first and b second, the same order in which Append adds a step to a matrix.
	mtx.Multiply ( a, b );
	return mtx;
}

//----------------------------------------------------------------//
USMatrix4x4 Scale ( float x, float y, float z ) {
	USMatrix4x4 mtx;
	mtx.InitScale ( x, y, z );
	return mtx;
}

//----------------------------------------------------------------//
USMatrix4x4 Translate ( float x, float y, float z ) {
	USMatrix4x4 mtx;
	mtx.InitTranslate ( x, y, z );
	return mtx;
}

//----------------------------------------------------------------//
USMatrix4x4 RotateZ ( float degrees ) {
	USMatrix4x4 mtx;
	mtx.InitRotateZ ( degrees * DEGREES_TO_RADIANS );
	return mtx;
}

} // namespace

//================================================================//
// KGEViewport
//================================================================//

//----------------------------------------------------------------//
bool KGEViewport::CanProject ( const char* caller ) const {

	USMetaVec2D < float > units = this->GetUnits ();
	// The sides are tested before the matrix is built from them. A NaN passes the != tests, since
	// it differs from every number, and is caught by IsFinite at the end.
	bool usable = ( this->mXMax != this->mXMin ) && ( this->mYMax != this->mYMin ) &&
		( units.mX != 0.0f ) && ( units.mY != 0.0f ) && this->GetProjMtx ().IsFinite ();
	if ( !usable && !this->mReportedNoArea ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "%s: the viewport (%g, %g, %g, %g) with scale (%g, %g) has no area to draw in",
			caller, this->mXMin, this->mYMin, this->mXMax, this->mYMax, this->mXScale, this->mYScale );
	}
	// The flag follows the latest answer, so a usable viewport arms the warning again: bad, bad,
	// good, bad logs twice.
	this->mReportedNoArea = !usable;
	return usable;
}

//----------------------------------------------------------------//
float KGEViewport::GetAspect () const {
	// Width over height, so 640 by 480 gives about 1.33. The rectangle needs a height other than
	// zero.
	return fabsf ( this->mXMax - this->mXMin ) / fabsf ( this->mYMax - this->mYMin );
}

//----------------------------------------------------------------//
// Built directly: translation back, the inverse scale, the rotation back.
USMatrix4x4 KGEViewport::GetInvProjMtx () const {

	USMetaVec2D < float > units = this->GetUnits ();
	float w = fabsf ( this->mXMax - this->mXMin );
	float h = fabsf ( this->mYMax - this->mYMin );
	USMatrix4x4 mtx = Translate ( -this->mOffset.mX, -this->mOffset.mY, 0.0f );
	// Each factor is the reciprocal of the one in GetProjMtx, and -1 undoes itself. A change to
	// the projection has to be mirrored here in reverse order, or window points stop mapping back
	// to the world points drawn there.
	mtx.Append ( Scale ( 1.0f / ( 2.0f / w * units.mX ), 1.0f / ( 2.0f / h * units.mY ), -1.0f ));
	mtx.Append ( RotateZ ( this->mRotation ));
	return mtx;
}

//----------------------------------------------------------------//
// Normalised x = -1 lands on xMin, y = +1 on yMin (the top).
USMatrix4x4 KGEViewport::GetNormToWndMtx () const {

	float hw = fabsf ( this->mXMax - this->mXMin ) * 0.5f;
	float hh = fabsf ( this->mYMax - this->mYMin ) * 0.5f;
	// The y factor is negative because normalised y points up and window y down. For a rectangle
	// from (0, 0) to (640, 480), the centre (0, 0) goes to (320, 240) and (1, -1) to (640, 480).
	return Then ( Scale ( hw, -hh, 1.0f ), Translate ( this->mXMin + hw, this->mYMin + hh, 0.0f ));
}

//----------------------------------------------------------------//
// Rotation, then scale to normalised units (z negated), then the offset.
USMatrix4x4 KGEViewport::GetProjMtx () const {

	USMetaVec2D < float > units = this->GetUnits ();
	float w = fabsf ( this->mXMax - this->mXMin );
	float h = fabsf ( this->mYMax - this->mYMin );
	USMatrix4x4 mtx = RotateZ ( -this->mRotation );
	// The range from -1 to 1 is 2 wide, so 2 / w turns pixels into normalised units. For 640 by
	// 480 with scale (320, 0) both units are 2, and world x = 160 and y = 120 each reach 1.
	mtx.Append ( Scale ( 2.0f / w * units.mX, 2.0f / h * units.mY, -1.0f ));
	// Added after the scale, so an offset of 1 moves the picture by half the rectangle whatever
	// the scale is.
	mtx.Append ( Translate ( this->mOffset.mX, this->mOffset.mY, 0.0f ));
	return mtx;
}

//----------------------------------------------------------------//
USMetaVec2D < float > KGEViewport::GetScale () const {

	USMetaVec2D < float > scale;
	// Stays (1, 1) when neither axis is set; a single set value is answered for both axes.
	scale.Init ( 1.0f, 1.0f );
	if ( this->mXScaleSet && this->mYScaleSet ) {
		scale.Init ( this->mXScale, this->mYScale );
	}
	else if ( this->mXScaleSet ) {
		scale.Init ( this->mXScale, this->mXScale );
	}
	else if ( this->mYScaleSet ) {
		scale.Init ( this->mYScale, this->mYScale );
	}
	return scale;
}

//----------------------------------------------------------------//
USMetaVec2D < float > KGEViewport::GetUnits () const {

	float w = fabsf ( this->mXMax - this->mXMin );
	float h = fabsf ( this->mYMax - this->mYMin );
	USMetaVec2D < float > units;
	// With both scales at 0 this stands: one pixel per world unit.
	units.Init ( 1.0f, 1.0f );
	if ( this->mXScaleSet && this->mYScaleSet ) {
		// The axes stretch independently here: 640 by 480 with scale (320, 480) gives (2, 1).
		units.Init ( w / this->mXScale, h / this->mYScale );
	}
	else if ( this->mXScaleSet ) {
		// The width sets both axes: 640 pixels over a scale of 320 gives 2 pixels a unit, so a
		// height of 480 shows 240 units.
		units.Init ( w / this->mXScale, w / this->mXScale );
	}
	else if ( this->mYScaleSet ) {
		units.Init ( h / this->mYScale, h / this->mYScale );
	}
	return units;
}

//----------------------------------------------------------------//
USMatrix4x4 KGEViewport::GetWndToNormMtx () const {

	float hw = fabsf ( this->mXMax - this->mXMin ) * 0.5f;
	float hh = fabsf ( this->mYMax - this->mYMin ) * 0.5f;
	// The inverse of GetNormToWndMtx: the centre moves to the origin first, then the half sides
	// are divided out. In the 640 by 480 rectangle, (640, 480) becomes (320, 240) and then (1,
	// -1).
	return Then ( Translate ( -hw - this->mXMin, -hh - this->mYMin, 0.0f ), Scale ( 1.0f / hw, -1.0f / hh, 1.0f ));
}

//----------------------------------------------------------------//
USMatrix4x4 KGEViewport::GetWndToWorldMtx ( const USMatrix4x4& view ) const {

	USMatrix4x4 inverseView;
	// The steps of GetWorldToWndMtx are undone in reverse order, so the view comes last. The view
	// has to be invertible.
	inverseView.Inverse ( view );
	USMatrix4x4 mtx = this->GetWndToNormMtx ();
	mtx.Append ( this->GetInvProjMtx ());
	mtx.Append ( inverseView );
	return mtx;
}

//----------------------------------------------------------------//
USMatrix4x4 KGEViewport::GetWorldToWndMtx ( const USMatrix4x4& view ) const {

	USMatrix4x4 mtx = view;
	// This is the viewport's own projection, so the result matches the screen for what is drawn
	// with it and the same view.
	mtx.Append ( this->GetProjMtx ());
	mtx.Append ( this->GetNormToWndMtx ());
	return mtx;
}

//----------------------------------------------------------------//
KGEViewport::KGEViewport () {

	// The unit rectangle below gives a new viewport an area, so with the default scale of 1 by 1
	// it can project before a size is set.
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END

	this->Init ( 0.0f, 0.0f, 1.0f, 1.0f );
}

//----------------------------------------------------------------//
void KGEViewport::SetScale ( float x, float y ) {
	// A 0 marks the axis as unset, which keeps GetUnits from dividing by it, so flag and value
	// have to change together. A negative scale counts as set and mirrors the axis.
	this->mXScaleSet = x != 0.0f;
	this->mXScale = x;
	this->mYScaleSet = y != 0.0f;
	this->mYScale = y;
}

//================================================================//
// KGEViewport: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEViewport::RegisterClassTable ( KGELuaState& state ) {
	KGELuaObject::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEViewport::RegisterInterfaceTable ( KGELuaState& state ) {

	KGELuaObject::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "setOffset",      _setOffset },
		{ "setRotation",    _setRotation },
		{ "setScale",       _setScale },
		{ "setSize",        _setSize },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: viewport:setOffset ([ x, y ])
int KGEViewport::_setOffset ( lua_State* L ) {
	// Index 1 is the viewport itself, so the Lua arguments start at 2.
	KGE_LUA_SETUP ( KGEViewport, "UNN" )
	self->SetOffset ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: viewport:setRotation ([ degrees ])
int KGEViewport::_setRotation ( lua_State* L ) {
	// A missing angle counts as 0, so a call without one clears the rotation.
	KGE_LUA_SETUP ( KGEViewport, "U" )
	self->SetRotation ( state.ValueOr < float >( 2, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: viewport:setScale ( xScale, yScale )
// Checked whatever the type-check setting: 0 on one axis follows the other.
int KGEViewport::_setScale ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEViewport, "" )
	if ( !state.CheckArgTypes ( 1, "UNN", true )) return 0;
	self->SetScale ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: viewport:setSize ( width, height ) or viewport:setSize ( left, top, right, bottom )
// Checked whatever the type-check setting.
int KGEViewport::_setSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEViewport, "" )
	if ( !state.CheckArgTypes ( 1, "UNN", true )) return 0;

	// The edge form needs both extra numbers; with three numbers the first two are taken as width
	// and height.
	if ( state.IsOfType ( 4, LUA_TNUMBER ) && state.IsOfType ( 5, LUA_TNUMBER )) {
		// For example, 10, 20, 330, 260 makes a rectangle of 320 by 240 pixels with its top left
		// corner at (10, 20).
		self->Init ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ), state.ValueOr < float >( 5, 0.0f ));
	}
	else {
		self->Init ( 0.0f, 0.0f, state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ));
	}
	return 0;
}
