/*
 * Scalar helpers: a fast inverse square root, angle wrapping, half-float packing, polynomial roots
 * and projectile launch solving. The half conversions split a bit pattern into sign, exponent and
 * mantissa, rebias the exponent and reassemble the fields. The double solvers work as a ladder:
 * each divides by its leading coefficient and passes to the next lower degree when that
 * coefficient is exactly 0, and the cubic and quartic first shift away their second-highest term
 * and shift the roots back at the end. Their coefficients come constant first, while the float
 * solvers and PolynomialRoots4 take the highest power first. Nothing keeps state between calls;
 * results go to caller storage, which needs room for as many roots as the degree.
 */
#include "QNEffects/Inc/Math/MathGeneral.h"
#include "QNEffects/Src/Math/Vector.h"

#include <cstring>
#include <initializer_list>

namespace {

// Halving the exponent bits from this constant gives a first 1 / sqrt good
// to a few percent.
constexpr u32 kuInvSqrtMagic = 0x5F375A86;

// The double solvers take values this close to 0 as 0.
constexpr double kdRootEpsilon = 1e-9;
constexpr double kdPi = 3.14159265358979323846;

//----------------------------------------------------------------//
// The mantissa rounded half up on bit 12, the highest bit a half drops.
u32 RoundHalfMantissa ( u32 uMantissa ) {
	// Adding 0x2000 when bit 12 is set carries into the kept bits: 0x1000 becomes 0x3000, which is
	// 1 after the shift by 13, while 0x0FFF still shifts to 0. The sum may reach bit 23, so
	// callers must test for that carry.
	return uMantissa + 2 * ( uMantissa & 0x1000 );
}

//----------------------------------------------------------------//
u16 AssembleHalf ( u32 uSign, u32 uExp, u32 uMan ) {
	KGE_ASSERT_TEXT ( uSign < ( 1 << 1 ) && uExp < ( 1 << 5 ) && uMan < ( 1 << 10 ), "hsign < (1 << 1) && hexp < (1 << 5) && hman < (1 << 10)" );
	return ( u16 )((( uSign & 1 ) << 15 ) | (( uExp & 0x1F ) << 10 ) | ( uMan & 0x3FF ));
}

//----------------------------------------------------------------//
float AssembleFloat ( u32 uSign, u32 uExp, u32 uMan ) {
	KGE_ASSERT_TEXT ( uSign < ( 1 << 1 ), "fsign < (1 << 1)" );
	KGE_ASSERT_TEXT ( uExp < ( 1 << 8 ), "fexp < (1 << 8)" );
	KGE_ASSERT_TEXT ( uMan < ( 1 << 23 ), "fman < (1 << 23)" );
	u32 uBits = ( uSign << 31 ) | (( uExp & 0xFF ) << 23 ) | ( uMan & 0x7FFFFF );
	float f;
	memcpy ( &f, &uBits, sizeof ( f ));
	return f;
}

//----------------------------------------------------------------//
// A half from a float of the half's normal range or above (biased float
// exponent above 112).
u16 NormalToHalf ( u32 uSign, u32 uExp, u32 uMan ) {

	if ( uExp == 255 ) {
		// A NaN keeps a nonzero mantissa, as 0 there would turn it into infinity; its payload is
		// reduced to 1.
		return AssembleHalf ( uSign, 31, uMan != 0 ? 1 : 0 );
	}
	u32 uRounded = RoundHalfMantissa ( uMan );
	bool bCarry = ( uRounded & 0x800000 ) != 0;
	// Rebiasing from 127 to 15; a mantissa that rounded over adds one to the exponent and leaves
	// mantissa 0. 65520 has exponent 142 and mantissa 0x7FF000, which carries, so the result is 31
	// and the value becomes infinity below.
	u32 uHalfExp = uExp - 127 + 15 + ( bCarry ? 1 : 0 );
	if ( uHalfExp > 30 ) {
		return AssembleHalf ( uSign, 31, 0 );
	}
	KGE_ASSERT_TEXT ( uHalfExp > 0 && uHalfExp < 31, "hexp > 0 && hexp < 31" );
	return AssembleHalf ( uSign, uHalfExp, bCarry ? 0 : ( uRounded >> 13 ));
}

//----------------------------------------------------------------//
// A half subnormal from a float just below the half's normal range (biased
// exponent 102 to 112); rounding may reach the smallest normal half.
u16 SubnormalToHalf ( u32 uSign, u32 uExp, u32 uMan ) {

	// The implicit leading 1 is made explicit, then shifted to the fixed scale of half subnormals.
	// 2^-25 (exponent 102) shifts by 11 to 0x1000 and rounds up to mantissa 1, which is 2^-24.
	u32 uShifted = RoundHalfMantissa (( uMan + 0x800000 ) >> ( 113 - uExp ));
	if ( uShifted & 0x800000 ) {
		// Only exponent 112 can get here: its shift of 1 leaves up to 0x7FFFFF, which rounding can
		// push to bit 23, while larger shifts stay far below.
		u32 uHalfExp = uExp - 111;
		KGE_ASSERT_TEXT ( uHalfExp == 1, "hexp == 1" );
		return AssembleHalf ( uSign, 1, 0 );
	}
	return AssembleHalf ( uSign, 0, uShifted >> 13 );
}

//----------------------------------------------------------------//
bool AllNumbers ( std::initializer_list < double > values ) {
	for ( double v : values ) {
		// Only a NaN differs from itself. Infinities pass.
		if ( v != v ) return false;
	}
	return true;
}

//----------------------------------------------------------------//
// c0 + c1 x into roots [ 1 ]; a constant has none.
int LinearRootD ( double c0, double c1, double* pRoots ) {
	if ( c1 == 0.0 ) return 0;
	pRoots [ 0 ] = -c0 / c1;
	return 1;
}

//----------------------------------------------------------------//
// Held to [-1, 1], so rounding past either end is no NaN from acos.
double ClampUnit ( double x ) {
	return x < -1.0 ? -1.0 : ( x > 1.0 ? 1.0 : x );
}

//----------------------------------------------------------------//
// Values within kdRootEpsilon of 0 become 0.
double FlushTiny ( double x ) {
	// Differences that should be 0 can round to slightly below it; flushing them keeps
	// QuarticRootsD from rejecting them as negative before its square roots.
	return Abs ( x ) < kdRootEpsilon ? 0.0 : x;
}

//----------------------------------------------------------------//
// The horizontal (x, z) distance and the rise from start to target.
void LaunchGeometry ( const Vector3D& vStart, const Vector3D& vTarget, float& fDistance, float& fRise ) {
	float dx = vTarget.x - vStart.x;
	float dz = vTarget.z - vStart.z;
	fDistance = std::sqrt ( dx * dx + dz * dz );
	fRise = vTarget.y - vStart.y;
}

} // namespace

