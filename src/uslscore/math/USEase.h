#ifndef US_EASE_H
#define US_EASE_H

#include "zlcore/zl_types.h"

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
};

#endif
