/*
 * Direction math on Vector3D: normalizing, perpendiculars, angles and turns in degrees, and unit
 * vectors packed into 32 bits. Many angles here start from a cross product, whose length gives a
 * sine, and use the sign of the dot product to tell acute from obtuse. RotateTowards and
 * SlerpDirection pass the sine and angle from TurnAngle on to Blend, and the pack and unpack pairs
 * share PackField and UnpackField, so their scales, widths and shifts must agree. Nothing is kept
 * between calls except the state of the generator passed to RandomDirectionInCone.
 */
#include "QNEffects/Src/Math/Quaternion.h"
#include "QNEffects/Src/Math/Random.h"
#include "QNEffects/Src/Math/Vector.h"

namespace {

//----------------------------------------------------------------//
// v without its part along the unit axis.
Vector3D WithoutAxisPart ( const Vector3D& v, const Vector3D& axis ) {
	// The dot product is the length along axis only if axis has unit length; otherwise part of it
	// stays in the result.
	Vector3D along;
	Vector3D rest;
	return v.Sub ( axis.Scale ( v.Dot ( axis ), along ), rest );
}

//----------------------------------------------------------------//
// A component as a field of uBits bits: held to [-1, 1], scaled,
// truncated, two's complement.
u32 PackField ( float f, float fScale, u32 uBits ) {
	// The mask keeps the low bits of a negative value: -0.5 at scale 511 truncates from -255.5 to
	// -255, stored in 10 bits as 769.
	return ( u32 )TruncateToInt ( Clamp ( f, -1.0f, 1.0f ) * fScale ) & (( 1u << uBits ) - 1 );
}

//----------------------------------------------------------------//
// A field of uBits bits from bit uShift on, sign-extended and unscaled.
float UnpackField ( u32 uWord, u32 uShift, u32 uBits, double dScale ) {
	u32 uField = ( uWord >> uShift ) & (( 1u << uBits ) - 1 );
	// A set top bit marks a negative field, so 2^uBits comes off: 769 in 10 bits becomes 769 -
	// 1024 = -255, and at scale 511 reads back as about -0.499.
	s32 iValue = ( uField & ( 1u << ( uBits - 1 ))) ? ( s32 )uField - ( s32 )( 1u << uBits ) : ( s32 )uField;
	return ( float )( iValue / dScale );
}

//----------------------------------------------------------------//
// The angle in degrees between a and b, measured on NormalizeOr copies when
// asked; outSine receives |a x b| (at most 1). Negative when the cross
// product is shorter than EPSILON.
float TurnAngle ( const Vector3D& a, const Vector3D& b, bool bNormalize, float& outSine ) {
	Vector3D ua = a;
	Vector3D ub = b;
	if ( bNormalize ) {
		a.NormalizeOr ( ua );
		b.NormalizeOr ( ub );
	}
	Vector3D c;
	outSine = ua.Cross ( ub, c ).Length ();
	// Rounding can push the sine of two unit vectors just above 1, outside the domain of the
	// arcsine.
	outSine = outSine > 1.0f ? 1.0f : outSine;
	// Written as a negated >= so that a NaN sine also takes this exit. Parallel and exactly
	// opposed vectors both end here, as neither pair defines a plane to turn in.
	if ( !( outSine >= EPSILON )) return -1.0f;
	float fAngle = AsinDeg ( outSine );
	return ua.Dot ( ub ) < 0.0f ? 180.0f - fAngle : fAngle;
}

//----------------------------------------------------------------//
// ( wa a + wb b ) / m.
Vector3D& Blend ( Vector3D& out, const Vector3D& a, float wa, const Vector3D& b, float wb, float m ) {
	Vector3D sa;
	Vector3D sb;
	Vector3D sum;
	a.Scale ( wa, sa ).Add ( b.Scale ( wb, sb ), sum );
	// m is the sine from TurnAngle; both callers return before this when it is below EPSILON, so
	// the division holds.
	return sum.Scale ( 1.0f / m, out );
}

} // namespace

//================================================================//
// Vector3D
//================================================================//

