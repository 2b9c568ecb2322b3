#ifndef KGE_ANIM_CURVE_SAMPLED_H
#define KGE_ANIM_CURVE_SAMPLED_H

#include "kgecore/anim/KGEAnimCurveBase.h"

//================================================================//
// KGEAnimCurveSampled
//================================================================//
// The sample side shared by the concrete curves: one sample of TYPE per key,
// and the value of a span as the key's sample blended towards the next one,
// plus the span's whole cycles. The concrete curve says how its type blends
// and adds cycles.
template < typename TYPE >
class KGEAnimCurveSampled :
	public KGEAnimCurveBase {
protected:

	const TYPE              mZero;
	USLeanArray < TYPE >    mSamples;

	//----------------------------------------------------------------//
	// Called only with a position above 0.
	virtual TYPE    BlendSamples            ( const KGEAnimCurveKey& key, const TYPE& from, const TYPE& to, float t ) const = 0;
	virtual TYPE    AddCycles               ( const TYPE& value, float cycle ) const = 0;

	//----------------------------------------------------------------//
	explicit KGEAnimCurveSampled ( const TYPE& zero ) :
		mZero ( zero ) {
	}

public:

	//----------------------------------------------------------------//
	void GetValue ( KGEAttrValue& attr, const KGEAnimKeySpan& span ) const override {
		attr.SetValue ( this->GetValue ( span ));
	}

	//----------------------------------------------------------------//
	TYPE GetValue ( float time ) const {
		KGEAnimKeySpan span;
		this->GetSpan ( span, time );
		return this->GetValue ( span );
	}

	//----------------------------------------------------------------//
	// A span naming no key (a curve without keys) is worth zero.
	TYPE GetValue ( const KGEAnimKeySpan& span ) const {

		if ( span.mKeyID < 0 ) return this->mZero;

		u32 id = ( u32 )span.mKeyID;
		TYPE value = this->mSamples [ id ];
		if ( span.mTime > 0.0f ) {
			value = this->BlendSamples ( this->mKeys [ id ], value, this->mSamples [ id + 1 ], span.mTime );
		}
		return this->AddCycles ( value, span.mCycle );
	}

	//----------------------------------------------------------------//
	void GetZero ( KGEAttrValue& attr ) const override {
		attr.SetValue ( this->mZero );
	}

	//----------------------------------------------------------------//
	void ReserveSamples ( u32 total ) override {
		ReserveZeroed ( this->mSamples, total, this->mZero );
	}

	//----------------------------------------------------------------//
	void SetSample ( u32 index, const TYPE& value ) {
		if ( index >= this->mSamples.Size ()) return;
		this->mSamples [ index ] = value;
	}
};

#endif
