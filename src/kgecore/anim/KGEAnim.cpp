#include "kgecore/anim/KGEAnim.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"

//================================================================//
// KGEAnim
//================================================================//

//----------------------------------------------------------------//
// Absolute links take the curve's value at t; relative links wait for a step.
void KGEAnim::Apply ( float t ) {
	this->ApplyLinks ( t, t, false );
}

//----------------------------------------------------------------//
void KGEAnim::ApplyDelta ( float t0, float t1 ) {

	if ( t0 == t1 ) {
		this->Apply ( t0 );
		return;
	}
	this->ApplyLinks ( t0, t1, true );
}

//----------------------------------------------------------------//
// Absolute links take the curve's value at t1; relative links add the change
// from t0 to t1 when asked to. One value record serves the whole pass; each
// curve writes its own type.
void KGEAnim::ApplyLinks ( float t0, float t1, bool addDeltas ) {

	KGEAttrValue value;
	for ( u32 i = 0; i < this->mTotalLinks; ++i ) {

		KGEAnimAttrLink& link = this->mLinks [ i ];
		KGEAnimCurveBase* curve;
		KGENode* target;
		if ( !this->GetLive ( link, curve, target )) continue;

		if ( !link.mRelative ) {
			curve->GetValueAt ( value, t1 );
			target->ApplyAttr ( link.mAttrID, value, ATTR_OP_SET );
		}
		else if ( addDeltas ) {
			curve->GetDeltaBetween ( value, t0, t1 );
			target->ApplyAttr ( link.mAttrID, value, ATTR_OP_ADD );
		}
		target->ScheduleUpdate ();
	}
}

//----------------------------------------------------------------//
void KGEAnim::ClearLinks () {

	for ( u32 i = 0; i < this->mTotalLinks; ++i ) {
		this->mLinks [ i ].mCurve.Set ( *this, nullptr );
	}
	this->mLinks.reset ();
	this->mTotalLinks = 0;
}

//----------------------------------------------------------------//
// A dead target is forgotten here (the weak pointer clears itself).
bool KGEAnim::GetLive ( KGEAnimAttrLink& link, KGEAnimCurveBase*& curve, KGENode*& target ) {
	target = link.mTarget.Get ();
	curve = link.mCurve.Get ();
	return curve && target;
}

//----------------------------------------------------------------//
KGEAnim::KGEAnim () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGETimer )
	RTTI_END
}

//----------------------------------------------------------------//
KGEAnim::~KGEAnim () {
	this->ClearLinks ();
}

//----------------------------------------------------------------//
// The timer's time keeps growing in the continuing modes, so APPEND curves
// go on accumulating.
void KGEAnim::OnUpdate ( float step ) {

	float t0 = this->GetTime ();
	this->DoStep ( step );
	this->ApplyDelta ( t0, this->GetTime ());
}

//----------------------------------------------------------------//
void KGEAnim::ReserveLinks ( u32 total ) {

	this->ClearLinks ();
	if ( total ) {
		this->mLinks.reset ( new KGEAnimAttrLink [ total ]);
		this->mTotalLinks = total;
	}
}

//----------------------------------------------------------------//
// Ignored for an index beyond the links, without a target, or for an
// attribute the target doesn't have. The span's end follows the longest curve.
void KGEAnim::SetLink ( u32 index, KGEAnimCurveBase* curve, KGENode* target, u32 attrID, bool relative ) {

	if (( index >= this->mTotalLinks ) || !target || !target->CheckAttrExists ( attrID )) return;

	KGEAnimAttrLink& link = this->mLinks [ index ];
	link.mCurve.Set ( *this, curve );
	link.mTarget.Set ( target );
	link.mAttrID = attrID;
	link.mRelative = relative;

	float length = curve ? curve->GetLength () : 0.0f;
	if ( length > this->mLength ) {
		this->mLength = length;
	}
	this->SetSpanRange ( this->GetStartTime (), this->mLength );
}

//================================================================//
// KGEAnim: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEAnim::RegisterInterfaceTable ( KGELuaState& state ) {

	KGETimer::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "apply",              _apply },
		{ "getLength",          _getLength },
		{ "reserveLinks",       _reserveLinks },
		{ "setLink",            _setLink },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: anim:apply ( [ t0 [, t1 ]])
// With one time, absolute links take their values at it.
int KGEAnim::_apply ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnim, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return 0;

	float t0 = state.ValueOr < float >( 2, 0.0f );
	float t1 = state.ValueOr < float >( 3, t0 );
	self->ApplyDelta ( t0, t1 );
	return 0;
}

//----------------------------------------------------------------//
// lua: length = anim:getLength ()
int KGEAnim::_getLength ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnim, "U" )
	state.PushFloat ( self->GetAnimLength ());
	return 1;
}

//----------------------------------------------------------------//
// lua: anim:reserveLinks ( count )
int KGEAnim::_reserveLinks ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnim, "UN" )

	u32 count = 0;
	if ( KGELogMessages::ReadCount ( state, 2, MAX_LINKS, count )) {
		self->ReserveLinks ( count );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: anim:setLink ( index, curve, target, [ attrID, relative ])
// A curve argument that is no curve leaves the link without a curve.
int KGEAnim::_setLink ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnim, "UNUU" )
	if ( !KGENumberArgs::AreFinite ( state, 5, 5 )) return 0;

	KGENode* target = state.GetObjectArg < KGENode >( 4, true );
	if ( !target ) return 0;

	KGEAnimCurveBase* curve = state.GetObjectArg < KGEAnimCurveBase >( 3, false );
	self->SetLink ( state.ValueOr < u32 >( 2, 1 ) - 1, curve, target, state.ValueOr < u32 >( 5, 0 ), state.ValueOr < bool >( 6, false ));
	return 0;
}