//----------------------------------------------------------------//
Vector3D& Vector3D::CrossUnit ( Vector3D& out, const Vector3D& v ) const {

	Vector3D product;
	// Normalize returns the length from before scaling, so a small value means the two were nearly
	// parallel or one was tiny. A substitute axis then stands in for v. Working in a local lets
	// out be this vector or v.
	if ( this->Cross ( v, product ).Normalize () < EPSILON ) {
		this->Cross ( AxisAwayFrom ( v ), product ).Normalize ();
	}
	return out.Copy ( product );
}

//----------------------------------------------------------------//
Vector3D& Vector3D::GetNormalized ( Vector3D& out, float* outLength ) const {

	float fLength = out.Copy ( *this ).Normalize ();
	if ( outLength ) {
		*outLength = fLength;
	}
	return out;
}

//----------------------------------------------------------------//
float Vector3D::Normalize () {

	float fLength = this->Length ();
	// A shorter vector is left as it was, so callers that need unit length must check the returned
	// length.
	if ( fLength >= EPSILON ) {
		*this *= 1.0f / fLength;
	}
	return fLength;
}

//----------------------------------------------------------------//
Vector3D& Vector3D::NormalizeOr ( Vector3D& out, float* outLength ) const {

	float fLength = this->Length ();
	if ( outLength ) {
		*outLength = fLength;
	}
	if ( fLength < EPSILON ) {
		// Unlike Normalize, this gives a unit vector even for zero input, while outLength still
		// reports the true length.
		return out.Set ( 0.0f, 0.0f, -1.0f );
	}
	return this->Scale ( 1.0f / fLength, out );
}

//----------------------------------------------------------------//
Vector3D& Vector3D::PerpendicularUnit ( Vector3D& out, const Vector3D& vTestNormal ) const {

	KGE_ASSERT(Equal(this->LengthSquared(), 1.f, LARGE_EPSILON));
	KGE_ASSERT(Equal(vTestNormal.LengthSquared(), 1.f, LARGE_EPSILON));

	Vector3D v = vTestNormal;
	float d = this->Dot ( v );
	// With unit inputs, |d| near 1 means the test normal lies along this vector and would leave
	// almost nothing after the subtraction below, whose length is sqrt ( 1 - d * d ).
	if ( 1.0f - ( Abs ( d ) + EPSILON ) < 0.0f ) {
		v = AxisAwayFrom ( v );
		d = this->Dot ( v );
	}

	Vector3D along;
	Vector3D perpendicular;
	v.Sub ( this->Scale ( d, along ), perpendicular );
	perpendicular /= perpendicular.Length ();
	return out.Copy ( perpendicular );
}

//================================================================//
// Direction and angle functions
//================================================================//

//----------------------------------------------------------------//
Vector3D& DirectionToEuler ( const Vector3D& v, Vector3D& out ) {

	float fFlatSquared = v.x * v.x + v.z * v.z;
	// x * ( 1 / sqrt ( x )) is sqrt ( x ); the guard keeps zero out of the inverse root. For a
	// vertical v the flat length is 0, so straight up gives a pitch of -90.
	float fFlat = fFlatSquared < EPSILON ? 0.0f : fFlatSquared * FastInvSqrt ( fFlatSquared );
	return out.Set ( Atan2Deg ( -v.y, fFlat ), Atan2Deg ( v.x, v.z ), 0.0f );
}

//----------------------------------------------------------------//
float SignedAngleAbout ( const Vector3D& a, const Vector3D& b, const Vector3D& axis ) {

	const Vector3D aFlat = WithoutAxisPart ( a, axis );
	const Vector3D bFlat = WithoutAxisPart ( b, axis );
	float fScale = std::sqrt ( aFlat.LengthSquared () * bFlat.LengthSquared ());
	// The product of the two flat lengths; it vanishes when a or b runs along the axis, where no
	// angle about it exists.
	if ( fScale < EPSILON ) return 0.0f;

	Vector3D normal;
	float fAngle = AsinDeg ( aFlat.Cross ( bFlat, normal ).Dot ( axis ) / fScale );
	// The arcsine covers only -90 to 90. For a true angle of -120 it gives -60; the dot product is
	// negative, so 180 + 60 = 240 wraps to -120.
	return aFlat.Dot ( bFlat ) < 0.0f ? WrapAngle180 ( 180.0f - fAngle ) : fAngle;
}

