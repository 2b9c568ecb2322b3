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

//================================================================//
// More scalar functions
//================================================================//

// Whether the pointer starts on an n-byte boundary (n a power of two).
#define IS_ALIGNED(p, n) (( reinterpret_cast < uintptr_t >( p ) & (( uintptr_t )( n ) - 1 )) == 0 )

inline double   Abs             ( double x ) { return std::fabs ( x ); }
// Without a branch; the most negative integer stays as it is.
inline s32      AbsInt          ( s32 x ) {
	u32 uMask = ( u32 )( x >> 31 );
	return ( s32 )((( u32 )x ^ uMask ) - uMask );
}
// Halves round away from zero; the truncation saturates as TruncateToInt's.
inline s32      RoundToInt      ( float x ) { return TruncateToInt ( x >= 0.0f ? x + 0.5f : x - 0.5f ); }
// a / b; for |b| below FLT_EPSILON, kfINFINITY with the sign of a (a >= 0
// counting as positive).
inline float    SafeDivide      ( float a, float b ) {
	if ( Abs ( b ) < FLT_EPSILON ) return a >= 0.0f ? kfINFINITY : -kfINFINITY;
	return a / b;
}
// 1 / sqrt ( x ) from 1.5 - 0.5 x and one Newton step: good near x = 1 only.
inline float    InvSqrtNearOne  ( float x ) {
	float y = 1.5f - 0.5f * x;
	return y * ( 1.5f - 0.5f * x * y * y );
}

// Thin single-precision forms of the C library's functions.
inline float    Sqrt            ( float x ) { return std::sqrt ( x ); }
inline float    Sin             ( float x ) { return std::sin ( x ); }
inline float    Cos             ( float x ) { return std::cos ( x ); }
inline float    Tan             ( float x ) { return std::tan ( x ); }
inline float    Asin            ( float x ) { return std::asin ( x ); }
inline float    Acos            ( float x ) { return std::acos ( x ); }
inline float    Atan            ( float x ) { return std::atan ( x ); }
inline float    Atan2           ( float y, float x ) { return std::atan2 ( y, x ); }
inline float    Fmod            ( float x, float y ) { return std::fmod ( x, y ); }
inline float    Pow             ( float x, float y ) { return std::pow ( x, y ); }

// |x|^(1/3) with the sign of x.
inline float    Cbrt            ( float x ) { return x < 0.0f ? -std::pow ( -x, 1.0f / 3.0f ) : std::pow ( x, 1.0f / 3.0f ); }
inline double   Cbrt            ( double x ) { return x < 0.0 ? -std::pow ( -x, 1.0 / 3.0 ) : std::pow ( x, 1.0 / 3.0 ); }

inline double   Min             ( double a, double b ) { return a < b ? a : b; }
inline double   Max             ( double a, double b ) { return a > b ? a : b; }
inline float    Min3            ( float a, float b, float c ) { float m = a < b ? a : b; return m < c ? m : c; }
inline float    Max3            ( float a, float b, float c ) { float m = a > b ? a : b; return m > c ? m : c; }
inline void     Swap            ( float& a, float& b ) { float t = a; a = b; b = t; }
inline void     Swap            ( double& a, double& b ) { double t = a; a = b; b = t; }
inline bool     InUnitInterval  ( float x ) { return 0.0f <= x && x <= 1.0f; }
// a when c >= 0, else b.
inline float    Select          ( float c, float a, float b ) { return c >= 0.0f ? a : b; }

//================================================================//
// Half floats
//================================================================//
// IEEE-style 16-bit floats: bit 15 sign, bits 10-14 exponent (bias 15),
// bits 0-9 mantissa. The conversion rounds half up on the highest dropped
// bit; magnitudes below 2^-25 and negative zero become +0, overflow becomes
// infinity, a NaN stays a NaN (mantissa 1). Back, a half NaN reads as a
// finite float between 2^16 and 2^17.
u16         FloatToHalf         ( u32 uFloatBits );
float       HalfToFloat         ( u16 uHalf );
void        FloatToHalfArray    ( u32 uCount, const float* pFloats, u16* pHalves );
void        HalfToFloatArray    ( u32 uCount, const u16* pHalves, float* pFloats );

struct Half {

	u16     bits;

	//----------------------------------------------------------------//
	Half&   Set                 ( float f );
	float   ToFloat             () const { return HalfToFloat ( this->bits ); }
};

//================================================================//
// Polynomial roots
//================================================================//
// The counts say how many roots were written; coefficients that are not
// numbers give none. The double forms answer a zero leading coefficient
// with the roots of the lower degree, down to the line; a constant has none.

struct Vector3D;

// a x^2 + b x + c; a below EPSILON falls back to the line b x + c.
int         QuadraticRoots      ( float a, float b, float c, float& r0, float& r1 );
// c0 + c1 x + c2 x^2, into roots [ 2 ].
int         QuadraticRootsD     ( double c0, double c1, double c2, double* pRoots );
// x^3 + a x^2 + b x + c into out.x (one root) or out.x, y, z (three).
int         CubicRootsMonic     ( Vector3D& out, float a, float b, float c );
// a x^3 + b x^2 + c x + d; out is zeroed first, a below EPSILON falls back
// to the quadratic.
int         CubicRoots          ( float a, float b, float c, float d, Vector3D& out );
// c0 + c1 x + c2 x^2 + c3 x^3, into roots [ 3 ].
int         CubicRootsD         ( double c0, double c1, double c2, double c3, double* pRoots );
// c0 + c1 x + ... + c4 x^4, into roots [ 4 ].
int         QuarticRootsD       ( double c0, double c1, double c2, double c3, double c4, double* pRoots );
// a x^4 + b x^3 + c x^2 + d x + e, leading coefficients below EPSILON
// dropped; into roots [ 4 ].
int         PolynomialRoots4    ( double a, double b, double c, double d, double e, double* pRoots );

//================================================================//
// Projectile launch
//================================================================//
// y is up, gravity a positive magnitude. The angle solver raises the speed,
// the speed solver the angle (radians), by 1 / maxIterations of itself per
// try until the target can be reached; false when no try could. A target
// straight above or below the start gives angle and speed 0 and true.
bool        SolveLaunchAngle    ( float& outAngle, float& fSpeed, const Vector3D& vStart, const Vector3D& vTarget, float fGravity, u32 uMaxIterations );
bool        SolveLaunchSpeed    ( float& fAngle, float& outSpeed, const Vector3D& vStart, const Vector3D& vTarget, float fGravity, u32 uMaxIterations );

#endif
