/*
 * Implements a curve whose samples are quaternions, set from Euler angles and read back as Euler
 * angles in Lua. A time is first turned into a span by GetSpan; the span overload of GetValue then
 * does the work, blending two neighbouring samples and adding whole cycles. The attribute getters
 * and getValueAtTime all end in that overload, so a change there reaches each of them.
 * ReserveSamples has to make room before SetSample can store anything.
 */
#include "kgecore/KGEAnimCurveQuat.h"
#include "kgecore/KGELogMgr.h"
#include "uslscore/USEase.h"

namespace {

// All four components are zero, so this is the neutral value for Add and Sub, not the identity
// rotation, whose w is 1.
const USQuaternion sZero = { 0.0f, 0.0f, 0.0f, 0.0f };

} // namespace

//================================================================//
// KGEAnimCurveQuat
//================================================================//

//----------------------------------------------------------------//
void KGEAnimCurveQuat::ApplyValueAttrOp ( KGEAttrValue& attr, u32 op ) {
	this->mValue = attr.ApplyQuaternion ( this->mValue, op, ATTR_FLAG_READ | ATTR_FLAG_WRITE );
}

//----------------------------------------------------------------//
// Component-wise, like the value range.
void KGEAnimCurveQuat::GetDelta ( KGEAttrValue& attr, const KGEAnimKeySpan& span0, const KGEAnimKeySpan& span1 ) const {
	// The order gives the sign: span1 minus span0, so a component going from 0.25 to 0.75 yields
	// 0.5. The difference is generally not of unit length.
	USQuaternion delta = this->GetValue ( span1 );
	delta.Sub ( this->GetValue ( span0 ));
	attr.SetValue ( delta );
}

//----------------------------------------------------------------//
void KGEAnimCurveQuat::GetValue ( KGEAttrValue& attr, const KGEAnimKeySpan& span ) const {
	attr.SetValue ( this->GetValue ( span ));
}

//----------------------------------------------------------------//
USQuaternion KGEAnimCurveQuat::GetValue ( float time ) const {
	KGEAnimKeySpan span;
	this->GetSpan ( span, time );
	return this->GetValue ( span );
}

//----------------------------------------------------------------//
// A span naming no key (a curve without keys) is worth the zero quaternion.
// Cycles add whole ranges without normalizing.
USQuaternion KGEAnimCurveQuat::GetValue ( const KGEAnimKeySpan& span ) const {

	// Tested before the cast below, which would turn -1 into a huge index.
	if ( span.mKeyID < 0 ) return sZero;

	u32 id = ( u32 )span.mKeyID;
	USQuaternion value = this->mSamples [ id ];
	// At exactly a key's time the sample is used as it is, and id + 1 is not read. That matters at
	// the last key, which has no next sample; a span with a positive mTime must name a key that
	// has one.
	if ( span.mTime > 0.0f ) {
		const KGEAnimCurveKey& key = this->mKeys [ id ];
		value.Slerp ( this->mSamples [ id ], this->mSamples [ id + 1 ], USEase::CurveBlend ( key.mMode, span.mTime, key.mWeight ));
	}
	// With a range of 0.1 in one component and mCycle 2, that component gains 0.2 on top of the
	// blended value.
	if ( span.mCycle != 0.0f ) {
		USQuaternion range = this->GetValueRange ();
		range.Scale ( span.mCycle );
		value.Add ( range );
	}
	return value;
}

//----------------------------------------------------------------//
USQuaternion KGEAnimCurveQuat::GetValueRange () const {
	return this->SampleRange ( this->mSamples, sZero );
}

//----------------------------------------------------------------//
void KGEAnimCurveQuat::GetZero ( KGEAttrValue& attr ) const {
	attr.SetValue ( sZero );
}

//----------------------------------------------------------------//
KGEAnimCurveQuat::KGEAnimCurveQuat () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEAnimCurveBase )
	RTTI_END
}

//----------------------------------------------------------------//
KGEAnimCurveQuat::~KGEAnimCurveQuat () {
}

//----------------------------------------------------------------//
void KGEAnimCurveQuat::ReserveSamples ( u32 total ) {
	ReserveZeroed ( this->mSamples, total, sZero );
}

//----------------------------------------------------------------//
void KGEAnimCurveQuat::SetSample ( u32 index, float x, float y, float z ) {
	// An index beyond the reserved samples is ignored, so nothing grows here.
	if ( index >= this->mSamples.Size ()) return;
	// Only the quaternion is kept, so reading the key back may give different angles for the same
	// rotation.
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
	// With a null name luaL_register adds to the table on top of the stack, so the base's call
	// must leave that table there.
	luaL_register ( state, nullptr, methods );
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
	// Counting self as 1, the stack holds index 2, time 3, x to z at 4 to 6, and mode at 7, the
	// slot passed here. keyID has no initial value, so it is used only on success.
	if ( self->SetLuaKey ( state, 7, keyID )) {
		self->SetSample ( keyID, state.ValueOr < float >( 4, 0.0f ), state.ValueOr < float >( 5, 0.0f ), state.ValueOr < float >( 6, 0.0f ));
	}
	return 0;
}
