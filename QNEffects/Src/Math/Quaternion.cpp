/*
 * Turns rotations from one form into another, blends them and packs them into 32 or 48 bits, with
 * unit quaternions as the common form. AxisAngle reaches Euler angles and matrices by way of a
 * Quaternion, and ToEuler goes on through Matrix4x4. The builders from vectors and the blends end
 * in Normalize where their arithmetic does not give unit length by itself, since Rotate and
 * ToMatrix rely on that length. Results are written through Set, whose arguments are computed
 * first, so an output may be one of the inputs in Multiply, Add and Scale. Packing and unpacking
 * share their scales, offsets and field positions and must be changed together.
 */
#include "QNEffects/Src/Math/Matrix.h"
#include "QNEffects/Src/Math/Quaternion.h"

namespace {

// Directions whose dot product is below this are taken as opposite.
constexpr float kfOppositeDot       = -0.99925f;
// Pairs at least this close interpolate linearly.
constexpr float kfSlerpLinearDot    = 0.999f;

// The packers' scales: the offsets times the square root of 2, as floats;
// the unpackers multiply by their reciprocals.
constexpr float kfPackScale15       = 23169.767578125f;
// Beside a larger component of a unit quaternion, no other can exceed 1 / sqrt ( 2 ), about
// 0.7071. Here 0.7071 * 723.37 is 511.5, and with the offset of 511.5 the values run from 0 to
// 1023, the full range of ten bits.
constexpr float kfPackScale10       = 723.3702392578125f;
constexpr float kfUnpackScale15     = 1.0f / kfPackScale15;
constexpr float kfUnpackScale10     = 1.0f / kfPackScale10;

// Where the three stored fields of a packed quaternion start, in index order.
constexpr u32 kaFieldShifts48 [ 3 ] = { 32, 17, 2 };
// Bits 0 and 1 hold the index of the dropped component in both formats. The fields above it are 10
// bits wide here and 15 bits wide in the 48-bit form.
constexpr u32 kaFieldShifts32 [ 3 ] = { 22, 12, 2 };

//----------------------------------------------------------------//
// The index of the largest magnitude; the earlier index wins ties.
u32 LargestComponent ( const float c [ 4 ]) {
	u32 uLargest = 0;
	for ( u32 i = 1; i < 4; ++i ) {
		if ( Abs ( c [ i ]) > Abs ( c [ uLargest ])) {
			uLargest = i;
		}
	}
	return uLargest;
}

//----------------------------------------------------------------//
u64 Pack ( const Quaternion& q, float fScale, float fOffset, u32 uFieldMask, const u32 aShifts [ 3 ]) {

	const float c [ 4 ] = { q.x, q.y, q.z, q.w };
	u32 uDropped = LargestComponent ( c );
	// q and -q are the same rotation, so flipping the sign of the scale makes the dropped
	// component count as positive. Unpack depends on this, as it takes the positive root.
	float k = c [ uDropped ] < 0.0f ? -fScale : fScale;

	u64 uPacked = uDropped;
	u32 uField = 0;
	for ( u32 i = 0; i < 4; ++i ) {
		if ( i == uDropped ) continue;
		// For ten bits, q = ( 0.6, 0, 0, -0.8 ) drops w and flips signs: x becomes 511.5 - 434.02,
		// cut to 77, which unpacks to about -0.6007. The mask keeps a value outside the range from
		// spilling into the neighbouring field.
		u32 uValue = ( u32 )TruncateToInt ( fOffset + k * c [ i ]) & uFieldMask;
		// uField moves on only for a stored component, so the three kept ones fill the shifts in
		// x, y, z, w order whichever was dropped.
		uPacked |= ( u64 )uValue << aShifts [ uField++ ];
	}
	return uPacked;
}

//----------------------------------------------------------------//
// The three stored values a, b, c with the dropped one rebuilt from the unit
// length, placed by its index. Fields that do not come from a unit
// quaternion can sum to more than 1: the dropped one is then 0, not NaN.
Quaternion& Unpack ( u32 uDropped, float a, float b, float c, Quaternion& out ) {

	float fRest = 1.0f - a * a - b * b - c * c;
	float fDropped = std::sqrt ( fRest > 0.0f ? fRest : 0.0f );

	float values [ 4 ];
	const float stored [ 3 ] = { a, b, c };
	u32 uStored = 0;
	for ( u32 i = 0; i < 4; ++i ) {
		// uStored advances only when a stored value is used, which mirrors the skip in Pack.
		values [ i ] = i == uDropped ? fDropped : stored [ uStored++ ];
	}
	return out.Set ( values [ 0 ], values [ 1 ], values [ 2 ], values [ 3 ]);
}

//----------------------------------------------------------------//
// The shortest turn of a unit axis onto the unit v, from their dot product
// and cross product; opposite ones turn half about halfTurnAxis.
Quaternion& ShortestTurn ( Quaternion& q, float fDot, const Vector3D& cross, const Vector3D& halfTurnAxis ) {
	float c = Clamp ( fDot, -1.0f, 1.0f );
	// s is twice the cosine of half the angle. The clamp above keeps rounding in the dot product
	// from making the root's argument negative.
	float s = std::sqrt ( 2.0f * c + 2.0f );
	// Near a half turn s goes to 0 and the cross product loses its direction, so a fixed axis
	// takes over. The limit is reached at about 177.8 degrees.
	if ( c - kfOppositeDot < 0.0f ) {
		q.Set ( halfTurnAxis, 0.0f );
	}
	else {
		// The cross product has the length sin of the angle, and dividing by s leaves the sine of
		// half of it. At 90 degrees s is 1.4142, so the vector part has length 0.7071 and w is
		// 0.7071.
		q.Set ( cross.x / s, cross.y / s, cross.z / s, s / 2.0f );
	}
	q.Normalize ();
	return q;
}

//----------------------------------------------------------------//
float Unpacked ( u32 uField, float fOffset, float fUnscale ) {
	return (( float )uField - fOffset ) * fUnscale;
}

} // namespace

