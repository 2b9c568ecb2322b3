/*
 * Turns a transform node into a view of the world by building view, billboard and projection
 * matrices from its transform, its clip planes and its field of view. The matrices are computed
 * afresh on each call, so a change made from Lua, a setter or an attribute link shows in the next
 * one. CanProject is the gate to pass before using a projection: it asks the viewport first, then
 * has ProjectionFault try the camera's own fields, and it remembers the last fault to keep the log
 * quiet.
 */
#include "kgecore/scene/KGECamera.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEViewport.h"
#include "kgecore/node/KGEAttrValue.h"
#include "uslscore/math/USFloat.h"

#include <cmath>
#include <limits>

namespace {

// Pi divided by 180, so 180 degrees give about 3.14159 radians.
const float DEGREES_TO_RADIANS = 0.017453292f;

// The field of view is read and written from scripts and links.
const u32 FOV_ACCESS = 0xC0000000;

//----------------------------------------------------------------//
// Argument 2, or the default without one, into the field; a value that is
// not finite, or beyond a float's range, is refused with a log line, since
// no projection could use it.
void SetFiniteField ( KGELuaState& state, float& field, float fallback, const char* function ) {

	// Read as a double so that a number too large for a float is still seen as it was given: 1e39
	// is finite here, though a float ends near 3.4e38.
	double value = state.ValueOr < double >( 2, fallback );
	// A NaN fails this comparison as an infinity does, so both reach the log line and the field
	// keeps its old value.
	if ( std::fabs ( value ) <= std::numeric_limits < float >::max ()) {
		field = ( float )value;
		return;
	}
	// Splits the two refusals for the message: 1e39 is out of range, while infinity and NaN are
	// not finite.
	const char* rule = std::isfinite ( value ) ? "is out of range, the value must fit a float" : "is refused, the value must be a finite number";
	KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "KGECamera:%s: %g %s", function, value, rule );
}

} // namespace

//================================================================//
// KGECamera
//================================================================//

//----------------------------------------------------------------//
bool KGECamera::ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) {

	if ( IsAttrOf < KGECamera >( attrID ) && ( AttrIndex ( attrID ) == ATTR_FOV )) {
		// A value arriving this way does not pass through SetFiniteField; ProjectionFault judges
		// it once a projection is wanted.
		this->mFieldOfView = value.ApplyFloat ( this->mFieldOfView, op, FOV_ACCESS );
		return true;
	}
	return KGETransform::ApplyAttr ( attrID, value, op );
}

//----------------------------------------------------------------//
bool KGECamera::CanProject ( const KGEViewport& viewport, const char* caller ) const {

	// The viewport goes first because ProjectionFault relies on it being able to project. Leaving
	// here keeps mReportedFault as it was.
	if ( !viewport.CanProject ( caller )) return false;
	const char* fault = this->ProjectionFault ( viewport );
	// Compares addresses, not text. ProjectionFault returns string literals, so the same fault
	// comes back as the same pointer, while a change from the near plane to the far plane is
	// logged again.
	if ( fault && ( fault != this->mReportedFault )) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "%s: the camera's %s gives no projection (near plane %g, far plane %g, field of view %g)",
			caller, fault, this->mNearPlane, this->mFarPlane, this->mFieldOfView );
	}
	// Also stores null on success, so a camera that recovers and then fails in the same way is
	// reported anew.
	this->mReportedFault = fault;
	return !fault;
}

//----------------------------------------------------------------//
// The world transform without its translation.
USMatrix4x4 KGECamera::GetBillboardMtx () const {
	USMatrix4x4 mtx;
	mtx.InitAffine ( this->GetLocalToWorldMtx ());
	// Elements 12 to 14 hold the translation; clearing them leaves rotation and scale.
	mtx.m [ 12 ] = 0.0f;
	mtx.m [ 13 ] = 0.0f;
	mtx.m [ 14 ] = 0.0f;
	return mtx;
}

//----------------------------------------------------------------//
float KGECamera::GetFocalLength ( float width ) const {
	// Half the width times the cotangent of half the angle. With 60 degrees and a width of 640
	// that is 1.732 * 320, about 554.
	return USFloat::Cot ( this->mFieldOfView * DEGREES_TO_RADIANS * 0.5f ) * width * 0.5f;
}

//----------------------------------------------------------------//
USMatrix4x4 KGECamera::GetInvProjMtx ( const KGEViewport& viewport ) const {
	USMatrix4x4 inverse;
	inverse.Inverse ( this->GetProjMtx ( viewport ));
	return inverse;
}

