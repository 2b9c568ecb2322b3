/*
 * Declares the vector curve, which adds to its template parent the easing, cycle offset and
 * difference of 3-vectors. Lookups and the storing of samples are inherited, so a change to the
 * parent's span handling reaches this curve too.
 */
#ifndef KGE_ANIM_CURVE_VEC_H
#define KGE_ANIM_CURVE_VEC_H

#include "kgecore/anim/KGEAnimCurveSampled.h"

//================================================================//
// KGEAnimCurveVec
//================================================================//
// A curve of 3-vectors, each component eased like a float curve's sample.
class KGEAnimCurveVec :
	public KGEAnimCurveSampled < KGEAttrVec3D > {
private:

	// The node's value attribute, kept apart from the samples: setting a key does not change it,
	// and ApplyValueAttrOp is its only writer.
	KGEAttrVec3D                    mValue { 0.0f, 0.0f, 0.0f };

	//----------------------------------------------------------------//
	KGEAttrVec3D    AddCycles               ( const KGEAttrVec3D& value, float cycle ) const override;
	// The key is the one that owns the from sample.
	KGEAttrVec3D    BlendSamples            ( const KGEAnimCurveKey& key, const KGEAttrVec3D& from, const KGEAttrVec3D& to, float t ) const override;

	//----------------------------------------------------------------//
	static int      _getValueAtTime         ( lua_State* L );
	static int      _setKey                 ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEAnimCurveVec )

	//----------------------------------------------------------------//
	void            ApplyValueAttrOp        ( KGEAttrValue& attr, u32 op ) override;
	void            GetDelta                ( KGEAttrValue& attr, const KGEAnimKeySpan& span0, const KGEAnimKeySpan& span1 ) const override;

	// What one whole cycle adds to a value under APPEND.
	KGEAttrVec3D    GetValueRange           () const;

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEAnimCurveVec         ();
	                ~KGEAnimCurveVec        () override;
};

#endif