//================================================================//
// AxisAngle
//================================================================//

//----------------------------------------------------------------//
AxisAngle& AxisAngle::FromEuler ( const Vector3D& angles ) {
	Quaternion q;
	return q.FromEuler ( angles ).ToAxisAngle ( *this );
}

//----------------------------------------------------------------//
AxisAngle& AxisAngle::FromMatrix ( const Matrix4x4& m ) {
	Quaternion q;
	// The normalised form is used because ToAxisAngle takes the arc cosine of w, which must lie
	// within -1 and 1.
	return q.FromMatrixNormalized ( m ).ToAxisAngle ( *this );
}

//----------------------------------------------------------------//
Vector3D& AxisAngle::ToEuler ( Vector3D& out ) const {
	Quaternion q;
	return q.FromAxisAngle ( *this ).ToEuler ( out );
}

//================================================================//
// Quaternion
//================================================================//

//----------------------------------------------------------------//
Quaternion& Quaternion::Add ( const Quaternion& b, Quaternion& out ) const {
	return out.Set ( this->x + b.x, this->y + b.y, this->z + b.z, this->w + b.w );
}

//----------------------------------------------------------------//
// The image of +Z stays the third axis of a basis whose second axis is the
// part of up across it.
Quaternion& Quaternion::AlignUp ( const Vector3D& up, Quaternion& out ) const {

	Vector3D forward;
	// Rotate hands back forward itself, so Normalize works on it in place.
	this->Rotate ( forward, { 0.0f, 0.0f, 1.0f }).Normalize ();
	Vector3D side;
	// The side axis comes first, as up cross forward, and the new up is then built across both.
	// For no rotation and up along y, side is ( 1, 0, 0 ) and the basis stays as it was.
	up.CrossUnit ( side, forward );
	Vector3D newUp;
	forward.Cross ( side, newUp );

	Matrix4x4 basis;
	return out.FromMatrixNormalized ( basis.FromAxes ( side, newUp, forward ));
}

//----------------------------------------------------------------//
Quaternion& Quaternion::Barycentric ( Quaternion& out, const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, float f, float g ) {

	float fSum = f + g;
	Quaternion toQ1;
	Quaternion toQ2;
	// Both partial turns start at q0 and go f + g of the way, and the split between them is g's
	// share. f = 1, g = 0 ends at q1, and f = 0, g = 1 ends at q2.
	q0.Slerp ( toQ1, q1, fSum, true );
	q0.Slerp ( toQ2, q2, fSum, true );
	// at f + g = 0 both ends are q0 and the split does not matter
	float fSplit = fSum == 0.0f ? 0.0f : g / fSum;
	return toQ1.Slerp ( out, toQ2, fSplit, true );
}

