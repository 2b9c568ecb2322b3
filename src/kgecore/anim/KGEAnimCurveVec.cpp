/*
 * Answers 3-vectors between keyed samples, easing x, y and z separately but with one fraction,
 * mode and weight. The inherited GetValue finds the samples of a span and calls BlendSamples and
 * AddCycles in that order, so cycles shift a value that is already eased. Differences are taken
 * between two such finished values. The Lua functions at the end read the curve and set its keys.
 */
#include "kgecore/anim/KGEAnimCurveVec.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/math/USEase.h"

//================================================================//
// KGEAnimCurveVec
//================================================================//

//----------------------------------------------------------------//
KGEAttrVec3D KGEAnimCurveVec::AddCycles ( const KGEAttrVec3D& value, float cycle ) const {
	// Cycle 0 needs no offset, so the range is not worked out.
	if ( cycle == 0.0f ) return value;
	KGEAttrVec3D sum = value;
	// One range per cycle makes each repeat start where the last one ended. With x running from 2
	// to 10 the range is 8, so a blended x of 5 in cycle 2 becomes 5 + 2 * 8 = 21.
	sum.Add ( this->GetValueRange () * cycle );
	return sum;
}

//----------------------------------------------------------------//
void KGEAnimCurveVec::ApplyValueAttrOp ( KGEAttrValue& attr, u32 op ) {
	this->mValue = attr.ApplyVector ( this->mValue, op, ATTR_FLAG_READ | ATTR_FLAG_WRITE );
}

//----------------------------------------------------------------//
KGEAttrVec3D KGEAnimCurveVec::BlendSamples ( const KGEAnimCurveKey& key, const KGEAttrVec3D& from, const KGEAttrVec3D& to, float t ) const {
	return {
		USEase::InterpolateBlend ( key.mMode, from.mX, to.mX, t, key.mWeight ),
		USEase::InterpolateBlend ( key.mMode, from.mY, to.mY, t, key.mWeight ),
		USEase::InterpolateBlend ( key.mMode, from.mZ, to.mZ, t, key.mWeight ),
	};
}

//----------------------------------------------------------------//
void KGEAnimCurveVec::GetDelta ( KGEAttrValue& attr, const KGEAnimKeySpan& span0, const KGEAnimKeySpan& span1 ) const {
	// Both values already hold their cycles, so a step across the curve's end stays continuous.
	// With x keyed from 2 to 10, going from 9 in cycle 0 to 3 in cycle 1 gives ( 3 + 8 ) - 9 = 2,
	// not -6.
	attr.SetValue ( this->GetValue ( span1 ) - this->GetValue ( span0 ));
}

//----------------------------------------------------------------//
KGEAttrVec3D KGEAnimCurveVec::GetValueRange () const {
	// Zero while there are fewer than two keys or samples.
	return this->SampleRange ( this->mSamples, this->mZero );
}

//----------------------------------------------------------------//
KGEAnimCurveVec::KGEAnimCurveVec () :
	KGEAnimCurveSampled ({ 0.0f, 0.0f, 0.0f }) {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEAnimCurveBase )
	RTTI_END
}

//----------------------------------------------------------------//
KGEAnimCurveVec::~KGEAnimCurveVec () {
}

//================================================================//
// KGEAnimCurveVec: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEAnimCurveVec::RegisterInterfaceTable ( KGELuaState& state ) {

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
int KGEAnimCurveVec::_getValueAtTime ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnimCurveVec, "UN" )

	return state.PushVec3 ( self->GetValue ( state.ValueOr < float >( 2, 0.0f )));
}

//----------------------------------------------------------------//
// lua: curve:setKey ( index, time, x, y, z, mode, weight )
int KGEAnimCurveVec::_setKey ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnimCurveVec, "UNNNN" )

	u32 keyID;
	// The sample is written only after the key was accepted, under the keyID that SetLuaKey filled
	// in. Position 7 is the mode, behind the vector at 4 to 6.
	if ( self->SetLuaKey ( state, 7, keyID )) {
		self->SetSample ( keyID, {
			state.ValueOr < float >( 4, 0.0f ),
			state.ValueOr < float >( 5, 0.0f ),
			state.ValueOr < float >( 6, 0.0f ),
		});
	}
	return 0;
}
