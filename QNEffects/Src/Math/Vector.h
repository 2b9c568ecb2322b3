#ifndef QN_EFFECTS_VECTOR_H
#define QN_EFFECTS_VECTOR_H

#include "QNEffects/Inc/Math/MathGeneral.h"
#include "uslscore/math/USFloat4.h"

struct AxisAngle;
class RandomNumberGenerator;

// The effects library's vectors: plain records, copied by value. An
// operation that builds a value writes it to its out parameter and returns
// that parameter, so calls chain.
//
// The normalize rule, shared by every Normalize: scale to length 1 unless the
// length is below EPSILON, which leaves the vector as it is; answer the
// length measured before scaling.

//================================================================//
// Vector2D
//================================================================//
struct Vector2D {

	float   x;
	float   y;

	//----------------------------------------------------------------//
	Vector2D& Add ( const Vector2D& v, Vector2D& out ) const {
		return out.Set ( this->x + v.x, this->y + v.y );
	}

	//----------------------------------------------------------------//
	// The signed area: x v.y - y v.x.
	float Cross ( const Vector2D& v ) const {
		return this->x * v.y - this->y * v.x;
	}

	//----------------------------------------------------------------//
	float Dot ( const Vector2D& v ) const {
		return this->x * v.x + this->y * v.y;
	}

	//----------------------------------------------------------------//
	float Length () const {
		return std::sqrt ( this->LengthSquared ());
	}

	//----------------------------------------------------------------//
	float LengthSquared () const {
		return this->Dot ( *this );
	}

	//----------------------------------------------------------------//
	float Normalize () {
		float fLength = this->Length ();
		if ( fLength >= EPSILON ) {
			this->Scale ( 1.0f / fLength, *this );
		}
		return fLength;
	}

	//----------------------------------------------------------------//
	Vector2D& Scale ( float s, Vector2D& out ) const {
		return out.Set ( this->x * s, this->y * s );
	}

	//----------------------------------------------------------------//
	Vector2D& Set ( float fX, float fY ) {
		this->x = fX;
		this->y = fY;
		return *this;
	}

	//----------------------------------------------------------------//
	Vector2D& Sub ( const Vector2D& v, Vector2D& out ) const {
		return out.Set ( this->x - v.x, this->y - v.y );
	}
};

//================================================================//
// Vector3D
//================================================================//
// Arrays of them are read with a caller-given stride.
struct Vector3D {

	float   x;
	float   y;
	float   z;

	//----------------------------------------------------------------//
	Vector3D& Add ( const Vector3D& v, Vector3D& out ) const {
		return out.Set ( this->x + v.x, this->y + v.y, this->z + v.z );
	}

	//----------------------------------------------------------------//
	Vector3D& Copy ( const Vector3D& v ) {
		return this->Set ( v.x, v.y, v.z );
	}

	//----------------------------------------------------------------//
	// Right-handed: ( y v.z - z v.y, z v.x - x v.z, x v.y - y v.x ).
	Vector3D& Cross ( const Vector3D& v, Vector3D& out ) const {
		return out.Set (
			this->y * v.z - this->z * v.y,
			this->z * v.x - this->x * v.z,
			this->x * v.y - this->y * v.x
		);
	}

	//----------------------------------------------------------------//
	float DistanceSquared ( const Vector3D& v ) const {
		Vector3D d;
		return this->Sub ( v, d ).LengthSquared ();
	}

	//----------------------------------------------------------------//
	float Dot ( const Vector3D& v ) const {
		return this->x * v.x + this->y * v.y + this->z * v.z;
	}

	//----------------------------------------------------------------//
	float Length () const {
		return std::sqrt ( this->LengthSquared ());
	}

	//----------------------------------------------------------------//
	float LengthSquared () const {
		return this->Dot ( *this );
	}

	//----------------------------------------------------------------//
	Vector3D& Scale ( float s, Vector3D& out ) const {
		return out.Set ( this->x * s, this->y * s, this->z * s );
	}

	//----------------------------------------------------------------//
	Vector3D& Set ( float fX, float fY, float fZ ) {
		this->x = fX;
		this->y = fY;
		this->z = fZ;
		return *this;
	}

	//----------------------------------------------------------------//
	Vector3D& Sub ( const Vector3D& v, Vector3D& out ) const {
		return out.Set ( this->x - v.x, this->y - v.y, this->z - v.z );
	}