//----------------------------------------------------------------//
Quaternion& Quaternion::Copy ( const Quaternion& q ) {
	return this->Set ( q.x, q.y, q.z, q.w );
}

//----------------------------------------------------------------//
float Quaternion::Dot ( const Quaternion& b ) const {
	return this->x * b.x + this->y * b.y + this->z * b.z + this->w * b.w;
}

//----------------------------------------------------------------//
Quaternion& Quaternion::Exp ( const Vector3D& v ) {
	float a = v.Length ();
	Vector3D axis;
	// sin ( a ) / a tends to 1 as a goes to 0, so the small case avoids 0 / 0 without a jump. The
	// length of v is half the rotation angle in radians: ( 0, 0, 0.7854 ) gives ( 0, 0, 0.7071,
	// 0.7071 ), a turn of 90 degrees.
	v.Scale ( Abs ( a ) >= EPSILON ? std::sin ( a ) / a : 1.0f, axis );
	return this->Set ( axis, std::cos ( a ));
}

//----------------------------------------------------------------//
// A negative half angle is taken half a turn on: the same rotation, every
// component negated.
Quaternion& Quaternion::FromAxisAngle ( const AxisAngle& a ) {
	float h = a.angle / 2.0f;
	if ( h < 0.0f ) {
		h += 180.0f;
	}
	// The axis is taken as unit and is not normalised. Its length would carry over into the vector
	// part and the result would not be unit.
	float s = SinDeg ( h );
	return this->Set ( a.x * s, a.y * s, a.z * s, CosDeg ( h ));
}

//----------------------------------------------------------------//
Quaternion& Quaternion::FromDirection ( const Vector3D& v ) {
	Vector3D angles;
	return this->FromEuler ( DirectionToEuler ( v, angles ));
}

//----------------------------------------------------------------//
Quaternion& Quaternion::FromEuler ( const Vector3D& angles ) {

	// Half angles, because a quaternion carries half the rotation. The terms below are the product
	// of the z, y and x quaternions in that order, matching Matrix4x4::FromEuler. An x angle of 90
	// alone gives ( 0.7071, 0, 0, 0.7071 ).
	float cx = CosDeg ( angles.x / 2.0f );
	float sx = SinDeg ( angles.x / 2.0f );
	float cy = CosDeg ( angles.y / 2.0f );
	float sy = SinDeg ( angles.y / 2.0f );
	float cz = CosDeg ( angles.z / 2.0f );
	float sz = SinDeg ( angles.z / 2.0f );

	return this->Set (
		cz * sx * cy - sz * cx * sy,
		cz * cx * sy + sz * sx * cy,
		sz * cx * cy - cz * sx * sy,
		sz * sx * sy + cz * cx * cy
	);
}

//----------------------------------------------------------------//
// From the trace when it is large enough, else from the largest diagonal
// element (a later one wins only when strictly larger).
Quaternion& Quaternion::FromMatrix ( const Matrix4x4& matrix ) {

	const float* m = matrix.m;
	// For an orthonormal rotation part, t is 4 w^2. Above 1 it makes s = 4 w greater than 2, a
	// divisor well away from 0.
	float t = m [ 0 ] + m [ 5 ] + m [ 10 ] + 1.0f;
	if ( t > 1.0f ) {
		float s = 2.0f * std::sqrt ( t );
		return this->Set (( m [ 6 ] - m [ 9 ]) / s, ( m [ 8 ] - m [ 2 ]) / s, ( m [ 1 ] - m [ 4 ]) / s, s / 4.0f );
	}

	// Here w is at most a half, so one of x, y and z is at least a half. Solving for the largest
	// keeps s, four times that component, at 2 or more.
	int iLargest = m [ 5 ] > m [ 0 ] ? 5 : 0;
	if ( m [ 10 ] > m [ iLargest ]) {
		iLargest = 10;
	}
	if ( iLargest == 0 ) {
		float s = 2.0f * std::sqrt ( 1.0f + m [ 0 ] - m [ 5 ] - m [ 10 ]);
		return this->Set ( s / 4.0f, ( m [ 4 ] + m [ 1 ]) / s, ( m [ 8 ] + m [ 2 ]) / s, ( m [ 6 ] - m [ 9 ]) / s );
	}
	if ( iLargest == 5 ) {
		float s = 2.0f * std::sqrt ( 1.0f + m [ 5 ] - m [ 0 ] - m [ 10 ]);
		return this->Set (( m [ 4 ] + m [ 1 ]) / s, s / 4.0f, ( m [ 9 ] + m [ 6 ]) / s, ( m [ 8 ] - m [ 2 ]) / s );
	}
	// A half turn about z has the diagonal -1, -1, 1. Then t is 0, s is 2 * sqrt ( 4 ) = 4, z is 1
	// and the others are 0.
	float s = 2.0f * std::sqrt ( 1.0f + m [ 10 ] - m [ 0 ] - m [ 5 ]);
	return this->Set (( m [ 8 ] + m [ 2 ]) / s, ( m [ 9 ] + m [ 6 ]) / s, s / 4.0f, ( m [ 1 ] - m [ 4 ]) / s );
}

