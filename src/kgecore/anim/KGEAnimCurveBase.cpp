#include "kgecore/anim/KGEAnimCurveBase.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/math/USEase.h"

#include <cmath>

//================================================================//
// KGEAnimCurveBase
//================================================================//

//----------------------------------------------------------------//
bool KGEAnimCurveBase::ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) {

	if ( !IsAttrOf < KGEAnimCurveBase >( attrID )) return false;

	switch ( AttrIndex ( attrID )) {
		case ATTR_TIME:
			this->mTime = value.ApplyFloat ( this->mTime, op, ATTR_FLAG_READ | ATTR_FLAG_WRITE );
			return true;
		case ATTR_VALUE:
			this->ApplyValueAttrOp ( value, op );
			return true;
	}
	return false;
}

//----------------------------------------------------------------//
void KGEAnimCurveBase::Draw ( u32 resolution ) {
}

//----------------------------------------------------------------//
// The key that starts the span holding the time, by bisection; a time equal
// to the last key's lands on the key before it, with the whole span behind.
s32 KGEAnimCurveBase::FindKey ( float time ) const {

	u32 total = this->mKeys.Size ();
	if ( !total ) return -1;

	// Written so that a NaN time fails the range test: in the bisection it
	// would compare neither above, below nor equal and never move.
	bool inRange = ( time >= this->mKeys [ 0 ].mTime ) && ( time <= this->mKeys [ total - 1 ].mTime );
	if ( !inRange ) return -1;

	u32 lo = 0;
	u32 hi = total - 1;
	while ( hi > lo ) {
		u32 mid = lo + (( hi - lo ) / 2 );
		float key = this->mKeys [ mid ].mTime;
		if ( time > key ) {
			if ( mid == lo ) break;
			lo = mid;
		}
		else if ( time < key ) {
			if ( mid == hi ) break;
			hi = mid;
		}
		else {
			return ( s32 )mid;
		}
	}
	return ( this->mKeys [ lo ].mTime > time ) ? ( s32 )lo - 1 : ( s32 )lo;
}

//----------------------------------------------------------------//
void KGEAnimCurveBase::GetDeltaBetween ( KGEAttrValue& attr, float t0, float t1 ) const {

	if (( t0 == t1 ) || ( this->mKeys.Size () < 2 )) {
		this->GetZero ( attr );
		return;
	}
	KGEAnimKeySpan span0;
	KGEAnimKeySpan span1;
	this->GetSpan ( span0, t0 );
	this->GetSpan ( span1, t1 );
	this->GetDelta ( attr, span0, span1 );
}

//----------------------------------------------------------------//
float KGEAnimCurveBase::GetLength () const {
	u32 total = this->mKeys.Size ();
	if ( !total ) return 0.0f;
	return this->mKeys [ total - 1 ].mTime - this->mKeys [ 0 ].mTime;
}

//----------------------------------------------------------------//
// Without keys the span names no key (index -1); the curves answer zero.
void KGEAnimCurveBase::GetSpan ( KGEAnimKeySpan& span, float time ) const {

	span = KGEAnimKeySpan ();
	u32 total = this->mKeys.Size ();
	if ( !total ) return;

	float wrapped = this->WrapTime ( time, span.mCycle );
	s32 keyID = this->FindKey ( wrapped );
	if ( keyID < 0 ) {
		span.mKeyID = ( s32 )total - 1;
		return;
	}
	span.mKeyID = keyID;

	u32 next = ( u32 )keyID + 1;
	if ( next >= total ) return;

	const KGEAnimCurveKey& key = this->mKeys [ keyID ];
	float width = this->mKeys [ next ].mTime - key.mTime;
	if ( key.mMode == USEase::FLAT ) {
		// A flat key holds only until the next: on the last key's own time
		// (where a clamped time lands) the last key's value stands.
		if ( wrapped >= this->mKeys [ next ].mTime ) {
			span.mKeyID = ( s32 )next;
		}
		return;
	}
	if (( wrapped == key.mTime ) || !( width > 0.0f )) return;

	span.mTime = ( wrapped - key.mTime ) / width;
}

//----------------------------------------------------------------//
void KGEAnimCurveBase::GetValueAt ( KGEAttrValue& attr, float time ) const {
	KGEAnimKeySpan span;
	this->GetSpan ( span, time );
	this->GetValue ( attr, span );
}

//----------------------------------------------------------------//
KGEAnimCurveBase::KGEAnimCurveBase () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGENode )
	RTTI_END
}

//----------------------------------------------------------------//
KGEAnimCurveBase::~KGEAnimCurveBase () {
}

//----------------------------------------------------------------//
void KGEAnimCurveBase::OnDepNodeUpdate () {
	KGEAttrValue value;
	this->GetValueAt ( value, this->mTime );
	this->ApplyValueAttrOp ( value, ATTR_OP_SET );
}