	//----------------------------------------------------------------//
	Vector3D& operator += ( const Vector3D& v ) { return this->Add ( v, *this ); }
	Vector3D& operator -= ( const Vector3D& v ) { return this->Sub ( v, *this ); }
	Vector3D& operator *= ( float s ) { return this->Scale ( s, *this ); }
	// Multiplies by 1 / s.
	Vector3D& operator /= ( float s ) { return this->Scale ( 1.0f / s, *this ); }

	//----------------------------------------------------------------//
	// ( this x v ) by the normalize rule; a product shorter than EPSILON is
	// replaced by this x a, a = ( 1, 0, 0 ) where |v.x| < 0.5, else ( 0, 1, 0 ).
	Vector3D&   CrossUnit           ( Vector3D& out, const Vector3D& v ) const;
	// A copy of this by the normalize rule; outLength, when given, receives
	// the length.
	Vector3D&   GetNormalized       ( Vector3D& out, float* outLength = nullptr ) const;
	float       Normalize           ();
	// A unit vector, or ( 0, 0, -1 ) for one shorter than EPSILON.
	Vector3D&   NormalizeOr         ( Vector3D& out, float* outLength = nullptr ) const;
	// The part of vTestNormal perpendicular to this, normalised (both must be
	// unit); a vTestNormal almost parallel to this is replaced by an axis
	// ( 1, 0, 0 ) where its |x| < 0.5, else ( 0, 1, 0 ).
	Vector3D&   PerpendicularUnit   ( Vector3D& out, const Vector3D& vTestNormal ) const;
};

//================================================================//
// Vector4D
//================================================================//
// Four floats on a 16-byte boundary: the unit of the lane operations below.
// Plane equations and matrix columns are read as Vector4D too.
struct alignas ( 16 ) Vector4D {

	float   x;
	float   y;
	float   z;
	float   w;

	//----------------------------------------------------------------//
	Vector4D& Set ( float fX, float fY, float fZ, float fW ) {
		this->x = fX;
		this->y = fY;
		this->z = fZ;
		this->w = fW;
		return *this;
	}
};

//================================================================//
// Lane operations
//================================================================//
// Four independent lanes of a Vector4D, worked on through the engine's
// USFloat4 (one SSE register on this target). A mask has all 32 bits of a
// lane set or clear. Each lane sees only the operations written, so the
// results have the bits of the same formula in scalars, except for the
// reciprocal square-root estimate (the processor's own) and what is built
// on it.

//----------------------------------------------------------------//
inline USFloat4 ToLanes ( const Vector4D& v ) {
	return USFloat4::Load ( &v.x );
}

//----------------------------------------------------------------//
inline Vector4D FromLanes ( USFloat4 lanes ) {
	Vector4D v;
	lanes.Store ( &v );
	return v;
}

inline Vector4D SimdSplat       ( float s ) { return FromLanes ( USFloat4::Splat ( s )); }
inline Vector4D SimdSet         ( float x, float y, float z, float w ) { return FromLanes ( USFloat4::Of ( x, y, z, w )); }