//----------------------------------------------------------------//
Quaternion& Quaternion::FromMatrixNormalized ( const Matrix4x4& m ) {
	// Normalize answers the old length and not the quaternion, so the chain cannot be returned
	// directly.
	this->FromMatrix ( m ).Normalize ();
	return *this;
}

//----------------------------------------------------------------//
Quaternion& Quaternion::FromRotationVector ( const Vector3D& v ) {
	float fAngle = v.Length ();
	float s = std::sin ( fAngle / 2.0f );
	Vector3D axis;
	// Unlike in Exp, the length of v is the whole angle in radians, so the factor is sin ( angle /
	// 2 ) / angle, which tends to 0.5 for small angles. ( 0, 0, 1.5708 ) gives z = 0.7071.
	v.Scale ( Abs ( s ) >= EPSILON ? s / fAngle : 0.5f, axis );
	return this->Set ( axis, std::cos ( fAngle / 2.0f ));
}

//----------------------------------------------------------------//
Quaternion& Quaternion::FromTo ( const Vector3D& from, const Vector3D& to, const Vector3D& fallbackAxis ) {

	Vector3D c;
	from.Cross ( to, c );
	float d = Clamp ( from.Dot ( to ), -1.0f, 1.0f );

	// Vectors that are almost opposite have no usable cross product, so a half turn is made about
	// an axis across from, chosen with the help of fallbackAxis.
	if ( d < kfOppositeDot ) {
		Vector3D axis;
		from.PerpendicularUnit ( axis, fallbackAxis );
		return this->FromAxisAngle ({ axis.x, axis.y, axis.z, 180.0f });
	}

	// The same half-angle step as in ShortestTurn, and it also needs from and to to be unit
	// vectors.
	float s = std::sqrt (( d + 1.0f ) * 2.0f );
	this->Set ( c.x / s, c.y / s, c.z / s, s / 2.0f ).Normalize ();
	return *this;
}

//----------------------------------------------------------------//
Quaternion& Quaternion::FromYTo ( const Vector3D& v ) {
	// ( v.z, 0, -v.x ) is +Y cross v with the zeros worked out, and v.y is their dot product. For
	// v = ( 1, 0, 0 ) the result is ( 0, 0, -0.7071, 0.7071 ), 90 degrees from y to x. For v
	// opposite +Y the half turn goes about z.
	return ShortestTurn ( *this, v.y, { v.z, 0.0f, -v.x }, { 0.0f, 0.0f, 1.0f });
}

//----------------------------------------------------------------//
Quaternion& Quaternion::FromZTo ( const Vector3D& v ) {
	// ( -v.y, v.x, 0 ) is +Z cross v, and the fallback axis y is across Z, so a half turn about it
	// takes +Z to -Z.
	return ShortestTurn ( *this, v.z, { -v.y, v.x, 0.0f }, { 0.0f, 1.0f, 0.0f });
}

//----------------------------------------------------------------//
float Quaternion::Length () const {
	return std::sqrt ( this->LengthSquared ());
}

//----------------------------------------------------------------//
float Quaternion::LengthSquared () const {
	return this->Dot ( *this );
}