//----------------------------------------------------------------//
float FastInvSqrt ( float x ) {

	u32 uBits;
	memcpy ( &uBits, &x, sizeof ( uBits ));
	// Shifting the bits halves the exponent and subtracting negates it, which approximates the
	// power -1/2. x must be positive; 0 ends as a large finite number near 3e19, not infinity.
	uBits = kuInvSqrtMagic - ( uBits >> 1 );
	float y;
	memcpy ( &y, &uBits, sizeof ( y ));

	// Newton's step for 1 / y^2 - x = 0, which needs no division. Each pass roughly squares the
	// relative error, hence the repeat.
	y = y * ( 1.5f - 0.5f * x * y * y );
	y = y * ( 1.5f - 0.5f * x * y * y );
	return y;
}

//----------------------------------------------------------------//
float WrapAngle180 ( float fDegrees ) {

	// Once the magnitude is at most 360, a single turn added or subtracted is enough. The result
	// lies in (-180, 180]: 350 gives -10, and -540 leaves fmod as -180 and comes out as 180.
	if ( Abs ( fDegrees ) > 360.0f ) {
		fDegrees = std::fmod ( fDegrees, 360.0f );
	}
	if ( fDegrees > 180.0f ) return fDegrees - 360.0f;
	if ( fDegrees <= -180.0f ) return fDegrees + 360.0f;
	return fDegrees;
}

