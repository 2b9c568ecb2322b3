/*
 * Declares a float curve that serves two callers: animations and dependent nodes read its value
 * through the curve base, and timers read its keys through KGETimerKeys. Both views share the same
 * keys and samples, so a change made by a Lua setter shows in both.
 */
#ifndef KGE_ANIM_CURVE_H
#define KGE_ANIM_CURVE_H

#include "kgecore/anim/KGEAnimCurveSampled.h"
#include "kgecore/anim/KGETimerKeys.h"

//================================================================//
// KGEAnimCurve
//================================================================//
// A curve of floats: each key's sample eased towards the next by the key's
// mode and weight. A timer given the curve reports the keys it passes.
class KGEAnimCurve :
	public KGEAnimCurveSampled < float >,
	public KGETimerKeys {
private:

	// The target of operations on ATTR_VALUE. It is private, so the base's lookups can't read it,
	// and changing it leaves the samples alone.
	float                   mValue = 0.0f;

	//----------------------------------------------------------------//
	float           AddCycles               ( const float& value, float cycle ) const override;
	float           BlendSamples            ( const KGEAnimCurveKey& key, const float& from, const float& to, float t ) const override;

	//----------------------------------------------------------------//
	static int      _getValueAtTime         ( lua_State* L );
	static int      _setCurve               ( lua_State* L );
	static int      _setKey                 ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEAnimCurve )

	//----------------------------------------------------------------//
	void            ApplyValueAttrOp        ( KGEAttrValue& attr, u32 op ) override;
	void            Draw                    ( u32 resolution ) override;
	void            GetDelta                ( KGEAttrValue& attr, const KGEAnimKeySpan& span0, const KGEAnimKeySpan& span1 ) const override;

	// the keys a timer reads
	u32             CountKeys               () override { return this->GetKeyCount (); }
	// The base must be named here: a plain FindKey ( time ) would pick this non-const override and
	// call itself forever. A time outside the keys gives -1.
	s32             FindKey                 ( float time ) override { return KGEAnimCurveBase::FindKey ( time ); }
	float           GetKeySample            ( u32 index ) override { return this->GetSample ( index ); }
	float           GetKeyTime              ( u32 index ) override { return this->GetKey ( index ).mTime; }

	using           KGEAnimCurveBase::FindKey;
	// An index past the end gives 0, so a timer can't tell it from a sample of 0.
	float           GetSample               ( u32 index ) const;
	// Last sample minus first, not highest minus lowest: samples 1, 9, 4 give 3.
	float           GetValueRange           () const;

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEAnimCurve            ();
	                ~KGEAnimCurve           () override;
};

#endif