inline Vector4D SimdAdd         ( const Vector4D& a, const Vector4D& b ) { return FromLanes ( ToLanes ( a ) + ToLanes ( b )); }
inline Vector4D SimdSub         ( const Vector4D& a, const Vector4D& b ) { return FromLanes ( ToLanes ( a ) - ToLanes ( b )); }
inline Vector4D SimdMul         ( const Vector4D& a, const Vector4D& b ) { return FromLanes ( ToLanes ( a ) * ToLanes ( b )); }
// a where a < b (a > b), else b: a NaN in either lane gives b's.
inline Vector4D SimdMin         ( const Vector4D& a, const Vector4D& b ) { return FromLanes ( USFloat4::Min ( ToLanes ( a ), ToLanes ( b ))); }
inline Vector4D SimdMax         ( const Vector4D& a, const Vector4D& b ) { return FromLanes ( USFloat4::Max ( ToLanes ( a ), ToLanes ( b ))); }
// a b + c, rounded after the product and after the sum.
inline Vector4D SimdMulAdd      ( const Vector4D& a, const Vector4D& b, const Vector4D& c ) { return FromLanes (( ToLanes ( a ) * ToLanes ( b )) + ToLanes ( c )); }
// c - a b, computed as -( a b - c ).
inline Vector4D SimdNegMulSub   ( const Vector4D& a, const Vector4D& b, const Vector4D& c ) { return FromLanes ( -(( ToLanes ( a ) * ToLanes ( b )) - ToLanes ( c ))); }
// The sign bits cleared.
inline Vector4D SimdAbs         ( const Vector4D& a ) { return FromLanes ( USFloat4::AndNot ( ToLanes ( a ), USFloat4::SplatBits ( 0x80000000 ))); }
inline Vector4D SimdOr          ( const Vector4D& a, const Vector4D& b ) { return FromLanes ( USFloat4::Or ( ToLanes ( a ), ToLanes ( b ))); }
// ( a and not mask ) or ( b and mask ).
inline Vector4D SimdSelect      ( const Vector4D& a, const Vector4D& b, const Vector4D& mask ) {
	const USFloat4 m = ToLanes ( mask );
	return FromLanes ( USFloat4::Or ( USFloat4::AndNot ( ToLanes ( a ), m ), USFloat4::And ( ToLanes ( b ), m )));
}
// ( a.x, a.y, a.z, b.w ).
inline Vector4D SimdInsertW     ( const Vector4D& a, const Vector4D& b ) {
	const USFloat4 la = ToLanes ( a );
	const USFloat4 zw = USFloat4::Pick < 2, 2, 3, 3 >( la, ToLanes ( b ));
	return FromLanes ( USFloat4::Pick < 0, 1, 0, 2 >( la, zw ));
}
// ( a.x, b.x, a.y, b.y ) and ( a.z, b.z, a.w, b.w ).
inline Vector4D SimdUnpackLow   ( const Vector4D& a, const Vector4D& b ) { return FromLanes ( USFloat4::UnpackLow ( ToLanes ( a ), ToLanes ( b ))); }
inline Vector4D SimdUnpackHigh  ( const Vector4D& a, const Vector4D& b ) { return FromLanes ( USFloat4::UnpackHigh ( ToLanes ( a ), ToLanes ( b ))); }

//----------------------------------------------------------------//
// ( ax bx + ay by ) + az bz in every lane.
inline Vector4D SimdDot3 ( const Vector4D& a, const Vector4D& b ) {
	const USFloat4 p = ToLanes ( a ) * ToLanes ( b );
	return FromLanes (( p.Lane < 0 >() + p.Lane < 1 >()) + p.Lane < 2 >());
}

//----------------------------------------------------------------//
// ( ax bx + ay by ) + ( az bz + aw bw ) in every lane.
inline Vector4D SimdDot4 ( const Vector4D& a, const Vector4D& b ) {
	const USFloat4 p = ToLanes ( a ) * ToLanes ( b );
	const USFloat4 pairs = p + USFloat4::Pick < 1, 0, 3, 2 >( p, p );
	return FromLanes ( pairs + USFloat4::Pick < 2, 3, 0, 1 >( pairs, pairs ));
}

inline Vector4D SimdCmpEq       ( const Vector4D& a, const Vector4D& b ) { return FromLanes ( USFloat4::MaskEq ( ToLanes ( a ), ToLanes ( b ))); }
inline Vector4D SimdCmpGt       ( const Vector4D& a, const Vector4D& b ) { return FromLanes ( USFloat4::MaskGt ( ToLanes ( a ), ToLanes ( b ))); }
inline Vector4D SimdCmpLt       ( const Vector4D& a, const Vector4D& b ) { return FromLanes ( USFloat4::MaskLt ( ToLanes ( a ), ToLanes ( b ))); }
inline bool     SimdAllEq       ( const Vector4D& a, const Vector4D& b ) { return USFloat4::AllSet ( USFloat4::MaskEq ( ToLanes ( a ), ToLanes ( b ))); }
inline bool     SimdAllGt       ( const Vector4D& a, const Vector4D& b ) { return USFloat4::AllSet ( USFloat4::MaskGt ( ToLanes ( a ), ToLanes ( b ))); }
inline bool     SimdAllLt       ( const Vector4D& a, const Vector4D& b ) { return USFloat4::AllSet ( USFloat4::MaskLt ( ToLanes ( a ), ToLanes ( b ))); }

// The processor's estimate of 1 / sqrt ( a ).
inline Vector4D SimdRsqrtEstimate ( const Vector4D& a ) { return FromLanes ( USFloat4::RsqrtEstimate ( ToLanes ( a ))); }

