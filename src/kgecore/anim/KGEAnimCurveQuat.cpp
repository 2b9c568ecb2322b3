/*
 * Makes quaternion samples from Euler angles and answers rotations between them. A lookup enters
 * through the inherited GetValue, which takes the sample of the span's key, calls BlendSamples if
 * the span lies past that key, and passes the result to AddCycles. From Lua, a key is stored
 * before its sample, and both use the same index. The node's own value is kept apart in mValue,
 * which these lookups neither read nor write.
 */
#include "kgecore/anim/KGEAnimCurveQuat.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/math/USEase.h"

//================================================================//
// KGEAnimCurveQuat
//================================================================//

//----------------------------------------------------------------//
// Cycles add whole ranges without normalizing.
USQuaternion KGEAnimCurveQuat::AddCycles ( const USQuaternion& value, float cycle ) const {
	// A span within the first curve length carries cycle 0 and keeps its blended value exactly,
	// without working out the range.
	if ( cycle == 0.0f ) return value;
	// A copy of the range, since Scale changes it in place. With fewer than two keys the range is
	// the zero quaternion, so cycles add nothing.
	USQuaternion range = this->GetValueRange ();
	range.Scale ( cycle );
	USQuaternion sum = value;
	sum.Add ( range );
	return sum;
}

//----------------------------------------------------------------//
void KGEAnimCurveQuat::ApplyValueAttrOp ( KGEAttrValue& attr, u32 op ) {
	this->mValue = attr.ApplyQuaternion ( this->mValue, op, ATTR_FLAG_READ | ATTR_FLAG_WRITE );
}

//----------------------------------------------------------------//
USQuaternion KGEAnimCurveQuat::BlendSamples ( const KGEAnimCurveKey& key, const USQuaternion& from, const USQuaternion& to, float t ) const {
	USQuaternion value = from;
	// The ease bends the fraction first, and the slerp then runs along the bent one. Mode and
	// weight come from the earlier key, so a key shapes the stretch that leaves it, not the one
	// that reaches it.
	value.Slerp ( from, to, USEase::CurveBlend ( key.mMode, t, key.mWeight ));
	return value;
}

//----------------------------------------------------------------//
// Component-wise, like the value range.
void KGEAnimCurveQuat::GetDelta ( KGEAttrValue& attr, const KGEAnimKeySpan& span0, const KGEAnimKeySpan& span1 ) const {
	// Later value minus earlier: this is the difference of four numbers, not the rotation that
	// leads from one to the other.
	USQuaternion delta = this->GetValue ( span1 );
	delta.Sub ( this->GetValue ( span0 ));
	attr.SetValue ( delta );
}

//----------------------------------------------------------------//
USQuaternion KGEAnimCurveQuat::GetValueRange () const {
	return this->SampleRange ( this->mSamples, this->mZero );
}

//----------------------------------------------------------------//
// The zero quaternion is what a curve without keys is worth.
KGEAnimCurveQuat::KGEAnimCurveQuat () :
	KGEAnimCurveSampled ({ 0.0f, 0.0f, 0.0f, 0.0f }) {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEAnimCurveBase )
	RTTI_END
}

//----------------------------------------------------------------//
KGEAnimCurveQuat::~KGEAnimCurveQuat () {
}

//----------------------------------------------------------------//
void KGEAnimCurveQuat::SetSample ( u32 index, float x, float y, float z ) {
	// An index without a sample is ignored, so samples have to be reserved before they are set.
	if ( index >= this->mSamples.Size ()) return;
	this->mSamples [ index ].FromEuler ( x, y, z );
}

//================================================================//
// KGEAnimCurveQuat: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEAnimCurveQuat::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEAnimCurveBase::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getValueAtTime",     _getValueAtTime },
		{ "setKey",             _setKey },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: x, y, z = curve:getValueAtTime ( time )
// The Euler angles of the value, in degrees.
int KGEAnimCurveQuat::_getValueAtTime ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnimCurveQuat, "UN" )

	float x, y, z;
	self->GetValue ( state.ValueOr < float >( 2, 0.0f )).ToEuler ( x, y, z );
	state.PushFloat ( x );
	state.PushFloat ( y );
	state.PushFloat ( z );
	return 3;
}

//----------------------------------------------------------------//
// lua: curve:setKey ( index, time, x, y, z, mode, weight )
int KGEAnimCurveQuat::_setKey ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnimCurveQuat, "UNNNN" )

	u32 keyID;
	// Position 7 is the mode, after the angles at 4 to 6. SetLuaKey fills keyID, which is read
	// only once it has answered true; a refused key leaves its sample alone.
	if ( self->SetLuaKey ( state, 7, keyID )) {
		self->SetSample ( keyID, state.ValueOr < float >( 4, 0.0f ), state.ValueOr < float >( 5, 0.0f ), state.ValueOr < float >( 6, 0.0f ));
	}
	return 0;
}