//================================================================//
// Half floats
//================================================================//

//----------------------------------------------------------------//
u16 FloatToHalf ( u32 uFloatBits ) {

	u32 uSign = uFloatBits >> 31;
	u32 uExp = ( uFloatBits >> 23 ) & 0xFF;
	u32 uMan = uFloatBits & 0x7FFFFF;

	if ( uExp > 112 ) return NormalToHalf ( uSign, uExp, uMan );
	if ( uExp >= 102 ) return SubnormalToHalf ( uSign, uExp, uMan );
	// Below 2^-25 the value rounds to zero, and the sign is not carried over, so -0 gives +0.
	return 0;
}

//----------------------------------------------------------------//
void FloatToHalfArray ( u32 uCount, const float* pFloats, u16* pHalves ) {
	for ( u32 i = 0; i < uCount; ++i ) {
		u32 uBits;
		memcpy ( &uBits, pFloats + i, sizeof ( uBits ));
		pHalves [ i ] = FloatToHalf ( uBits );
	}
}

//----------------------------------------------------------------//
float HalfToFloat ( u16 uHalf ) {

	u32 uSign = uHalf >> 15;
	u32 uExp = ( uHalf >> 10 ) & 0x1F;
	u32 uMan = uHalf & 0x3FF;

	if ( uExp == 0 ) {
		if ( uMan == 0 ) return 0.0f;
		// A subnormal half has no implicit 1 and counts in steps of 2^-24, so mantissa 1 is 2^-24
		// and 0x3FF is just under 2^-14.
		float fMagnitude = std::ldexp (( float )uMan, -24 );
		return uSign ? -fMagnitude : fMagnitude;
	}
	if ( uExp == 31 && uMan == 0 ) {
		return AssembleFloat ( uSign, 255, 0 );
	}
	// 112 is the difference of the biases, 127 - 15; the ten mantissa bits move to the top of the
	// float's 23. 0x3C00 has exponent 15, which becomes 127, so it reads as 1.
	return AssembleFloat ( uSign, uExp + 112, uMan << 13 );
}

//----------------------------------------------------------------//
void HalfToFloatArray ( u32 uCount, const u16* pHalves, float* pFloats ) {
	for ( u32 i = 0; i < uCount; ++i ) {
		pFloats [ i ] = HalfToFloat ( pHalves [ i ]);
	}
}

//----------------------------------------------------------------//
Half& Half::Set ( float f ) {
	u32 uBits;
	memcpy ( &uBits, &f, sizeof ( uBits ));
	this->bits = FloatToHalf ( uBits );
	return *this;
}

//================================================================//
// Polynomial roots
//================================================================//

//----------------------------------------------------------------//
int QuadraticRoots ( float a, float b, float c, float& r0, float& r1 ) {

	if ( !AllNumbers ({ a, b, c })) return 0;

	// Too small a leading coefficient is treated as a line: one root, with r1 left untouched. When
	// 0 is returned neither output is written.
	if ( Abs ( a ) < EPSILON ) {
		if ( Abs ( b ) < EPSILON ) return 0;
		r0 = -c / b;
		return 1;
	}

	float fDisc = b * b - 4.0f * a * c;
	if ( fDisc < 0.0f ) return 0;

	float fRoot = std::sqrt ( fDisc );
	// The root takes the sign of b, so the two terms add and never cancel; the second root then
	// follows from the product c / a. For x^2 - 3x + 2, q is 2, giving r0 = 2 and r1 = 1. A double
	// root is still counted as two equal ones.
	float q = b >= 0.0f ? -0.5f * ( b + fRoot ) : -0.5f * ( b - fRoot );
	r0 = Abs ( a ) >= FLT_EPSILON ? q / a : -c / b;
	// q near 0 means b and the discriminant both vanish, so the roots coincide and c / q would
	// divide by almost nothing.
	r1 = Abs ( q ) >= FLT_EPSILON ? c / q : r0;
	return 2;
}

