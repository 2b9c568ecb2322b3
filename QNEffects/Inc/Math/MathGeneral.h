#ifndef QN_EFFECTS_MATH_GENERAL_H
#define QN_EFFECTS_MATH_GENERAL_H

#include "zlcore/ZLAssert.h"
#include "zlcore/zl_types.h"

#include <cfloat>
#include <cmath>

// The effects library's math: single precision throughout, angles in
// degrees wherever a function says so. Its own types and operations live in
// Src/Math (Vector, Matrix, Quaternion); this header holds the constants and
// scalar functions they share.

// The default tolerance: tiny lengths, parallel tests, degenerate shapes.
constexpr float EPSILON                 = 0.00001f;
// Unit-length checks of inputs, the smallest eye-to-target distance squared.
constexpr float LARGE_EPSILON           = 0.001f;
// The tolerance on squared lengths (an exact float).
constexpr float EPSILON_FOR_SQUARES     = 2.002716064453125e-5f;
// A safe division's answer for a near-zero divisor, and the bound of values
// that are too large.
constexpr float kfINFINITY              = 1e9f;
constexpr float DEG_TO_RAD              = 0.017453292f;
constexpr float RAD_TO_DEG              = 57.29578f;

//----------------------------------------------------------------//
inline float Abs ( float x ) {
	return std::fabs ( x );
}

//----------------------------------------------------------------//
inline bool Equal ( float a, float b, float fEpsilon ) {
	return Abs ( a - b ) <= fEpsilon;
}

//----------------------------------------------------------------//
// 1 for x >= 0 (0 included), else -1.
inline float Sign ( float x ) {
	return x >= 0.0f ? 1.0f : -1.0f;
}

//----------------------------------------------------------------//
// x held to [lo, hi]; a NaN stays NaN.
inline float Clamp ( float x, float lo, float hi ) {
	return x < lo ? lo : ( x > hi ? hi : x );
}

//----------------------------------------------------------------//
// x held to [0, 1]; a NaN gives 0.
inline float Clamp01 ( float x ) {
	return x > 0.0f ? ( x < 1.0f ? x : 1.0f ) : 0.0f;
}

//----------------------------------------------------------------//
inline float SinDeg ( float fDegrees ) {
	return std::sin ( fDegrees * DEG_TO_RAD );
}

//----------------------------------------------------------------//
inline float CosDeg ( float fDegrees ) {
	return std::cos ( fDegrees * DEG_TO_RAD );
}

//----------------------------------------------------------------//
inline float TanDeg ( float fDegrees ) {
	return std::tan ( fDegrees * DEG_TO_RAD );
}

//----------------------------------------------------------------//
// The argument is held to [-1, 1] first, so rounding past 1 is no NaN.
inline float AcosDeg ( float x ) {
	return std::acos ( Clamp ( x, -1.0f, 1.0f )) * RAD_TO_DEG;
}

//----------------------------------------------------------------//
inline float AsinDeg ( float x ) {
	return std::asin ( Clamp ( x, -1.0f, 1.0f )) * RAD_TO_DEG;
}

//----------------------------------------------------------------//
inline float Atan2Deg ( float y, float x ) {
	return std::atan2 ( y, x ) * RAD_TO_DEG;
}

//----------------------------------------------------------------//
// Truncated toward zero; NaN gives 0 and values beyond the range saturate,
// where a plain conversion would be undefined.
inline s32 TruncateToInt ( float x ) {
	if ( x != x ) return 0;
	if ( x >= 2147483648.0f ) return 0x7FFFFFFF;
	if ( x < -2147483648.0f ) return ( -0x7FFFFFFF - 1 );
	return ( s32 )x;
}

//----------------------------------------------------------------//
// A count by truncation: below 0 (and NaN) gives 0, beyond the signed range
// saturates.
inline u32 TruncateToCount ( float x ) {
	s32 i = TruncateToInt ( x );
	return i > 0 ? ( u32 )i : 0;
}

// 1 / sqrt ( x ): the bit-level estimate refined by two Newton steps.
float   FastInvSqrt     ( float x );
// The angle in (-180, 180]; beyond a full turn it is first reduced by fmod.
float   WrapAngle180    ( float fDegrees );

//================================================================//
// Range
//================================================================//
// A closed interval, laid out like a Vector2D.
struct Range {

	float   min;
	float   max;

	//----------------------------------------------------------------//
	bool Contains ( float x ) const {
		return this->min <= x && x <= this->max;
	}

	//----------------------------------------------------------------//
	// The common part of the two: false when they do not meet; out, when
	// given, receives it.
	bool Overlap ( const Range& other, Range* out ) const {
		float lo = this->min > other.min ? this->min : other.min;
		float hi = this->max < other.max ? this->max : other.max;
		if ( lo > hi ) return false;
		if ( out ) {
			out->min = lo;
			out->max = hi;
		}
		return true;
	}

	//----------------------------------------------------------------//
	// The two ends in order, whichever comes first.
	Range& Set ( float a, float b ) {
		this->min = a < b ? a : b;
		this->max = a < b ? b : a;
		KGE_ASSERT(min <= max);
		return *this;
	}
};

#endif