//----------------------------------------------------------------//
// The viewport's rotation, then the projection, then the viewport's offset.
// The perspective's field of view spans the viewport's width.
USMatrix4x4 KGECamera::GetProjMtx ( const KGEViewport& viewport ) const {

	USMetaVec2D < float > units = viewport.GetUnits ();
	USRect rect = viewport.GetRect ();
	float n = this->mNearPlane;
	float f = this->mFarPlane;

	USMatrix4x4 projection;
	if ( this->mOrtho ) {
		// Absolute extents keep the scale positive when a viewport edge pair is reversed. A zero
		// extent would divide by zero below, which is why callers go through CanProject.
		float w = fabsf ( rect.mXMax - rect.mXMin );
		float h = fabsf ( rect.mYMax - rect.mYMin );
		// With a width of 640 and a unit of 1 the x scale is 2 / 640 = 0.003125, which puts a
		// point 320 from the centre at 1.
		projection.InitOrtho ( 2.0f / w * units.mX, 2.0f / h * units.mY, n, f );
	}
	else {
		float c = USFloat::Cot ( this->mFieldOfView * DEGREES_TO_RADIANS * 0.5f );
		projection.Ident ();
		projection.m [ 0 ] = c * units.mX;
		projection.m [ 5 ] = viewport.GetAspect () * c * units.mY;
		// Elements 10 and 14 map depth to -1 at the near plane and 1 at the far plane. With n = 1
		// and f = 10000 they are about -1.0002 and -2.0002: at z = -1 the sum is -1 and w is 1,
		// and at z = -10000 both are about 10000.
		projection.m [ 10 ] = ( n + f ) / ( n - f );
		// Makes w the negated z, so dividing by w shrinks distant points. Element 15 has to be
		// cleared for this, since the identity left it at 1.
		projection.m [ 11 ] = -1.0f;
		projection.m [ 14 ] = 2.0f * n * f / ( n - f );
		projection.m [ 15 ] = 0.0f;
	}

	USMatrix4x4 mtx;
	mtx.InitRotateZ ( -viewport.GetRotation () * DEGREES_TO_RADIANS );
	mtx.Append ( projection );
	USMatrix4x4 offset;
	offset.InitTranslate ( viewport.GetOffset ().mX, viewport.GetOffset ().mY, 0.0f );
	// Appended after the projection, the offset shifts the finished picture by the same amount at
	// every depth.
	mtx.Append ( offset );
	return mtx;
}

//----------------------------------------------------------------//
// The field that keeps the projection for the viewport from being finite, or
// null; the viewport itself can project.
const char* KGECamera::ProjectionFault ( const KGEViewport& viewport ) const {

	// The planes are tested before the matrix, since a bad plane would also make the matrix
	// non-finite and be blamed on the field of view. Equal planes make n - f zero, a divisor in
	// the perspective terms.
	if ( !std::isfinite ( this->mNearPlane )) return "near plane";
	if ( !std::isfinite ( this->mFarPlane )) return "far plane";
	if ( this->mNearPlane == this->mFarPlane ) return "near plane equal to its far plane";
	if ( this->GetProjMtx ( viewport ).IsFinite ()) return nullptr;
	return "field of view";
}

//----------------------------------------------------------------//
USMatrix4x4 KGECamera::GetViewMtx () const {
	USMatrix4x4 mtx;
	// Uses the world-to-local transform: a camera standing at x = 10 moves the world by -10.
	mtx.InitAffine ( this->GetWorldToLocalMtx ());
	return mtx;
}

//----------------------------------------------------------------//
KGECamera::KGECamera () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGETransform )
	RTTI_END
}

//================================================================//
// KGECamera: Lua
//================================================================//

//----------------------------------------------------------------//
void KGECamera::RegisterClassTable ( KGELuaState& state ) {
	KGETransform::RegisterClassTable ( state );
	KGE_LUA_ATTR_CONSTANT ( state, KGECamera, ATTR_FOV );
}

//----------------------------------------------------------------//
void KGECamera::RegisterInterfaceTable ( KGELuaState& state ) {

	KGETransform::RegisterInterfaceTable ( state );

	// The null pair ends the list, as luaL_Reg arrays require, so new entries go above it.
	static const luaL_Reg functions [] = {
		{ "getFarPlane",        _getFarPlane },
		{ "getFieldOfView",     _getFieldOfView },
		{ "getFocalLength",     _getFocalLength },
		{ "getNearPlane",       _getNearPlane },
		{ "setFarPlane",        _setFarPlane },
		{ "setFieldOfView",     _setFieldOfView },
		{ "setNearPlane",       _setNearPlane },
		{ "setOrtho",           _setOrtho },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: far = camera:getFarPlane ()
int KGECamera::_getFarPlane ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECamera, "U" )
	state.PushFloat ( self->mFarPlane );
	return 1;
}

//----------------------------------------------------------------//
// lua: degrees = camera:getFieldOfView ()
int KGECamera::_getFieldOfView ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECamera, "U" )
	state.PushFloat ( self->mFieldOfView );
	return 1;
}

//----------------------------------------------------------------//
// lua: length = camera:getFocalLength ([ width ])
int KGECamera::_getFocalLength ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECamera, "UN" )
	state.PushFloat ( self->GetFocalLength ( state.ValueOr < float >( 2, 0.0f )));
	return 1;
}

//----------------------------------------------------------------//
// lua: near = camera:getNearPlane ()
int KGECamera::_getNearPlane ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECamera, "U" )
	state.PushFloat ( self->mNearPlane );
	return 1;
}

//----------------------------------------------------------------//
// lua: camera:setFarPlane ([ far ])
int KGECamera::_setFarPlane ( lua_State* L ) {
	// The fallbacks of the three numeric setters repeat the initial values in the class, so
	// calling one without a value restores its default.
	KGE_LUA_SETUP ( KGECamera, "U" )
	SetFiniteField ( state, self->mFarPlane, 10000.0f, "setFarPlane" );
	return 0;
}

//----------------------------------------------------------------//
// lua: camera:setFieldOfView ([ degrees ])
int KGECamera::_setFieldOfView ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECamera, "U" )
	SetFiniteField ( state, self->mFieldOfView, 60.0f, "setFieldOfView" );
	return 0;
}

//----------------------------------------------------------------//
// lua: camera:setNearPlane ([ near ])
int KGECamera::_setNearPlane ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECamera, "U" )
	SetFiniteField ( state, self->mNearPlane, 1.0f, "setNearPlane" );
	return 0;
}

//----------------------------------------------------------------//
// lua: camera:setOrtho ([ ortho ])
int KGECamera::_setOrtho ( lua_State* L ) {
	// Without an argument this turns the orthographic projection on, although a new camera starts
	// in perspective.
	KGE_LUA_SETUP ( KGECamera, "U" )
	self->mOrtho = state.ValueOr < bool >( 2, true );
	return 0;
}