//----------------------------------------------------------------//
float AngleBetween ( const Vector3D& a, const Vector3D& b ) {

	float d = a.Dot ( b );
	if ( Abs ( d ) > 0.707f ) {
		return AcosDeg ( d );
	}
	Vector3D c;
	float fAngle = AsinDeg ( a.Cross ( b, c ).Length ());
	return d < 0.0f ? 180.0f - fAngle : fAngle;
}

//----------------------------------------------------------------//
float AngleBetweenDirections ( const Vector3D& a, const Vector3D& b ) {
	Vector3D ua;
	Vector3D ub;
	// A vector too short to normalize is measured as ( 0, 0, -1 ).
	return AngleBetween ( a.NormalizeOr ( ua ), b.NormalizeOr ( ub ));
}

//----------------------------------------------------------------//
AxisAngle& AxisAngleAbout ( AxisAngle& out, const Vector3D& a, const Vector3D& b, const Vector3D& axis ) {
	out.x = axis.x;
	out.y = axis.y;
	out.z = axis.z;
	out.angle = SignedAngleAbout ( a, b, axis );
	return out;
}

//----------------------------------------------------------------//
float ElevationDeg ( const Vector3D& v ) {
	// Positive upward, the opposite sign to the pitch of DirectionToEuler.
	return Atan2Deg ( v.y, HorizontalLength ( v ));
}

//----------------------------------------------------------------//
float HeadingDeg ( const Vector3D& v ) {
	// 0 along -z and 90 along -x, half a turn from the yaw of DirectionToEuler, which is 0 along
	// +z.
	return Atan2Deg ( -v.x, -v.z );
}

//----------------------------------------------------------------//
float HorizontalLength ( const Vector3D& v ) {
	return std::sqrt ( v.x * v.x + v.z * v.z );
}

//----------------------------------------------------------------//
bool NearlyEqual3 ( const Vector3D& a, const Vector3D& b, float fTolerance ) {
	// Tested per axis, so the points may be up to sqrt ( 3 ) times fTolerance apart.
	return Abs ( a.x - b.x ) <= fTolerance && Abs ( a.y - b.y ) <= fTolerance && Abs ( a.z - b.z ) <= fTolerance;
}

//----------------------------------------------------------------//
bool ProjectOntoPlaneUnit ( Vector3D& out, const Vector3D& v, const Vector3D& n ) {

	float d = v.Dot ( n );
	// Needs unit v and n: only then does |d| near 1 mean parallel. On false, out is untouched.
	if ( Abs ( Abs ( d ) - 1.0f ) <= EPSILON ) return false;

	Vector3D along;
	Vector3D rest;
	v.Sub ( n.Scale ( d, along ), rest );
	rest /= rest.Length ();
	out = rest;
	return true;
}

//----------------------------------------------------------------//
Vector3D& RandomDirectionInCone ( Vector3D& out, RandomNumberGenerator& generator, float fCosMin, float fCosMax ) {

	KGE_ASSERT(fCosMin >= fCosMax);
	KGE_ASSERT(fCosMin <= 1 && fCosMax >= -1);

	float u1 = RandomNumberGenerator::ToUnitFloat ( generator.Next ());
	float u2 = RandomNumberGenerator::ToUnitFloat ( generator.Next ());
	// The cone opens about +x, and fCosMin belongs to its smallest angle, hence the larger cosine.
	// Equal steps in cosine cover equal areas of the sphere, so even draws spread evenly. With
	// cosines 1 to 0 and u1 = 0.5, c is 0.5, an angle of 60 degrees.
	float c = Clamp ( fCosMin + ( fCosMax - fCosMin ) * u1, -1.0f, 1.0f );
	float s = SinDeg ( AcosDeg ( c ));
	float fPhi = 360.0f * u2;
	return out.Set ( c, s * SinDeg ( fPhi ), s * CosDeg ( fPhi ));
}