//----------------------------------------------------------------//
// sqrt ( a ) from the estimate with one Newton step: y = rsqrt ( a ), s = a y,
// s + ( 0.5 s )( 1 - s y ). Lanes of a equal to 0 give 0 (the estimate is
// infinite there).
inline Vector4D SimdSqrt ( const Vector4D& a ) {
	const USFloat4 la = ToLanes ( a );
	const USFloat4 y = USFloat4::RsqrtEstimate ( la );
	const USFloat4 s = la * y;
	const USFloat4 root = s + ( USFloat4::Splat ( 0.5f ) * s ) * ( USFloat4::Splat ( 1.0f ) - s * y );
	const USFloat4 zero = USFloat4::Splat ( 0.0f );
	return FromLanes ( USFloat4::AndNot ( root, USFloat4::MaskEq ( la, zero )));
}

//================================================================//
// Direction and angle functions
//================================================================//

//----------------------------------------------------------------//
// The axis a degenerate direction falls back on: ( 1, 0, 0 ) unless v
// leans toward x ( |v.x| >= 0.5 ), then ( 0, 1, 0 ).
inline Vector3D AxisAwayFrom ( const Vector3D& v ) {
	return Abs ( v.x ) < 0.5f ? Vector3D { 1.0f, 0.0f, 0.0f } : Vector3D { 0.0f, 1.0f, 0.0f };
}

// The angle in degrees, about the unit axis, from a to b, each taken
// without its part along the axis; 0 when either part is shorter than
// EPSILON.
float       SignedAngleAbout    ( const Vector3D& a, const Vector3D& b, const Vector3D& axis );
// The pitch ( x ) and yaw ( y ) in degrees that turn ( 0, 0, 1 ) toward v;
// z is 0.
Vector3D&   DirectionToEuler    ( const Vector3D& v, Vector3D& out );

//----------------------------------------------------------------//
// The angle in degrees between unit vectors: acos of the dot where that is
// steep (|dot| > 0.707), else from the sine.
float       AngleBetween        ( const Vector3D& a, const Vector3D& b );
// AngleBetween of the NormalizeOr directions.
float       AngleBetweenDirections ( const Vector3D& a, const Vector3D& b );
// The axis and SignedAngleAbout ( a, b, axis ).
AxisAngle&  AxisAngleAbout      ( AxisAngle& out, const Vector3D& a, const Vector3D& b, const Vector3D& axis );
// The turn from unit a to unit b; for (anti)parallel ones about an axis
// across a, by 0 or 180 degrees.
AxisAngle&  RotationBetween     ( AxisAngle& out, const Vector3D& a, const Vector3D& b );
// The same for any two directions, normalised first (normalize rule).
AxisAngle&  RotationBetweenDirections ( AxisAngle& out, const Vector3D& a, const Vector3D& b );
// The spherical blend of a and b at t, the angle measured on NormalizeOr
// copies when asked; (anti)parallel directions give a.
Vector3D&   SlerpDirection      ( Vector3D& out, const Vector3D& a, const Vector3D& b, float t, bool bNormalize );
// a turned toward b by at most maxDegrees; b itself once it is near enough.
Vector3D&   RotateTowards       ( Vector3D& out, const Vector3D& a, const Vector3D& b, float fMaxDegrees, bool bNormalize );
// v in the plane of the unit n, normalised; false for v along n.
bool        ProjectOntoPlaneUnit ( Vector3D& out, const Vector3D& v, const Vector3D& n );
float       ElevationDeg        ( const Vector3D& v );
float       HeadingDeg          ( const Vector3D& v );
float       HorizontalLength    ( const Vector3D& v );
// No component apart by more than fTolerance.
bool        NearlyEqual3        ( const Vector3D& a, const Vector3D& b, float fTolerance );
// A unit direction about +x whose cosine with +x lies between fCosMax and
// fCosMin, from two draws of the generator.
Vector3D&   RandomDirectionInCone ( Vector3D& out, RandomNumberGenerator& generator, float fCosMin, float fCosMax );

//================================================================//
// Packed unit vectors
//================================================================//
// Components held to [-1, 1], scaled, truncated toward zero and stored as
// two's-complement fields: 10:10:10 has x, y, z in bits 0-9, 10-19, 20-29
// (scale 511); 11:11:10 has x in bits 0-10 and y in bits 11-21 (scale 1023)
// and z in bits 22-31 (scale 511). A component that is not a number packs
// as 0.
u32         PackNormal101010    ( const Vector3D& v );
Vector3D    UnpackNormal101010  ( u32 uWord );
u32         PackNormal111110    ( const Vector3D& v );
Vector3D    UnpackNormal111110  ( u32 uWord );

#endif
