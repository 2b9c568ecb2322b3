#ifndef KGE_ANIM_CURVE_BASE_H
#define KGE_ANIM_CURVE_BASE_H

#include "kgecore/gfx/KGEDrawableCurve.h"
#include "kgecore/node/KGENode.h"
#include "uslscore/util/USLeanArray.h"

//================================================================//
// KGEAnimCurveKey
//================================================================//
struct KGEAnimCurveKey {
	float       mTime;
	u32         mMode;      // a KGEEaseType value
	float       mWeight;
};

//================================================================//
// KGEAnimKeySpan
//================================================================//
// Where a time falls: the key at or before it, the position towards the
// next key, and the whole curve lengths it lies beyond the first key (APPEND).
struct KGEAnimKeySpan {
	s32         mKeyID = -1;
	float       mTime = 0.0f;
	float       mCycle = 0.0f;
};

//================================================================//
// KGEAnimCurveBase
//================================================================//
// The key logic of the animation curves: keys in ascending time order, each
// with an ease mode and weight and a sample kept by the concrete curve. As a
// node it turns its time attribute into its value attribute; as a sampler it
// answers the value at a time or the change between two. Sampling writes
// nothing to the curve, so worker threads may sample a curve nobody changes.
class KGEAnimCurveBase :
	public virtual KGENode,
	public KGEDrawableCurve {
protected:

	USLeanArray < KGEAnimCurveKey >     mKeys;
	float                               mTime = 0.0f;
	u32                                 mWrapMode = CLAMP;

	//----------------------------------------------------------------//
	// Starts a sample array over with count zeros.
	template < typename TYPE >
	static void ReserveZeroed ( USLeanArray < TYPE >& array, u32 count, const TYPE& zero ) {
		array.Clear ();
		array.Resize ( count );
		for ( u32 i = 0; i < array.Size (); ++i ) {
			array [ i ] = zero;
		}
	}

	//----------------------------------------------------------------//
	// The per-cycle offset of APPEND: last minus first sample.
	template < typename TYPE >
	TYPE SampleRange ( const USLeanArray < TYPE >& samples, const TYPE& zero ) const {
		u32 total = samples.Size ();
		if (( this->mKeys.Size () < 2 ) || ( total < 2 )) return zero;
		TYPE range = samples [ total - 1 ];
		range.Sub ( samples [ 0 ]);
		return range;
	}

	//----------------------------------------------------------------//
	static int      _getLength              ( lua_State* L );
	static int      _reserveKeys            ( lua_State* L );
	static int      _setWrapMode            ( lua_State* L );

public:

	// A million keys: minutes of animation at a key per frame, a few tens of
	// megabytes at most.
	static constexpr u32 MAX_KEYS = 0x100000;

	enum {
		ATTR_TIME,
		ATTR_VALUE,
		TOTAL_ATTR,
	};

	enum {
		CLAMP,
		WRAP,
		MIRROR,
		APPEND,
	};

	// The lookup treats times this close to a key range position as that position.
	static constexpr float TIME_SNAP = 1e-5f;

	//----------------------------------------------------------------//
	// in slot order
	virtual void    ApplyValueAttrOp        ( KGEAttrValue& attr, u32 op ) = 0;
	virtual void    GetDelta                ( KGEAttrValue& attr, const KGEAnimKeySpan& span0, const KGEAnimKeySpan& span1 ) const = 0;
	virtual void    GetValue                ( KGEAttrValue& attr, const KGEAnimKeySpan& span ) const = 0;
	virtual void    GetZero                 ( KGEAttrValue& attr ) const = 0;
	virtual void    ReserveSamples          ( u32 total ) = 0;
	void            Draw                    ( u32 resolution ) override;

	bool            ApplyAttr               ( u32 attrID, KGEAttrValue& value, u32 op ) override;
	void            OnDepNodeUpdate         () override;
	s32             FindKey                 ( float time ) const;
	void            GetDeltaBetween         ( KGEAttrValue& attr, float t0, float t1 ) const;
	const KGEAnimCurveKey& GetKey           ( u32 index ) const { return this->mKeys [ index ]; }
	u32             GetKeyCount             () const { return this->mKeys.Size (); }
	float           GetLength               () const;
	void            GetSpan                 ( KGEAnimKeySpan& span, float time ) const;
	void            GetValueAt              ( KGEAttrValue& attr, float time ) const;
	void            ReserveKeys             ( u32 total );
	void            SetKey                  ( u32 index, float time, u32 mode, float weight );
	void            SetWrapMode             ( u32 mode ) { this->mWrapMode = mode; }
	float           WrapTime                ( float time, float& cycle ) const;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	bool            SetLuaKey               ( KGELuaState& state, int modeIndex, u32& keyID );

	                KGEAnimCurveBase        ();
	                ~KGEAnimCurveBase       () override;
};

#endif
