/*
 * Implements the 3-vector animation curve on top of the key list and span lookup of the base
 * class. A read by time first becomes a span, and the span overload does the real work: it eases
 * between two neighbouring samples and then adds the drift of repeated cycles. The attribute
 * overrides and the Lua getter all go through that overload, so they agree on every value. Samples
 * are indexed like the base class's keys, so a key and its sample have to be written together, as
 * _setKey does.
 */
#include "kgecore/KGEAnimCurveVec.h"
#include "kgecore/KGELogMgr.h"
#include "uslscore/USEase.h"

namespace {

const KGEAttrVec3D sZero = { 0.0f, 0.0f, 0.0f };

} // namespace

//================================================================//
// KGEAnimCurveVec
//================================================================//

//----------------------------------------------------------------//
void KGEAnimCurveVec::ApplyValueAttrOp ( KGEAttrValue& attr, u32 op ) {
	// Works on mValue alone; the samples are neither read nor changed.
	this->mValue = attr.ApplyVector ( this->mValue, op, ATTR_FLAG_READ | ATTR_FLAG_WRITE );
}

//----------------------------------------------------------------//
void KGEAnimCurveVec::GetDelta ( KGEAttrValue& attr, const KGEAnimKeySpan& span0, const KGEAnimKeySpan& span1 ) const {
	// End minus start, so adding the delta to the value at span0 leads to the value at span1.
	attr.SetValue ( this->GetValue ( span1 ) - this->GetValue ( span0 ));
}

//----------------------------------------------------------------//
void KGEAnimCurveVec::GetValue ( KGEAttrValue& attr, const KGEAnimKeySpan& span ) const {
	attr.SetValue ( this->GetValue ( span ));
}

//----------------------------------------------------------------//
KGEAttrVec3D KGEAnimCurveVec::GetValue ( float time ) const {
	KGEAnimKeySpan span;
	this->GetSpan ( span, time );
	return this->GetValue ( span );
}

//----------------------------------------------------------------//
// A span naming no key (a curve without keys) is worth the zero vector.
KGEAttrVec3D KGEAnimCurveVec::GetValue ( const KGEAnimKeySpan& span ) const {

	if ( span.mKeyID < 0 ) return sZero;

	u32 id = ( u32 )span.mKeyID;
	KGEAttrVec3D value = this->mSamples [ id ];
	// At a time of zero the sample is returned as it is and index id + 1 is not read. That matters
	// on the last key: with two keys and id 1, sample 2 does not exist.
	if ( span.mTime > 0.0f ) {
		const KGEAnimCurveKey& key = this->mKeys [ id ];
		const KGEAttrVec3D& next = this->mSamples [ id + 1 ];
		// The mode and weight come from the key at the start of the span, so a key shapes the
		// stretch after it, not the one before.
		value.mX = USEase::InterpolateBlend ( key.mMode, value.mX, next.mX, span.mTime, key.mWeight );
		value.mY = USEase::InterpolateBlend ( key.mMode, value.mY, next.mY, span.mTime, key.mWeight );
		value.mZ = USEase::InterpolateBlend ( key.mMode, value.mZ, next.mZ, span.mTime, key.mWeight );
	}
	// Each cycle shifts the value by the curve's whole range, so a range of ( 10, 0, 0 ) at cycle
	// 2 adds 20 to x.
	if ( span.mCycle != 0.0f ) {
		value.Add ( this->GetValueRange () * span.mCycle );
	}
	return value;
}

//----------------------------------------------------------------//
KGEAttrVec3D KGEAnimCurveVec::GetValueRange () const {
	return this->SampleRange ( this->mSamples, sZero );
}

//----------------------------------------------------------------//
void KGEAnimCurveVec::GetZero ( KGEAttrValue& attr ) const {
	attr.SetValue ( sZero );
}

//----------------------------------------------------------------//
KGEAnimCurveVec::KGEAnimCurveVec () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEAnimCurveBase )
	RTTI_END
}

//----------------------------------------------------------------//
KGEAnimCurveVec::~KGEAnimCurveVec () {
}

//----------------------------------------------------------------//
void KGEAnimCurveVec::ReserveSamples ( u32 total ) {
	ReserveZeroed ( this->mSamples, total, sZero );
}

//----------------------------------------------------------------//
void KGEAnimCurveVec::SetSample ( u32 index, const KGEAttrVec3D& value ) {
	// An index without a reserved slot is dropped silently, so ReserveSamples has to come first.
	if ( index >= this->mSamples.Size ()) return;
	this->mSamples [ index ] = value;
}

//================================================================//
// KGEAnimCurveVec: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEAnimCurveVec::RegisterInterfaceTable ( KGELuaState& state ) {

	// The base methods go in first; a method of the same name below would then replace the base
	// one.
	KGEAnimCurveBase::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getValueAtTime",     _getValueAtTime },
		{ "setKey",             _setKey },
		{ nullptr, nullptr },
	};
	// With a null library name, luaL_register fills the table on top of the Lua stack, up to the
	// null pair.
	luaL_register ( state, nullptr, methods );
}

//----------------------------------------------------------------//
// lua: x, y, z = curve:getValueAtTime ( time )
int KGEAnimCurveVec::_getValueAtTime ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnimCurveVec, "UN" )

	KGEAttrVec3D value = self->GetValue ( state.ValueOr < float >( 2, 0.0f ));
	state.PushFloat ( value.mX );
	state.PushFloat ( value.mY );
	state.PushFloat ( value.mZ );
	return 3;
}

//----------------------------------------------------------------//
// lua: curve:setKey ( index, time, x, y, z, mode, weight )
int KGEAnimCurveVec::_setKey ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnimCurveVec, "UNNNN" )

	u32 keyID;
	// Position 7 is where mode starts, after x, y and z at 4 to 6. The sample is stored only when
	// the key was accepted, and under the ID the call gave back.
	if ( self->SetLuaKey ( state, 7, keyID )) {
		self->SetSample ( keyID, {
			state.ValueOr < float >( 4, 0.0f ),
			state.ValueOr < float >( 5, 0.0f ),
			state.ValueOr < float >( 6, 0.0f ),
		});
	}
	return 0;
}