//----------------------------------------------------------------//
int QuadraticRootsD ( double c0, double c1, double c2, double* pRoots ) {

	if ( !AllNumbers ({ c0, c1, c2 })) return 0;
	if ( c2 == 0.0 ) return LinearRootD ( c0, c1, pRoots );

	// With x^2 + 2 p x + c0 / c2, the roots are -p plus or minus the square root of d. A d within
	// kdRootEpsilon of 0 counts as tangency and gives the single root -p.
	double p = c1 / ( 2.0 * c2 );
	double d = p * p - c0 / c2;
	if ( d < -kdRootEpsilon ) return 0;
	if ( d > kdRootEpsilon ) {
		double s = std::sqrt ( d );
		pRoots [ 0 ] = s - p;
		pRoots [ 1 ] = -s - p;
		return 2;
	}
	pRoots [ 0 ] = -p;
	return 1;
}

//----------------------------------------------------------------//
int CubicRootsMonic ( Vector3D& out, float a, float b, float c ) {

	if ( !AllNumbers ({ a, b, c })) return 0;

	// x = y - a / 3 removes the square term, and the sign of d = q^3 + r^2 then separates one real
	// root from three. At d = 0 one root is also answered: x^3 - 3x + 2 gives -2.
	float q = ( 3.0f * b - a * a ) / 9.0f;
	float r = ( 9.0f * a * b - 27.0f * c - 2.0f * a * a * a ) / 54.0f;
	float d = q * q * q + r * r;
	float fThird = a / 3.0f;

	if ( d >= 0.0f ) {
		float s = std::sqrt ( d );
		out.x = Cbrt ( r + s ) + Cbrt ( r - s ) - fThird;
		return 1;
	}

	// d < 0 forces q < 0, so both square roots are real; the clamp holds rounding inside the
	// domain of acos. The angles lie a third of a turn apart, giving the largest root, then the
	// smallest, then the middle: x^3 - 6x^2 + 11x - 6 gives 3, 1, 2.
	float fTheta = std::acos ( Clamp ( r / std::sqrt ( -q * q * q ), -1.0f, 1.0f ));
	float fScale = 2.0f * std::sqrt ( -q );
	out.x = fScale * std::cos ( fTheta / 3.0f ) - fThird;
	out.y = fScale * std::cos (( fTheta + 6.2831855f ) / 3.0f ) - fThird;
	out.z = fScale * std::cos (( fTheta + 12.566371f ) / 3.0f ) - fThird;
	return 3;
}

//----------------------------------------------------------------//
int CubicRoots ( float a, float b, float c, float d, Vector3D& out ) {

	// Clearing first leaves components past the returned count at 0.
	out.Set ( 0.0f, 0.0f, 0.0f );
	if ( Abs ( a ) < EPSILON ) {
		return QuadraticRoots ( b, c, d, out.x, out.y );
	}
	return CubicRootsMonic ( out, b / a, c / a, d / a );
}

