/*
 * Declares the rotation curve: the template parent keeps the samples and walks the spans, and this
 * class supplies the quaternion blending, cycles and differences. Its SetSample takes angles and
 * hides the parent's version, which takes a finished quaternion.
 */
#ifndef KGE_ANIM_CURVE_QUAT_H
#define KGE_ANIM_CURVE_QUAT_H

#include "kgecore/anim/KGEAnimCurveSampled.h"

//================================================================//
// KGEAnimCurveQuat
//================================================================//
// A curve of rotations, kept as quaternions made from Euler angles and
// blended by spherical interpolation along the eased fraction.
class KGEAnimCurveQuat :
	public KGEAnimCurveSampled < USQuaternion > {
private:

	// The node's value attribute, changed only by ApplyValueAttrOp. It starts at 1, 0, 0, 0,
	// unlike the all-zero mZero that a curve without keys answers.
	USQuaternion                    mValue { 1.0f, 0.0f, 0.0f, 0.0f };

	//----------------------------------------------------------------//
	USQuaternion    AddCycles               ( const USQuaternion& value, float cycle ) const override;
	// Reached through the parent's GetValue, which has already made sure that the span lies past
	// its key.
	USQuaternion    BlendSamples            ( const KGEAnimCurveKey& key, const USQuaternion& from, const USQuaternion& to, float t ) const override;

	//----------------------------------------------------------------//
	static int      _getValueAtTime         ( lua_State* L );
	static int      _setKey                 ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEAnimCurveQuat )

	//----------------------------------------------------------------//
	void            ApplyValueAttrOp        ( KGEAttrValue& attr, u32 op ) override;
	void            GetDelta                ( KGEAttrValue& attr, const KGEAnimKeySpan& span0, const KGEAnimKeySpan& span1 ) const override;

	// Last sample minus first, by component; AddCycles adds it once per cycle.
	USQuaternion    GetValueRange           () const;
	// The angles are degrees.
	void            SetSample               ( u32 index, float x, float y, float z );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEAnimCurveQuat        ();
	                ~KGEAnimCurveQuat       () override;
};

#endif
