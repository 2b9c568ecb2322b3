#ifndef US_FLOAT_H
#define US_FLOAT_H

#include "uslscore/math/USSimd.h"
#include "zlcore/zl_types.h"

#include <cmath>
#include <cstdint>

//================================================================//
// USFloat
//================================================================//
// Scalar helpers in single precision. Angles are radians.
class USFloat {
public:

	static const float  PI;             // 3.1415927
	static const float  HALF_PI;        // 1.5707964

	static float    Sin         ( float a );
	static float    Cos         ( float a );
	static float    Tan         ( float a );
	static float    Cot         ( float a );
	static float    Acos        ( float x );
	static float    Asin        ( float x );
	static float    Atan        ( float x );
	static float    Sqrt        ( float x );
	static float    Ln          ( float x );
	static float    Log2        ( float x );
	static float    Log10       ( float x );

	// From the engine's generator (USRand): 0 to 1 inclusive, and an integer in [a, b].
	static float    Rand01      ();
	static int      RandInt     ( int a, int b );

	//----------------------------------------------------------------//
	// Numbers to integers, where a plain conversion of a value beyond the
	// range (or NaN) would be undefined. Each truncates toward zero inside
	// its range; beyond it:
	// - TruncateToS64: NaN is 0, the rest saturates;
	// - TruncateToU64: [0, 2^64) as it is, anything else as TruncateToS64
	//   gives it, wrapped to 64 bits (-1 reads as the largest value, 2^64
	//   and above as INT64_MAX, NaN as 0);
	// - TruncateToS32: what has no 32-bit value, NaN included, is 0;
	// - ClampToU32: NaN and values up to 0 are 0, 2^32 - 1 and above the
	//   largest value.

	static s64 TruncateToS64 ( double value ) {
	#if US_SIMD_SSE2 && defined ( __x86_64__ )
		// The processor's conversion answers INT64_MIN for NaN and for every
		// value out of range, so one test settles the usual case.
		s64 result = _mm_cvttsd_si64 ( _mm_set_sd ( value ));
		if ( __builtin_expect ( result != INT64_MIN, 1 )) return result;
	#endif
		if ( std::isnan ( value )) return 0;
		if ( value >= 9223372036854775808.0 ) return INT64_MAX;
		if ( value < -9223372036854775808.0 ) return INT64_MIN;
		return ( s64 )value;
	}

	static u64 TruncateToU64 ( double value ) {
		if ( value >= 0.0 && value < 18446744073709551616.0 ) return ( u64 )value;
		return ( u64 )TruncateToS64 ( value );
	}

	static s32 TruncateToS32 ( float value ) {
		if ( !(( value >= -2147483648.0f ) && ( value < 2147483648.0f ))) return 0;
		return ( s32 )value;
	}

	static u32 ClampToU32 ( double value ) {
		if ( !( value > 0.0 )) return 0;
		return value >= 4294967295.0 ? 0xFFFFFFFF : ( u32 )value;
	}
};

#endif