//----------------------------------------------------------------//
// Reduced to the depressed cubic y^3 + 3 p y + 2 q, solved by Cardano's
// formula or, with three real roots, trigonometrically.
int CubicRootsD ( double c0, double c1, double c2, double c3, double* pRoots ) {

	if ( !AllNumbers ({ c0, c1, c2, c3 })) return 0;
	if ( c3 == 0.0 ) return QuadraticRootsD ( c0, c1, c2, pRoots );

	double a = c2 / c3;
	double b = c1 / c3;
	double c = c0 / c3;
	double p = ( b - a * a / 3.0 ) / 3.0;
	double q = ( a * a * a * 2.0 / 27.0 - a * b / 3.0 + c ) / 2.0;
	double d = p * p * p + q * q;

	int iCount;
	if ( Abs ( d ) < kdRootEpsilon ) {
		if ( Abs ( q ) < kdRootEpsilon ) {
			pRoots [ 0 ] = 0.0;
			iCount = 1;
		}
		else {
			// One simple and one double root, the double one listed once: y^3 - 3y + 2 has p = -1,
			// q = 1 and u = -1, giving -2 and 1.
			double u = Cbrt ( -q );
			pRoots [ 0 ] = 2.0 * u;
			pRoots [ 1 ] = -u;
			iCount = 2;
		}
	}
	else if ( d > 0.0 ) {
		double s = std::sqrt ( d );
		pRoots [ 0 ] = Cbrt ( s - q ) - Cbrt ( s + q );
		iCount = 1;
	}
	else {
		double fPhi = std::acos ( ClampUnit ( -q / std::sqrt ( -p * p * p ))) / 3.0;
		double t = 2.0 * std::sqrt ( -p );
		pRoots [ 0 ] = t * std::cos ( fPhi );
		pRoots [ 1 ] = -t * std::cos ( fPhi + kdPi / 3.0 );
		pRoots [ 2 ] = -t * std::cos ( fPhi - kdPi / 3.0 );
		iCount = 3;
	}

	for ( int i = 0; i < iCount; ++i ) {
		// Undoes the substitution x = y - a / 3, for whichever branch filled the roots.
		pRoots [ i ] -= a / 3.0;
	}
	return iCount;
}

//----------------------------------------------------------------//
// Reduced to the depressed quartic y^4 + p y^2 + q y + r, split into two
// quadratics through one root of its resolvent cubic.
int QuarticRootsD ( double c0, double c1, double c2, double c3, double c4, double* pRoots ) {

	if ( !AllNumbers ({ c0, c1, c2, c3, c4 })) return 0;
	if ( c4 == 0.0 ) return CubicRootsD ( c0, c1, c2, c3, pRoots );

	double a = c3 / c4;
	double b = c2 / c4;
	double c = c1 / c4;
	double d = c0 / c4;
	double a2 = a * a;
	double p = b - 3.0 * a2 / 8.0;
	double q = c + a2 * a / 8.0 - a * b / 2.0;
	double r = d - 3.0 * a2 * a2 / 256.0 + a2 * b / 16.0 - a * c / 4.0;

	int iCount;
	if ( Abs ( r ) < kdRootEpsilon ) {
		// Without a constant term y factors out, leaving y^3 + p y + q and the root 0. The zero is
		// appended without a check for duplicates, so it can appear twice when q is 0 too.
		iCount = CubicRootsD ( q, p, 0.0, 1.0, pRoots );
		pRoots [ iCount++ ] = 0.0;
	}
	else {
		double aResolvent [ 3 ];
		if ( CubicRootsD ( p * r / 2.0 - q * q / 8.0, -r, -p / 2.0, 1.0, aResolvent ) == 0 ) return 0;
		double z = aResolvent [ 0 ];
		// With z from the resolvent, the quartic is the product of y^2 + v y + z - u and y^2 - v y
		// + z + u, where 2 u v must equal q; hence v swaps sign when q is negative. For y^4 - 5y^2
		// + 4, z = 2, u = 0 and v = 3, giving -1, -2 from the first factor and 2, 1 from the
		// second.
		double u = FlushTiny ( z * z - r );
		double v = FlushTiny ( 2.0 * z - p );
		if ( u < 0.0 || v < 0.0 ) return 0;
		u = std::sqrt ( u );
		v = std::sqrt ( v );
		iCount = QuadraticRootsD ( z - u, q < 0.0 ? -v : v, 1.0, pRoots );
		// Written after the first factor's roots, however many there were, so the list has no
		// gaps.
		iCount += QuadraticRootsD ( z + u, q < 0.0 ? v : -v, 1.0, pRoots + iCount );
	}

	for ( int i = 0; i < iCount; ++i ) {
		pRoots [ i ] -= a / 4.0;
	}
	return iCount;
}