//----------------------------------------------------------------//
Quaternion& Quaternion::Log ( Quaternion& out ) const {

	Vector3D v { this->x, this->y, this->z };
	// At w = 1 or -1 the sine below would be 0, and beyond them the arc cosine is undefined, so
	// the vector part is then kept as it is.
	if ( Abs ( this->w ) < 1.0f ) {
		float a = std::acos ( this->w );
		if ( a >= EPSILON ) {
			// The vector part has length sin ( a ), so this stretches it to a, half the rotation
			// angle in radians. ( 0, 0, 0.7071, 0.7071 ) gives z = 0.7854, which Exp turns back.
			// Below EPSILON the factor is almost 1 and is left out.
			v *= a / std::sin ( a );
		}
	}
	return out.Set ( v, 0.0f );
}

//----------------------------------------------------------------//
Quaternion& Quaternion::LogFromAxisAngle ( const AxisAngle& a ) {
	// The angle is in degrees while the logarithm is in radians, so it is converted here. 90
	// degrees gives 0.7854 times the axis, with no need of sine or arc cosine.
	float fHalf = a.angle * DEG_TO_RAD / 2.0f;
	return this->Set ( a.x * fHalf, a.y * fHalf, a.z * fHalf, 0.0f );
}

//----------------------------------------------------------------//
// +Z onto forward first, then about forward until the image of +Y leans
// toward up.
Quaternion& Quaternion::LookRotation ( const Vector3D& forward, const Vector3D& up ) {

	Quaternion toForward;
	toForward.FromZTo ( forward );
	Vector3D turnedUp;
	toForward.Rotate ( turnedUp, { 0.0f, 1.0f, 0.0f });
	// The angle is measured about forward, so the second turn leaves the image of +Z where it is.
	// forward must be unit for both steps.
	float fAngle = SignedAngleAbout ( turnedUp, up, forward );

	Quaternion aboutForward;
	aboutForward.FromAxisAngle ({ forward.x, forward.y, forward.z, fAngle });
	// The right-hand factor applies first: toForward, then the turn about forward.
	return aboutForward.Multiply ( *this, toForward );
}

//----------------------------------------------------------------//
Quaternion& Quaternion::Multiply ( Quaternion& out, const Quaternion& b ) const {
	const Quaternion& a = *this;
	// out may be this or b, because all four sums are formed before Set stores the first. As
	// rotations, b applies first and this second.
	return out.Set (
		a.x * b.w + a.w * b.x + a.y * b.z - a.z * b.y,
		a.y * b.w + a.w * b.y + a.z * b.x - a.x * b.z,
		a.z * b.w + a.w * b.z + a.x * b.y - a.y * b.x,
		a.w * b.w - ( a.x * b.x + a.y * b.y + a.z * b.z )
	);
}

//----------------------------------------------------------------//
Quaternion& Quaternion::Nlerp ( Quaternion& out, const Quaternion& b, float t ) const {
	Quaternion step;
	Quaternion scaled;
	// No sign is chosen here, so the caller decides which of b and -b is meant, as Slerp does.
	// Halfway from no turn to 90 degrees about z, ( 0, 0, 0.3536, 0.8536 ) normalises to ( 0, 0,
	// 0.3827, 0.9239 ), 45 degrees.
	b.Sub ( *this, step ).Scale ( t, scaled );
	this->Add ( scaled, out ).Normalize ();
	return out;
}

//----------------------------------------------------------------//
Quaternion& Quaternion::NlerpShortest ( Quaternion& out, const Quaternion& a, const Quaternion& b, float t, bool bShortest ) {
	// a's weight changes sign and not b's, so with opposed inputs the result starts at -a and ends
	// at b. -a is the same rotation as a.
	float fWeightA = ( bShortest && a.Dot ( b ) < 0.0f ) ? t - 1.0f : 1.0f - t;
	Quaternion fromA;
	Quaternion fromB;
	a.Scale ( fWeightA, fromA ).Add ( b.Scale ( t, fromB ), out ).Normalize ();
	return out;
}

//----------------------------------------------------------------//
float Quaternion::Normalize () {
	float fLength = this->Length ();
	// Too short to give a direction, so the result is the identity and not a division by almost 0.
	// The answered length lets a caller notice.
	if ( fLength < EPSILON ) {
		this->SetIdentity ();
		return fLength;
	}
	this->Scale ( 1.0f / fLength, *this );
	// Rounding can leave w slightly past 1, which the arc cosines in Log, ScaleRotation and
	// ToAxisAngle could not take.
	this->w = Clamp ( this->w, -1.0f, 1.0f );
	return fLength;
}