//----------------------------------------------------------------//
// Keys and samples start as zeros: nothing reads them before they are set,
// but an unset key must not hold garbage.
void KGEAnimCurveBase::ReserveKeys ( u32 total ) {
	static const KGEAnimCurveKey zero = { 0.0f, 0, 0.0f };
	ReserveZeroed ( this->mKeys, total, zero );
	this->ReserveSamples ( total );
}

//----------------------------------------------------------------//
// The key of a Lua setKey call: index (1-based) and time are arguments 2 and
// 3, the ease mode and weight follow the sample at the given position. An
// index outside the keys is reported and sets nothing.
bool KGEAnimCurveBase::SetLuaKey ( KGELuaState& state, int modeIndex, u32& keyID ) {

	keyID = state.ValueOr < u32 >( 2, 1 ) - 1;
	if ( !KGELogMessages::CheckIndexPlusOne ( keyID, this->mKeys.Size (), state )) return false;

	float time = state.ValueOr < float >( 3, 0.0f );
	u32 mode = state.ValueOr < u32 >( modeIndex, USEase::SMOOTH );
	float weight = state.ValueOr < float >( modeIndex + 1, 1.0f );
	this->SetKey ( keyID, time, mode, weight );
	return true;
}

//----------------------------------------------------------------//
void KGEAnimCurveBase::SetKey ( u32 index, float time, u32 mode, float weight ) {
	if ( index >= this->mKeys.Size ()) return;
	this->mKeys [ index ] = { time, mode, weight };
}

//----------------------------------------------------------------//
// Maps a time into the key range by the wrap mode. A result within the snap
// distance of the input is the input itself, so a time inside the range
// comes back exactly.
float KGEAnimCurveBase::WrapTime ( float time, float& cycle ) const {

	cycle = 0.0f;
	// A NaN time stays NaN without a cycle, so every mode answers as for a
	// time outside the keys.
	if ( !this->mKeys.Size () || std::isnan ( time )) return time;

	float first = this->mKeys [ 0 ].mTime;
	float length = this->GetLength ();
	if ( length == 0.0f ) return first;

	float t = ( time - first ) / length;
	float u = 0.0f;

	switch ( this->mWrapMode ) {
		case CLAMP:
			u = ( t < 0.0f ) ? 0.0f : (( t > 1.0f ) ? 1.0f : t );
			break;
		case WRAP:
			u = t - floorf ( t );
			break;
		case MIRROR: {
			// The parity is taken in floating point: a huge or infinite t has no
			// integer form.
			float n = floorf ( t );
			bool odd = fmodf ( n, 2.0f ) != 0.0f;
			u = odd ? 1.0f - ( t - n ) : t - n;
			break;
		}
		case APPEND:
			u = t - floorf ( t );
			cycle = floorf ( t );
			break;
	}

	float result = first + ( u * length );
	if ((( result - TIME_SNAP ) < time ) && ( time < ( result + TIME_SNAP ))) return time;
	return result;
}

//================================================================//
// KGEAnimCurveBase: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEAnimCurveBase::RegisterClassTable ( KGELuaState& state ) {

	KGE_LUA_ATTR_CONSTANT ( state, KGEAnimCurveBase, ATTR_TIME );
	KGE_LUA_ATTR_CONSTANT ( state, KGEAnimCurveBase, ATTR_VALUE );

	KGE_LUA_CONSTANT ( state, CLAMP );
	KGE_LUA_CONSTANT ( state, WRAP );
	KGE_LUA_CONSTANT ( state, MIRROR );
	KGE_LUA_CONSTANT ( state, APPEND );
}

//----------------------------------------------------------------//
void KGEAnimCurveBase::RegisterInterfaceTable ( KGELuaState& state ) {

	KGENode::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getLength",          _getLength },
		{ "reserveKeys",        _reserveKeys },
		{ "setWrapMode",        _setWrapMode },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: length = curve:getLength ()
int KGEAnimCurveBase::_getLength ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnimCurveBase, "U" )
	state.PushFloat ( self->GetLength ());
	return 1;
}

//----------------------------------------------------------------//
// lua: curve:reserveKeys ( count )
int KGEAnimCurveBase::_reserveKeys ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnimCurveBase, "UN" )

	u32 count = 0;
	if ( KGELogMessages::ReadCount ( state, 2, MAX_KEYS, count )) {
		self->ReserveKeys ( count );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: curve:setWrapMode ( mode )
// Unknown modes are kept; the lookup maps every time to the first key.
int KGEAnimCurveBase::_setWrapMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnimCurveBase, "U" )
	self->SetWrapMode ( state.ValueOr < u32 >( 2, CLAMP ));
	return 0;
}
