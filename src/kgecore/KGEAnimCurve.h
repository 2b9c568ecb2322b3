/*
 * Declares a keyed curve of floats with two faces: KGEAnimCurveBase exposes its values through
 * KGEAttrValue, and KGETimerKeys lets a timer look through its keys by index. The samples live
 * here while the key times come from the base, and one key index addresses both. The timer's
 * overrides only forward, so both faces read the same data.
 */
#ifndef KGE_ANIM_CURVE_H
#define KGE_ANIM_CURVE_H

#include "kgecore/KGEAnimCurveBase.h"
#include "kgecore/KGETimerKeys.h"

//================================================================//
// KGEAnimCurve
//================================================================//
// A curve of floats: each key's sample eased towards the next by the key's
// mode and weight. A timer given the curve reports the keys it passes.
class KGEAnimCurve :
	public KGEAnimCurveBase,
	public KGETimerKeys {
private:

	// Indexed like the base's keys: GetKeySample and GetKeyTime take the same index, so the two
	// arrays must stay in step.
	USLeanArray < float >   mSamples;
	float                   mValue = 0.0f;

	//----------------------------------------------------------------//
	static int      _getValueAtTime         ( lua_State* L );
	static int      _setCurve               ( lua_State* L );
	static int      _setKey                 ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEAnimCurve )

	//----------------------------------------------------------------//
	void            ApplyValueAttrOp        ( KGEAttrValue& attr, u32 op ) override;
	void            GetDelta                ( KGEAttrValue& attr, const KGEAnimKeySpan& span0, const KGEAnimKeySpan& span1 ) const override;
	// The result goes out through attr because the quaternion curve overrides the same signature
	// with another value type.
	void            GetValue                ( KGEAttrValue& attr, const KGEAnimKeySpan& span ) const override;
	void            GetZero                 ( KGEAttrValue& attr ) const override;
	void            ReserveSamples          ( u32 total ) override;

	// the keys a timer reads
	u32             CountKeys               () override { return this->GetKeyCount (); }
	// The base is named explicitly because an unqualified call would pick this override again and
	// recurse without end.
	s32             FindKey                 ( float time ) override { return KGEAnimCurveBase::FindKey ( time ); }
	float           GetKeySample            ( u32 index ) override { return this->GetSample ( index ); }
	float           GetKeyTime              ( u32 index ) override { return this->GetKey ( index ).mTime; }

	using           KGEAnimCurveBase::FindKey;
	float           GetSample               ( u32 index ) const;
	float           GetValue                ( float time ) const;
	float           GetValue                ( const KGEAnimKeySpan& span ) const;
	float           GetValueRange           () const;
	void            SetSample               ( u32 index, float value );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEAnimCurve            ();
	                ~KGEAnimCurve           () override;
};

#endif
