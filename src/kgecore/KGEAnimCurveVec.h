/*
 * Declares an animation curve whose samples are 3-vectors, one for each key of the base class.
 * Room is reserved first, SetSample then fills it by index, and the GetValue overloads read it
 * back by time or by span. The overrides pass the same values through KGEAttrValue for callers
 * that hold only the base class.
 */
#ifndef KGE_ANIM_CURVE_VEC_H
#define KGE_ANIM_CURVE_VEC_H

#include "kgecore/KGEAnimCurveBase.h"

//================================================================//
// KGEAnimCurveVec
//================================================================//
// A curve of 3-vectors, each component eased like a float curve's sample.
class KGEAnimCurveVec :
	public KGEAnimCurveBase {
private:

	// Indexed by key ID, in step with the key list of the base class.
	USLeanArray < KGEAttrVec3D >    mSamples;
	// The target of ApplyValueAttrOp; evaluating the curve does not touch it.
	KGEAttrVec3D                    mValue { 0.0f, 0.0f, 0.0f };

	//----------------------------------------------------------------//
	static int      _getValueAtTime         ( lua_State* L );
	static int      _setKey                 ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEAnimCurveVec )

	//----------------------------------------------------------------//
	void            ApplyValueAttrOp        ( KGEAttrValue& attr, u32 op ) override;
	void            GetDelta                ( KGEAttrValue& attr, const KGEAnimKeySpan& span0, const KGEAnimKeySpan& span1 ) const override;
	void            GetValue                ( KGEAttrValue& attr, const KGEAnimKeySpan& span ) const override;
	void            GetZero                 ( KGEAttrValue& attr ) const override;
	void            ReserveSamples          ( u32 total ) override;

	KGEAttrVec3D    GetValue                ( float time ) const;
	KGEAttrVec3D    GetValue                ( const KGEAnimKeySpan& span ) const;
	// What one full cycle adds to the value when the curve repeats.
	KGEAttrVec3D    GetValueRange           () const;
	// Does nothing when index is not below the reserved total.
	void            SetSample               ( u32 index, const KGEAttrVec3D& value );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEAnimCurveVec         ();
	                ~KGEAnimCurveVec        () override;
};

#endif
