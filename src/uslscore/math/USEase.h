#ifndef US_EASE_H
#define US_EASE_H

#include "zlcore/zl_types.h"

#include <cstring>

//================================================================//
// USEase
//================================================================//
// The ease curves: a normalized time t (0 at the start, 1 at the end; not
// clamped) mapped to progress. The names ending in EASE_IN start fast and
// settle into the end value, 1 - (t - 1)^n; those ending in EASE_OUT start
// slowly out of the start value, t^n.
class USEase {
public:

	enum {
		EASE_IN,
		EASE_OUT,
		FLAT,
		LINEAR,
		SHARP_EASE_IN,
		SHARP_EASE_OUT,
		SHARP_SMOOTH,
		SMOOTH,
		SOFT_EASE_IN,
		SOFT_EASE_OUT,
		SOFT_SMOOTH,
		ELASTIC_IN,
		ELASTIC_OUT,
		BACK_EASE_IN,
		BACK_EASE_OUT,
		SMALL_ELASTIC_IN,
		TOTAL_TYPES,
	};

	//----------------------------------------------------------------//
	// 0 for a type outside the table.
	static float    Curve               ( u32 type, float t );
	// weight 1 gives the curve, 0 gives linear progress.
	static float    CurveBlend          ( u32 type, float t, float weight );
	// FLAT holds a until t reaches 1, then b.
	static float    Interpolate         ( u32 type, float a, float b, float t );
	static float    InterpolateBlend    ( u32 type, float a, float b, float t, float weight );
	static bool     IsValidType         ( u32 type ) { return type < TOTAL_TYPES; }
	// Interpolate given curve = Curve ( type, t ), for callers that reuse one
	// curve value for many pairs; FLAT ignores it.
	static float    Mix                 ( u32 type, float a, float b, float t, float curve ) {
		if ( type == FLAT ) {
			return t < 1.0f ? a : b;
		}
		return a + ( curve * ( b - a ));
	}

	// Keeps the last value of Curve it worked out and answers the same type
	// at the same time (bit for bit) again from there: a step that starts
	// where the last one ended asks for that time again.
	class Memo {
	private:
		u32     mType = TOTAL_TYPES;
		u32     mTimeBits = 0;
		float   mValue = 0.0f;

		static u32 Bits ( float t ) {
			u32 bits;
			std::memcpy ( &bits, &t, sizeof ( bits ));
			return bits;
		}

	public:
		float Curve ( u32 type, float t ) {
			if (( type == this->mType ) && ( Bits ( t ) == this->mTimeBits )) return this->mValue;
			return this->Keep ( type, t );
		}

		// Works the value out and keeps it.
		float Keep ( u32 type, float t ) {
			this->mType = type;
			this->mTimeBits = Bits ( t );
			this->mValue = USEase::Curve ( type, t );
			return this->mValue;
		}
	};
};

#endif