//----------------------------------------------------------------//
AxisAngle& RotationBetween ( AxisAngle& out, const Vector3D& a, const Vector3D& b ) {

	Vector3D axis;
	float fLength = a.Cross ( b, axis ).Normalize ();
	bool bOpposed = a.Dot ( b ) < 0.0f;
	// For unit a and b this length is the sine of the angle; the limit is about 0.01 degrees from
	// parallel or opposed.
	if ( fLength > 0.00017f ) {
		float fAngle = AsinDeg ( fLength );
		out.angle = bOpposed ? 180.0f - fAngle : fAngle;
	}
	else {
		// Any axis perpendicular to a serves for a half turn. The chosen h is at least 30 degrees
		// off the line of a, so the cross product cannot vanish.
		const Vector3D h = Abs ( a.x ) > 0.5f ? Vector3D { 0.0f, 1.0f, 0.0f } : Vector3D { 1.0f, 0.0f, 0.0f };
		h.Cross ( a, axis ).Normalize ();
		out.angle = bOpposed ? 180.0f : 0.0f;
	}
	out.x = axis.x;
	out.y = axis.y;
	out.z = axis.z;
	return out;
}

//----------------------------------------------------------------//
AxisAngle& RotationBetweenDirections ( AxisAngle& out, const Vector3D& a, const Vector3D& b ) {
	Vector3D ua = a;
	Vector3D ub = b;
	// Normalize leaves a zero vector at zero, which ends in an angle of 0.
	ua.Normalize ();
	ub.Normalize ();
	return RotationBetween ( out, ua, ub );
}

//----------------------------------------------------------------//
Vector3D& RotateTowards ( Vector3D& out, const Vector3D& a, const Vector3D& b, float fMaxDegrees, bool bNormalize ) {

	float m;
	float fAngle = TurnAngle ( a, b, bNormalize, m );
	if ( fAngle < 0.0f ) return out.Copy ( a );
	if ( fMaxDegrees >= fAngle ) return out.Copy ( b );
	// For 90 degrees and a limit of 30 the weights are sin 60 = 0.866 and sin 30 = 0.5 over a sine
	// of 1. They apply to a and b as passed, even with bNormalize, so the result is unit only if
	// those are.
	return Blend ( out, a, SinDeg ( fAngle - fMaxDegrees ), b, SinDeg ( fMaxDegrees ), m );
}

//----------------------------------------------------------------//
Vector3D& SlerpDirection ( Vector3D& out, const Vector3D& a, const Vector3D& b, float t, bool bNormalize ) {

	float m;
	float fAngle = TurnAngle ( a, b, bNormalize, m );
	if ( fAngle < 0.0f ) return out.Copy ( a );
	// t is not clamped: 0 gives a, 1 gives b, and values outside continue along the arc.
	return Blend ( out, a, SinDeg (( 1.0f - t ) * fAngle ), b, SinDeg ( t * fAngle ), m );
}

//================================================================//
// Packed unit vectors
//================================================================//

//----------------------------------------------------------------//
u32 PackNormal101010 ( const Vector3D& v ) {
	// x takes the lowest bits; the top two bits of the word stay 0.
	return PackField ( v.x, 511.0f, 10 ) | ( PackField ( v.y, 511.0f, 10 ) << 10 ) | ( PackField ( v.z, 511.0f, 10 ) << 20 );
}

//----------------------------------------------------------------//
u32 PackNormal111110 ( const Vector3D& v ) {
	// The fields fill all 32 bits, with z in steps twice as coarse as x and y.
	return PackField ( v.x, 1023.0f, 11 ) | ( PackField ( v.y, 1023.0f, 11 ) << 11 ) | ( PackField ( v.z, 511.0f, 10 ) << 22 );
}

//----------------------------------------------------------------//
Vector3D UnpackNormal101010 ( u32 uWord ) {
	// Truncation when packing shortens components, so normalize the result where exact unit length
	// matters.
	return { UnpackField ( uWord, 0, 10, 511.0 ), UnpackField ( uWord, 10, 10, 511.0 ), UnpackField ( uWord, 20, 10, 511.0 )};
}

//----------------------------------------------------------------//
Vector3D UnpackNormal111110 ( u32 uWord ) {
	return { UnpackField ( uWord, 0, 11, 1023.0 ), UnpackField ( uWord, 11, 11, 1023.0 ), UnpackField ( uWord, 22, 10, 511.0 )};
}