//----------------------------------------------------------------//
int PolynomialRoots4 ( double a, double b, double c, double d, double e, double* pRoots ) {

	// Tiny leading coefficients are dropped here because the double solvers step down only on an
	// exact 0 and would otherwise divide by them. The arguments are reversed to constant first.
	if ( Abs ( a ) < EPSILON ) {
		if ( Abs ( b ) < EPSILON ) {
			return QuadraticRootsD ( e, d, c, pRoots );
		}
		return CubicRootsD ( e, d, c, b, pRoots );
	}
	return QuarticRootsD ( e, d, c, b, a, pRoots );
}

//================================================================//
// Projectile launch
//================================================================//

//----------------------------------------------------------------//
bool SolveLaunchAngle ( float& outAngle, float& fSpeed, const Vector3D& vStart, const Vector3D& vTarget, float fGravity, u32 uMaxIterations ) {

	KGE_ASSERT(uMaxIterations > 0);
	KGE_ASSERT(fSpeed > 0.f);

	float d;
	float h;
	LaunchGeometry ( vStart, vTarget, d, h );
	if ( Abs ( d ) < EPSILON ) {
		outAngle = 0.0f;
		fSpeed = 0.0f;
		return true;
	}
	if ( uMaxIterations == 0 ) return false;

	// Each failed try scales the speed by 1 + 1 / uMaxIterations, so all tries together raise it
	// by less than a factor of e.
	float fGrow = 1.0f / ( float )uMaxIterations + 1.0f;
	for ( u32 i = 0; i < uMaxIterations; ++i ) {
		// With T the tangent of the angle, the flight path through the target gives r T^2 - d T +
		// ( h + r ) = 0; a negative discriminant means the target is out of reach at this speed.
		// For d = 10, h = 0, gravity 10 and speed 10, r is 5 and the discriminant 0, so T = 1, or
		// 45 degrees.
		float r = fGravity * d * d / ( 2.0f * fSpeed * fSpeed );
		float fDisc = d * d - 4.0f * r * ( h + r );
		if ( fDisc >= 0.0f ) {
			float fRoot = std::sqrt ( fDisc );
			float fHigh = std::atan (( d + fRoot ) / ( 2.0f * r ));
			float fLow = std::atan (( d - fRoot ) / ( 2.0f * r ));
			// Of the two arcs the flatter one is chosen. fSpeed holds the speed that worked, which
			// may exceed the one passed in.
			outAngle = fLow < fHigh ? fLow : fHigh;
			return true;
		}
		fSpeed *= fGrow;
	}
	return false;
}

//----------------------------------------------------------------//
bool SolveLaunchSpeed ( float& fAngle, float& outSpeed, const Vector3D& vStart, const Vector3D& vTarget, float fGravity, u32 uMaxIterations ) {

	KGE_ASSERT(uMaxIterations > 0);
	KGE_ASSERT_TEXT ( fAngle < DEG_TO_RAD * 90.f && fAngle > DEG_TO_RAD * -90.f, "fAngle < DEG_TO_RAD( 90.f ) && fAngle > DEG_TO_RAD( -90.f )" );

	float d;
	float h;
	LaunchGeometry ( vStart, vTarget, d, h );
	if ( Abs ( d ) < EPSILON ) {
		fAngle = 0.0f;
		outSpeed = 0.0f;
		return true;
	}
	if ( uMaxIterations == 0 ) return false;

	float fGrow = 1.0f / ( float )uMaxIterations + 1.0f;
	for ( u32 i = 0; i < uMaxIterations; ++i ) {
		// The speed squared is gravity d^2 / ( a cos^2 ), so a must be positive: the line of aim
		// has to pass above the target. At 45 degrees with d = 10, h = 0 and gravity 10, a is 20
		// and the speed 10.
		float a = 2.0f * ( d * std::tan ( fAngle ) - h );
		if ( a > EPSILON ) {
			outSpeed = std::sqrt ( fGravity / a ) * d / std::cos ( fAngle );
			return true;
		}
		// The caller's angle is changed in place, so on success it is the angle that belongs to
		// outSpeed. Scaling moves it away from 0 and leaves an angle of 0 as it is.
		fAngle *= fGrow;
	}
	return false;
}