//----------------------------------------------------------------//
// q ( v, 0 ), then that times q*.
Vector3D& Quaternion::Rotate ( Vector3D& out, const Vector3D& v ) const {
	Quaternion pure;
	Quaternion conjugate;
	Quaternion half;
	Quaternion turned;
	this->Multiply ( half, pure.Set ( v, 0.0f ));
	// The conjugate stands in for the inverse, which is right for a unit quaternion only. Any
	// other length would scale the vector by its square.
	half.Multiply ( turned, conjugate.Set ( -this->x, -this->y, -this->z, this->w ));
	return out.Set ( turned.x, turned.y, turned.z );
}

//----------------------------------------------------------------//
Quaternion& Quaternion::Scale ( float s, Quaternion& out ) const {
	return out.Set ( this->x * s, this->y * s, this->z * s, this->w * s );
}

//----------------------------------------------------------------//
// The slerp weights from the identity, linear ones for a rotation close to
// it or a tiny t; normalising stands in for the division by the sine.
Quaternion& Quaternion::ScaleRotation ( Quaternion& out, float t ) const {

	float p = t;
	float r = 1.0f - t;
	// At w = 1 both sines would be 0 and nothing would be left to normalise, so the plain weights
	// t and 1 - t stay in use there.
	if ( Abs ( this->w ) < kfSlerpLinearDot && t > EPSILON ) {
		float a = std::acos ( this->w );
		p = std::sin ( t * a );
		r = std::sin (( 1.0f - t ) * a );
	}
	// The identity adds to w alone. For a negative w its weight is subtracted, so the two terms
	// share a sign for t from 0 to 1 and do not cancel. 90 degrees about z with t = 0.5 has both
	// weights at 0.3827 and ends at 45 degrees.
	float fW = this->w >= 0.0f ? this->w * p + r : this->w * p - r;
	out.Set ( this->x * p, this->y * p, this->z * p, fW ).Normalize ();
	return out;
}

//----------------------------------------------------------------//
Quaternion& Quaternion::Set ( float fX, float fY, float fZ, float fW ) {
	this->x = fX;
	this->y = fY;
	this->z = fZ;
	this->w = fW;
	return *this;
}

//----------------------------------------------------------------//
Quaternion& Quaternion::Set ( const Vector3D& v, float fW ) {
	return this->Set ( v.x, v.y, v.z, fW );
}

//----------------------------------------------------------------//
Quaternion& Quaternion::SetIdentity () {
	return this->Set ( 0.0f, 0.0f, 0.0f, 1.0f );
}

//----------------------------------------------------------------//
// The sine weights of the angle between the two; normalising stands in for
// the division by the sine of that angle.
Quaternion& Quaternion::Slerp ( Quaternion& out, const Quaternion& b, float t, bool bShortest ) const {

	// A copy, because the sign may be flipped below and b must stay as it is.
	Quaternion target = b;
	float d = this->Dot ( b );
	if ( bShortest && d < 0.0f ) {
		// The negated target is the same rotation but lies on the near side, so the blend does not
		// go the long way round.
		target.Scale ( -1.0f, target );
		d = -d;
	}
	// For nearly equal inputs both sine weights shrink toward 0. The negated test also sends a NaN
	// dot product this way.
	if ( !( d < kfSlerpLinearDot )) {
		return this->Nlerp ( out, target, t );
	}

	float fAngle = AcosDeg ( d );
	Quaternion fromThis;
	Quaternion fromTarget;
	// From no turn to 90 degrees about z, fAngle is 45. At t = 1/3 the weights are sin 30 = 0.5
	// and sin 15 = 0.2588, and the normalised sum is ( 0, 0, 0.2588, 0.9659 ), a turn of 30
	// degrees.
	this->Scale ( SinDeg (( 1.0f - t ) * fAngle ), fromThis );
	target.Scale ( SinDeg ( t * fAngle ), fromTarget );
	fromThis.Add ( fromTarget, out ).Normalize ();
	return out;
}

//----------------------------------------------------------------//
Quaternion& Quaternion::Squad ( Quaternion& out, const Quaternion& q1, const Quaternion& a, const Quaternion& b, const Quaternion& q2, float t ) {
	Quaternion outer;
	Quaternion inner;
	// Shortest-path flipping is off in all three blends, so the signs of the four inputs are taken
	// as given and the caller has to match them.
	q1.Slerp ( outer, q2, t, false );
	a.Slerp ( inner, b, t, false );
	// The weight is 0 at t = 0 and t = 1, so the curve passes through q1 and q2. It peaks at 0.5
	// halfway, where a and b pull most.
	return outer.Slerp ( out, inner, 2.0f * t * ( 1.0f - t ), false );
}

