/*
 * Evaluates, draws and fills a curve of single floats. Times, ease modes and weights sit in mKeys
 * and the values in mSamples, paired by index, so the Lua setters write both halves of a key. The
 * base class turns a time into a key span with a fraction and a cycle count; BlendSamples and
 * AddCycles hold the float arithmetic for these. Room for the keys must be reserved before they
 * are set, because SetKey ignores an index beyond the array.
 */
#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEGLFuncs.h"
#include "uslscore/math/USEase.h"

//================================================================//
// KGEAnimCurve
//================================================================//

//----------------------------------------------------------------//
float KGEAnimCurve::AddCycles ( const float& value, float cycle ) const {
	// Under APPEND the cycle is the floored count of key ranges passed, so the next pass carries
	// on from the last sample. With keys at 0 and 2 holding 1 and 5, time 5 gives cycle 2 and
	// looks up time 1, and this adds 2 * 4 = 8. Before the first key the cycle is negative and the
	// sign flips.
	return value + ( cycle * this->GetValueRange ());
}

//----------------------------------------------------------------//
void KGEAnimCurve::ApplyValueAttrOp ( KGEAttrValue& attr, u32 op ) {
	// OnDepNodeUpdate also comes through here, with ATTR_OP_SET, to store the curve's value at
	// mTime.
	this->mValue = attr.ApplyFloat ( this->mValue, op, ATTR_FLAG_READ | ATTR_FLAG_WRITE );
}

//----------------------------------------------------------------//
float KGEAnimCurve::BlendSamples ( const KGEAnimCurveKey& key, const float& from, const float& to, float t ) const {
	// t is the fraction of the span already covered: between keys at 2 and 4, time 2.5 gives 0.25.
	return USEase::InterpolateBlend ( key.mMode, from, to, t, key.mWeight );
}

//----------------------------------------------------------------//
// One line strip of (time, value) from the first key's time to the last's,
// as times since the first key: resolution steps and the end. A curve
// without keys, or a resolution of 0, draws nothing.
void KGEAnimCurve::Draw ( u32 resolution ) {

	if ( !this->GetKeyCount () || !resolution ) return;
	// Tested before the vector is sized, so the limit also bounds the allocation.
	if ( resolution > KGEDraw::MAX_STEPS ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEAnimCurve: drawing at resolution %u was refused (at most %u)", resolution, KGEDraw::MAX_STEPS );
		return;
	}
	float length = this->GetLength ();
	float step = length / ( float )resolution;
	std::vector < KGEDraw::Vec3 > points ( resolution + 1 );
	for ( u32 i = 0; i < resolution; ++i ) {
		float time = step * ( float )i;
		points [ i ] = KGEDraw::Vec3 { time, this->GetValue ( time ), 0.0f };
	}
	// The end uses length itself because step * resolution can round away from it. Length 2 at
	// resolution 4 gives 0, 0.5, 1 and 1.5 in the loop and 2 here.
	points [ resolution ] = KGEDraw::Vec3 { length, this->GetValue ( length ), 0.0f };
	KGEDraw::DrawPrimitive ( points.data (), resolution + 1, GL_LINE_STRIP );
}

//----------------------------------------------------------------//
void KGEAnimCurve::GetDelta ( KGEAttrValue& attr, const KGEAnimKeySpan& span0, const KGEAnimKeySpan& span1 ) const {
	attr.SetValue ( this->GetValue ( span1 ) - this->GetValue ( span0 ));
}

//----------------------------------------------------------------//
float KGEAnimCurve::GetSample ( u32 index ) const {
	return ( index < this->mSamples.Size ()) ? this->mSamples [ index ] : 0.0f;
}

//----------------------------------------------------------------//
float KGEAnimCurve::GetValueRange () const {
	u32 total = this->mSamples.Size ();
	// One sample or none spans no change, and for an empty array total - 1 would wrap around.
	if (( this->mKeys.Size () < 2 ) || ( total < 2 )) return 0.0f;
	return this->mSamples [ total - 1 ] - this->mSamples [ 0 ];
}

//----------------------------------------------------------------//
KGEAnimCurve::KGEAnimCurve () :
	KGEAnimCurveSampled ( 0.0f ) {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEAnimCurveBase )
		RTTI_EXTEND ( KGETimerKeys )
	RTTI_END
}

//----------------------------------------------------------------//
KGEAnimCurve::~KGEAnimCurve () {
}

//================================================================//
// KGEAnimCurve: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEAnimCurve::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEAnimCurveBase::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getValueAtTime",     _getValueAtTime },
		{ "setCurve",           _setCurve },
		{ "setKey",             _setKey },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: value = curve:getValueAtTime ( time )
int KGEAnimCurve::_getValueAtTime ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnimCurve, "UN" )
	state.PushFloat ( self->GetValue ( state.ValueOr < float >( 2, 0.0f )));
	return 1;
}

//----------------------------------------------------------------//
// lua: curve:setCurve ( mode, { { time, value }, ... })
// Reserves a key per entry. An entry that is not a table of two numbers is
// skipped with a log line and leaves its key unset.
int KGEAnimCurve::_setCurve ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnimCurve, "UNT" )

	u32 mode = state.ValueOr < u32 >( 2, USEase::SMOOTH );
	u16 total = ( u16 )lua_objlen ( state, 3 );
	self->ReserveKeys ( total );

	// Entries are stored in table order without sorting, so their times must ascend: FindKey
	// bisects the keys.
	for ( u16 i = 0; i < total; ++i ) {
		KGELuaStateGuard entry ( state );
		lua_rawgeti ( state, 3, i + 1 );
		// The length must be exactly 2, so { 1, 2, 3 } is skipped as well.
		bool isPair = state.IsOfType ( -1, LUA_TTABLE ) && ( lua_objlen ( state, -1 ) == 2 ) &&
			state.IsFieldOfTypeAt ( -1, 1, LUA_TNUMBER ) && state.IsFieldOfTypeAt ( -1, 2, LUA_TNUMBER );
		if ( !isPair ) {
			KGELogMgr::LogForState ( state, KGELogMgr::LOG_WARNING, "KGEAnimCurve:setCurve: entry %d is not { time, value }; skipped", i + 1 );
			continue;
		}
		lua_rawgeti ( state, -1, 1 );
		// The first push moved the entry table from -1 to -2; after this one the time is at -2 and
		// the value at -1.
		lua_rawgeti ( state, -2, 2 );
		self->SetKey ( i, state.ValueOr < float >( -2, 0.0f ), mode, 1.0f );
		self->SetSample ( i, state.ValueOr < float >( -1, 0.0f ));
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: curve:setKey ( index, time, value, mode, weight )
int KGEAnimCurve::_setKey ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAnimCurve, "UNN" )

	u32 keyID;
	// The value is argument 4, so the mode is read from 5 and the weight from 6. keyID comes back
	// zero-based, and a refused index must not reach SetSample.
	if ( self->SetLuaKey ( state, 5, keyID )) {
		self->SetSample ( keyID, state.ValueOr < float >( 4, 0.0f ));
	}
	return 0;
}
