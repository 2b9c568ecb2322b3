/*
 * Declares an animation curve whose samples are rotations held as quaternions. SetSample takes
 * Euler angles for one index, and the GetValue overloads answer with a quaternion for a time or
 * for a key span. The overrides carry the same kind of value through KGEAttrValue, so code that
 * knows only the base class can drive this curve, and the two static functions are its Lua entry
 * points.
 */
#ifndef KGE_ANIM_CURVE_QUAT_H
#define KGE_ANIM_CURVE_QUAT_H

#include "kgecore/KGEAnimCurveBase.h"

//================================================================//
// KGEAnimCurveQuat
//================================================================//
// A curve of rotations, kept as quaternions made from Euler angles and
// blended by spherical interpolation along the eased fraction.
class KGEAnimCurveQuat :
	public KGEAnimCurveBase {
private:

	USLeanArray < USQuaternion >    mSamples;
	USQuaternion                    mValue { 1.0f, 0.0f, 0.0f, 0.0f };

	//----------------------------------------------------------------//
	static int      _getValueAtTime         ( lua_State* L );
	static int      _setKey                 ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEAnimCurveQuat )

	//----------------------------------------------------------------//
	void            ApplyValueAttrOp        ( KGEAttrValue& attr, u32 op ) override;
	// Takes two spans because the result is the change between two places on the curve, not the
	// value at one.
	void            GetDelta                ( KGEAttrValue& attr, const KGEAnimKeySpan& span0, const KGEAnimKeySpan& span1 ) const override;
	void            GetValue                ( KGEAttrValue& attr, const KGEAnimKeySpan& span ) const override;
	void            GetZero                 ( KGEAttrValue& attr ) const override;
	void            ReserveSamples          ( u32 total ) override;

	USQuaternion    GetValue                ( float time ) const;
	// The span names a key, the progress past it and the cycle.
	USQuaternion    GetValue                ( const KGEAnimKeySpan& span ) const;
	USQuaternion    GetValueRange           () const;
	// The angles are degrees.
	void            SetSample               ( u32 index, float x, float y, float z );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEAnimCurveQuat        ();
	                ~KGEAnimCurveQuat       () override;
};

#endif