//----------------------------------------------------------------//
Quaternion& Quaternion::Sub ( const Quaternion& b, Quaternion& out ) const {
	return out.Set ( this->x - b.x, this->y - b.y, this->z - b.z, this->w - b.w );
}

//----------------------------------------------------------------//
AxisAngle& Quaternion::ToAxisAngle ( AxisAngle& out ) const {
	Vector3D axis { this->x, this->y, this->z };
	float fLength = axis.Length ();
	// Without a vector part there is no axis to read, so x with angle 0 is answered. The negated
	// test catches a NaN length too.
	if ( !( fLength > 0.0f )) {
		out = { 1.0f, 0.0f, 0.0f, 0.0f };
		return out;
	}
	axis /= fLength;
	// The angle runs from 0 to 360 degrees, not to 180: w = -0.7071 gives 2 * 135 = 270.
	out = { axis.x, axis.y, axis.z, 2.0f * AcosDeg ( this->w )};
	return out;
}

//----------------------------------------------------------------//
Vector3D& Quaternion::ToEuler ( Vector3D& out ) const {
	Matrix4x4 rotation;
	// Going through the matrix gives the result the angle ranges of Matrix4x4::ToEuler.
	return this->ToMatrix ( rotation ).ToEuler ( out );
}

//----------------------------------------------------------------//
Matrix4x4& Quaternion::ToMatrix ( Matrix4x4& out ) const {
	return out.FromQuaternion ( *this );
}

//----------------------------------------------------------------//
// The swing that brings v's image back onto v, applied after this rotation,
// leaves the turn about v alone.
Quaternion& Quaternion::Twist ( Quaternion& out, const Vector3D& v ) const {
	Vector3D turned;
	Quaternion swingBack;
	// v must be unit, as FromTo needs. If this rotation already keeps v in place, the swing is the
	// identity and out is the whole rotation.
	swingBack.FromTo ( this->Rotate ( turned, v ), v, { 0.0f, 1.0f, 0.0f });
	return swingBack.Multiply ( out, *this );
}

//================================================================//
// Packed quaternions
//================================================================//

//----------------------------------------------------------------//
PackedQuaternion32 PackQuaternion32 ( const Quaternion& q ) {
	// The top field ends at bit 31 ( 22 + 10 bits ), so the cast drops nothing.
	return { ( u32 )Pack ( q, kfPackScale10, kQuatScale10, 0x3FF, kaFieldShifts32 )};
}

//----------------------------------------------------------------//
PackedQuaternion48 PackQuaternion48 ( const Quaternion& q ) {
	return { Pack ( q, kfPackScale15, kQuatScale15, 0x7FFF, kaFieldShifts48 )};
}

//----------------------------------------------------------------//
Quaternion& UnpackQuaternion32 ( u32 uWord, Quaternion& out ) {
	// The first field needs no mask, since the shift by 22 leaves just ten bits.
	return Unpack ( uWord & 3,
		Unpacked ( uWord >> 22, kQuatScale10, kfUnpackScale10 ),
		Unpacked (( uWord >> 12 ) & 0x3FF, kQuatScale10, kfUnpackScale10 ),
		Unpacked (( uWord >> 2 ) & 0x3FF, kQuatScale10, kfUnpackScale10 ),
		out
	);
}

//----------------------------------------------------------------//
Quaternion& UnpackQuaternion48 ( u32 uLowWord, u32 uHighWord, Quaternion& out ) {
	// The first field starts at bit 32 of the packed value and so opens the high word. Its mask
	// keeps 15 bits and ignores the rest. The low word holds the other two fields and the index.
	return Unpack ( uLowWord & 3,
		Unpacked ( uHighWord & 0x7FFF, kQuatScale15, kfUnpackScale15 ),
		Unpacked ( uLowWord >> 17, kQuatScale15, kfUnpackScale15 ),
		Unpacked (( uLowWord >> 2 ) & 0x7FFF, kQuatScale15, kfUnpackScale15 ),
		out
	);
}
