/*
 * Builds, combines, inverts and takes apart 4 x 4 transforms, with row r and column c held in
 * element c * 4 + r. The rotation, view, scaling and orthographic builders start from SetIdentity
 * and fill in what differs, while the perspective pair clears the array and the outer products
 * write all of it. Multiply gathers its result in a local matrix, which lets RotateByEuler and
 * ToEuler name one matrix as both input and output. Inverse handles general matrices and
 * RigidInverse rotation plus translation, while LookAt and the projections come with matching
 * inverse builders that must change together with them.
 */
#include "QNEffects/Src/Math/Matrix.h"
#include "QNEffects/Src/Math/Quaternion.h"
#include "QNEffects/Src/Math/Shape.h"

#include <algorithm>
#include <cstring>

namespace {

// The table is symmetric, so row or column order makes no difference to it. SetIdentity copies it
// whole, which also sets m15 to 1.
const float kaIdentity [ 16 ] = {
	1.0f, 0.0f, 0.0f, 0.0f,
	0.0f, 1.0f, 0.0f, 0.0f,
	0.0f, 0.0f, 1.0f, 0.0f,
	0.0f, 0.0f, 0.0f, 1.0f,
};

//----------------------------------------------------------------//
// Row r, column c.
float At ( const Matrix4x4& a, int r, int c ) {
	return a.m [ c * 4 + r ];
}

//----------------------------------------------------------------//
Vector3D Axis ( const Matrix4x4& a, int i ) {
	return { a.m [ i * 4 ], a.m [ i * 4 + 1 ], a.m [ i * 4 + 2 ]};
}

//----------------------------------------------------------------//
void SetAxis ( Matrix4x4& a, int i, const Vector3D& v ) {
	// The fourth element of the group, i * 4 + 3, keeps its old value, so FromAxes and
	// FromMatrix3x3 set the identity first.
	a.m [ i * 4 ] = v.x;
	a.m [ i * 4 + 1 ] = v.y;
	a.m [ i * 4 + 2 ] = v.z;
}

//----------------------------------------------------------------//
// A rotation part given row by row ( rows [ r ][ c ]), translation 0, m15 1.
void SetRotationRows ( Matrix4x4& a, const float rows [ 3 ][ 3 ]) {
	// The loops below leave elements 3, 7, 11 and 12 to 15 alone, so whatever the matrix held
	// there has to be cleared here.
	a.SetIdentity ();
	for ( int r = 0; r < 3; ++r ) {
		for ( int c = 0; c < 3; ++c ) {
			a.m [ c * 4 + r ] = rows [ r ][ c ];
		}
	}
}

//----------------------------------------------------------------//
// A rotation about axis ( 0 x, 1 y, 2 z ): cos on the two other diagonal
// places, sin where the first of them maps onto the second.
Matrix4x4& Rotation ( Matrix4x4& a, int axis, float fDegrees ) {
	a.SetIdentity ();
	if ( fDegrees == 0.0f ) return a;

	// The remainder keeps the axes in cyclic order. For axis 1 (y), u is 2 and v is 0, so s lands
	// in m8 and -s in m2, and 90 degrees turns z onto x.
	int u = ( axis + 1 ) % 3;
	int v = ( axis + 2 ) % 3;
	float c = CosDeg ( fDegrees );
	float s = SinDeg ( fDegrees );
	a.m [ u * 4 + u ] = c;
	a.m [ u * 4 + v ] = s;
	a.m [ v * 4 + u ] = -s;
	a.m [ v * 4 + v ] = c;
	return a;
}

} // namespace

//================================================================//
// Matrix3x3
//================================================================//

//----------------------------------------------------------------//
Matrix3x3& Matrix3x3::OuterProduct ( const Vector3D& v, const Vector3D& w ) {
	const float av [ 3 ] = { v.x, v.y, v.z };
	const float aw [ 3 ] = { w.x, w.y, w.z };
	for ( int k = 0; k < 3; ++k ) {
		for ( int i = 0; i < 3; ++i ) {
			// The factor from v runs fastest: element 3 (k = 1, i = 0) is v.x * w.y. Read as a
			// matrix, the result takes p to v times the dot product of w and p.
			this->m [ 3 * k + i ] = av [ i ] * aw [ k ];
		}
	}
	return *this;
}

//----------------------------------------------------------------//
Matrix3x3& Matrix3x3::Scale ( Matrix3x3& out, float s ) const {
	for ( int i = 0; i < 9; ++i ) {
		// Each element depends on its own counterpart alone, so out may be this matrix.
		out.m [ i ] = this->m [ i ] * s;
	}
	return out;
}

//----------------------------------------------------------------//
Matrix3x3& Matrix3x3::Set ( const float* pValues ) {
	// pValues must supply nine floats and must not overlap m, since memcpy does not allow for
	// overlap. Matrix4x4::Set uses memmove instead.
	memcpy ( this->m, pValues, sizeof ( this->m ));
	return *this;
}

//----------------------------------------------------------------//
Matrix3x3& Matrix3x3::operator += ( const Matrix3x3& other ) {
	for ( int i = 0; i < 9; ++i ) {
		this->m [ i ] += other.m [ i ];
	}
	return *this;
}

//----------------------------------------------------------------//
float* OuterProduct2D ( const Vector2D& a, const Vector2D& b, float* out ) {
	// out needs room for four floats. With a = ( 1, 2 ) and b = ( 3, 4 ) it receives 3, 6, 4, 8.
	out [ 0 ] = a.x * b.x;
	out [ 1 ] = a.y * b.x;
	out [ 2 ] = a.x * b.y;
	out [ 3 ] = a.y * b.y;
	return out;
}

//================================================================//
// Matrix4x4
//================================================================//

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::AxisScale ( const Vector3D& v, float a, float b ) {
	const float av [ 3 ] = { v.x, v.y, v.z };
	float rows [ 3 ][ 3 ];
	for ( int r = 0; r < 3; ++r ) {
		for ( int c = 0; c < 3; ++c ) {
			// This is b times the identity plus ( a - b ) v v^T. Along v the two parts add up to
			// a, and across v the second vanishes and leaves b. For v = ( 1, 0, 0 ), a = 3, b = 1
			// the diagonal is 3, 1, 1. A v that is not unit would scale the second part by its
			// squared length.
			rows [ r ][ c ] = ( r == c ? b : 0.0f ) + ( a - b ) * av [ r ] * av [ c ];
		}
	}
	SetRotationRows ( *this, rows );
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::Conjugate ( Matrix4x4& out, const Matrix4x4& a ) const {
	Matrix4x4 inverse;
	Matrix4x4 product;
	// For a singular matrix the inverse becomes the identity, and the result is then simply this
	// a.
	this->InverseOrIdentity ( inverse );
	// The inner product is finished before the outer one starts, and out is written last, so out
	// may be this matrix or a.
	return Multiply ( out, Multiply ( product, *this, a ), inverse );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::Copy ( const Matrix4x4& other ) {
	return this->Set ( other.m );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::FromAxes ( const Vector3D& x, const Vector3D& y, const Vector3D& z ) {
	this->SetIdentity ();
	SetAxis ( *this, 0, x );
	SetAxis ( *this, 1, y );
	SetAxis ( *this, 2, z );
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::FromAxesTransposed ( const Vector3D& a, const Vector3D& b, const Vector3D& c ) {
	// For orthonormal a, b and c this is the inverse of what FromAxes builds from them, which is
	// how RigidInverse uses it.
	const float rows [ 3 ][ 3 ] = {{ a.x, a.y, a.z }, { b.x, b.y, b.z }, { c.x, c.y, c.z }};
	SetRotationRows ( *this, rows );
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::FromAxisAngle ( const AxisAngle& a ) {
	Quaternion q;
	// Neither step normalises, so the axis must be unit for the result to be a rotation.
	return this->FromQuaternion ( q.FromAxisAngle ( a ));
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::FromEuler ( const Vector3D& angles ) {

	// The nine products below are Rz Ry Rx multiplied out. Quaternion::FromEuler uses the same
	// order, and ToEuler undoes it from the left, so the three must keep to one order.
	float cx = CosDeg ( angles.x );
	float sx = SinDeg ( angles.x );
	float cy = CosDeg ( angles.y );
	float sy = SinDeg ( angles.y );
	float cz = CosDeg ( angles.z );
	float sz = SinDeg ( angles.z );

	this->SetIdentity ();
	// Elements 0 to 2 are the image of the x axis. With angles ( 0, 90, 0 ) they become ( 0, 0, -1
	// ) and elements 8 to 10 become ( 1, 0, 0 ).
	this->m [ 0 ] = cy * cz;
	this->m [ 1 ] = cy * sz;
	this->m [ 2 ] = -sy;
	this->m [ 4 ] = sx * sy * cz - cx * sz;
	this->m [ 5 ] = cx * cz + sx * sy * sz;
	this->m [ 6 ] = sx * cy;
	this->m [ 8 ] = sx * sz + cx * sy * cz;
	this->m [ 9 ] = cx * sy * sz - sx * cz;
	this->m [ 10 ] = cx * cy;
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::FromMatrix3x3 ( const Matrix3x3& r ) {
	this->SetIdentity ();
	for ( int i = 0; i < 3; ++i ) {
		// The source packs its axes three floats apart and this matrix four apart, so the copy
		// goes axis by axis rather than as one block.
		SetAxis ( *this, i, { r.m [ i * 3 ], r.m [ i * 3 + 1 ], r.m [ i * 3 + 2 ]});
	}
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::FromQuaternion ( const Quaternion& q ) {

	this->SetIdentity ();
	// The formulas take q as unit and do not check it. For a half turn about z, q = ( 0, 0, 1, 0
	// ), m0 and m5 come to 1 - 2 = -1 and m10 stays 1.
	this->m [ 0 ] = 1.0f - 2.0f * ( q.y * q.y + q.z * q.z );
	this->m [ 1 ] = 2.0f * ( q.w * q.z + q.x * q.y );
	this->m [ 2 ] = 2.0f * ( q.x * q.z - q.w * q.y );
	this->m [ 4 ] = 2.0f * ( q.x * q.y - q.w * q.z );
	this->m [ 5 ] = 1.0f - 2.0f * ( q.x * q.x + q.z * q.z );
	this->m [ 6 ] = 2.0f * ( q.w * q.x + q.y * q.z );
	this->m [ 8 ] = 2.0f * ( q.x * q.z + q.w * q.y );
	this->m [ 9 ] = 2.0f * ( q.y * q.z - q.w * q.x );
	this->m [ 10 ] = 1.0f - 2.0f * ( q.x * q.x + q.y * q.y );
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::FromQuaternionTranslation ( const Quaternion& q, const Vector3D& t ) {
	return this->FromQuaternion ( q ).SetTranslation ( t );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::FromQuaternionTranslationScale ( const Quaternion& q, const Vector3D& t, float s ) {
	// ScaleAxes stops at element 11, so the translation goes in unscaled.
	return this->FromQuaternion ( q ).ScaleAxes ( s, s, s ).SetTranslation ( t );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::FromZAxis ( const Vector3D& vZ, const Vector3D& vHint ) {

	KGE_ASSERT(Abs(vZ.LengthSquared() - 1.f) < EPSILON_FOR_SQUARES);

	Vector3D x;
	// Cross fills x as a side effect of the test. A hint almost parallel to vZ gives a product too
	// short to normalise reliably, so another axis takes the hint's place.
	if ( vHint.Cross ( vZ, x ).LengthSquared () < EPSILON_FOR_SQUARES ) {
		AxisAwayFrom ( vZ ).Cross ( vZ, x ).Normalize ();
	}
	else {
		x /= x.Length ();
	}
	Vector3D y;
	// With x unit and across vZ, vZ cross x is already unit and completes a right-handed basis.
	// For vZ = ( 0, 0, 1 ) and hint ( 0, 1, 0 ), x is ( 1, 0, 0 ) and y is ( 0, 1, 0 ).
	return this->FromAxes ( x, vZ.Cross ( x, y ), vZ );
}

//----------------------------------------------------------------//
Vector3D& Matrix4x4::GetTranslation ( Vector3D& out ) const {
	return out.Set ( this->m [ 12 ], this->m [ 13 ], this->m [ 14 ]);
}

//----------------------------------------------------------------//
// The adjugate over the determinant, from the 2 x 2 minors of the top two
// rows ( s ) and the bottom two ( c ) (Laplace expansion).
bool Matrix4x4::Inverse ( Matrix4x4& out, float* outDet ) const {

	// Working from a copy lets out be this matrix, and the row and column indexing keeps the
	// formulas in textbook form.
	float a [ 4 ][ 4 ];
	for ( int r = 0; r < 4; ++r ) {
		for ( int c = 0; c < 4; ++c ) {
			a [ r ][ c ] = At ( *this, r, c );
		}
	}

	// s0 to s5 take the column pairs 01, 02, 03, 12, 13, 23, and c0 to c5 take the same pairs in
	// the same order.
	float s0 = a [ 0 ][ 0 ] * a [ 1 ][ 1 ] - a [ 1 ][ 0 ] * a [ 0 ][ 1 ];
	float s1 = a [ 0 ][ 0 ] * a [ 1 ][ 2 ] - a [ 1 ][ 0 ] * a [ 0 ][ 2 ];
	float s2 = a [ 0 ][ 0 ] * a [ 1 ][ 3 ] - a [ 1 ][ 0 ] * a [ 0 ][ 3 ];
	float s3 = a [ 0 ][ 1 ] * a [ 1 ][ 2 ] - a [ 1 ][ 1 ] * a [ 0 ][ 2 ];
	float s4 = a [ 0 ][ 1 ] * a [ 1 ][ 3 ] - a [ 1 ][ 1 ] * a [ 0 ][ 3 ];
	float s5 = a [ 0 ][ 2 ] * a [ 1 ][ 3 ] - a [ 1 ][ 2 ] * a [ 0 ][ 3 ];

	float c5 = a [ 2 ][ 2 ] * a [ 3 ][ 3 ] - a [ 3 ][ 2 ] * a [ 2 ][ 3 ];
	float c4 = a [ 2 ][ 1 ] * a [ 3 ][ 3 ] - a [ 3 ][ 1 ] * a [ 2 ][ 3 ];
	float c3 = a [ 2 ][ 1 ] * a [ 3 ][ 2 ] - a [ 3 ][ 1 ] * a [ 2 ][ 2 ];
	float c2 = a [ 2 ][ 0 ] * a [ 3 ][ 3 ] - a [ 3 ][ 0 ] * a [ 2 ][ 3 ];
	float c1 = a [ 2 ][ 0 ] * a [ 3 ][ 2 ] - a [ 3 ][ 0 ] * a [ 2 ][ 2 ];
	float c0 = a [ 2 ][ 0 ] * a [ 3 ][ 1 ] - a [ 3 ][ 0 ] * a [ 2 ][ 1 ];

	// Each s meets the c of the two columns it leaves out, hence s0 with c5 down to s5 with c0.
	// The signs are those of the column permutations.
	float fDet = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
	// Stored ahead of the zero test, so the caller receives the determinant on failure too.
	if ( outDet ) {
		*outDet = fDet;
	}
	if ( fDet == 0.0f ) return false;

	// Entry [ r ][ c ] is the cofactor of element ( c, r ), so the transpose is already built in.
	// For a diagonal of 2, 4, 5, 1 the determinant is 8 * 5 = 40 and the first entry is 4 * 5 =
	// 20, which gives 0.5 below.
	const float adjugate [ 4 ][ 4 ] = {
		{  a [ 1 ][ 1 ] * c5 - a [ 1 ][ 2 ] * c4 + a [ 1 ][ 3 ] * c3,
		  -a [ 0 ][ 1 ] * c5 + a [ 0 ][ 2 ] * c4 - a [ 0 ][ 3 ] * c3,
		   a [ 3 ][ 1 ] * s5 - a [ 3 ][ 2 ] * s4 + a [ 3 ][ 3 ] * s3,
		  -a [ 2 ][ 1 ] * s5 + a [ 2 ][ 2 ] * s4 - a [ 2 ][ 3 ] * s3 },
		{ -a [ 1 ][ 0 ] * c5 + a [ 1 ][ 2 ] * c2 - a [ 1 ][ 3 ] * c1,
		   a [ 0 ][ 0 ] * c5 - a [ 0 ][ 2 ] * c2 + a [ 0 ][ 3 ] * c1,
		  -a [ 3 ][ 0 ] * s5 + a [ 3 ][ 2 ] * s2 - a [ 3 ][ 3 ] * s1,
		   a [ 2 ][ 0 ] * s5 - a [ 2 ][ 2 ] * s2 + a [ 2 ][ 3 ] * s1 },
		{  a [ 1 ][ 0 ] * c4 - a [ 1 ][ 1 ] * c2 + a [ 1 ][ 3 ] * c0,
		  -a [ 0 ][ 0 ] * c4 + a [ 0 ][ 1 ] * c2 - a [ 0 ][ 3 ] * c0,
		   a [ 3 ][ 0 ] * s4 - a [ 3 ][ 1 ] * s2 + a [ 3 ][ 3 ] * s0,
		  -a [ 2 ][ 0 ] * s4 + a [ 2 ][ 1 ] * s2 - a [ 2 ][ 3 ] * s0 },
		{ -a [ 1 ][ 0 ] * c3 + a [ 1 ][ 1 ] * c1 - a [ 1 ][ 2 ] * c0,
		   a [ 0 ][ 0 ] * c3 - a [ 0 ][ 1 ] * c1 + a [ 0 ][ 2 ] * c0,
		  -a [ 3 ][ 0 ] * s3 + a [ 3 ][ 1 ] * s1 - a [ 3 ][ 2 ] * s0,
		   a [ 2 ][ 0 ] * s3 - a [ 2 ][ 1 ] * s1 + a [ 2 ][ 2 ] * s0 },
	};

	float fInvDet = 1.0f / fDet;
	for ( int r = 0; r < 4; ++r ) {
		for ( int c = 0; c < 4; ++c ) {
			out.m [ c * 4 + r ] = adjugate [ r ][ c ] * fInvDet;
		}
	}
	return true;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::InverseConjugate ( Matrix4x4& out, const Matrix4x4& a ) const {
	Matrix4x4 inverse;
	Matrix4x4 product;
	this->InverseOrIdentity ( inverse );
	// Only the order differs from Conjugate. Here a is carried into this matrix's own frame and
	// not out of it.
	return Multiply ( out, Multiply ( product, inverse, a ), *this );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::InverseOrIdentity ( Matrix4x4& out ) const {
	// Inverse leaves out alone when it fails, so the fallback has to write the whole identity.
	if ( !this->Inverse ( out )) {
		out.SetIdentity ();
	}
	return out;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::LookAt ( const Vector3D& eye, const Vector3D& target, const Vector3D& up ) {

	Vector3D toEye;
	Vector3D z;
	// z points from the target back to the eye, which makes the camera look along its own -z.
	eye.Sub ( target, toEye ).NormalizeOr ( z );
	Vector3D u;
	Vector3D y;
	// up is normalised here, so unlike in LookAtInverse it may have any usable length. It only
	// steers y, which is taken across z.
	z.PerpendicularUnit ( y, up.NormalizeOr ( u ));
	Vector3D x;
	y.Cross ( z, x );

	const float rows [ 3 ][ 3 ] = {{ x.x, x.y, x.z }, { y.x, y.y, y.z }, { z.x, z.y, z.z }};
	SetRotationRows ( *this, rows );
	// The translation brings the eye to the origin. With the eye at ( 0, 0, 5 ), the target at the
	// origin and up along y, it is ( 0, 0, -5 ), so the target lands 5 in front, at z = -5.
	return this->SetTranslation ({ -x.Dot ( eye ), -y.Dot ( eye ), -z.Dot ( eye )});
}

//----------------------------------------------------------------//
// The z axis as LookAt takes it, so the two stay inverses when eye and
// target meet (the assertion reports that).
Matrix4x4& Matrix4x4::LookAtInverse ( const Vector3D& vEyePt, const Vector3D& vLookAtPt, const Vector3D& vUp ) {

	KGE_ASSERT(vEyePt.DistanceSquared(vLookAtPt) > LARGE_EPSILON);
	KGE_ASSERT(Equal(vUp.LengthSquared(), 1.f, LARGE_EPSILON));

	Vector3D toEye;
	Vector3D z;
	vEyePt.Sub ( vLookAtPt, toEye ).NormalizeOr ( z );
	Vector3D y;
	z.PerpendicularUnit ( y, vUp );
	Vector3D x;
	y.Cross ( z, x );

	// The axes go in as columns where LookAt puts them in as rows, which inverts the rotation
	// part.
	this->FromAxes ( x, y, z );
	Vector3D alongX;
	Vector3D alongY;
	Vector3D alongZ;
	// The eye is put together again from its components along the three axes. For an orthonormal
	// basis that sum is the eye itself.
	x.Scale ( x.Dot ( vEyePt ), alongX );
	y.Scale ( y.Dot ( vEyePt ), alongY );
	z.Scale ( z.Dot ( vEyePt ), alongZ );
	alongX += alongY;
	alongX += alongZ;
	return this->SetTranslation ( alongX );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::Multiply ( Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b ) {

	// Writing straight to out would spoil elements still to be read when out is a or b.
	Matrix4x4 product;
	for ( int r = 0; r < 4; ++r ) {
		for ( int c = 0; c < 4; ++c ) {
			float fSum = 0.0f;
			for ( int k = 0; k < 4; ++k ) {
				fSum += At ( a, r, k ) * At ( b, k, c );
			}
			product.m [ c * 4 + r ] = fSum;
		}
	}
	return out.Copy ( product );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::Ortho ( float fWidth, float fHeight, float fNear, float fFar ) {
	// The upper limit of -EPSILON keeps the divisor away from 0, and negative, when fFar does not
	// exceed fNear.
	float k = std::min ( fNear - fFar, -EPSILON );
	this->SetIdentity ();
	this->m [ 0 ] = 2.0f / fWidth;
	this->m [ 5 ] = 2.0f / fHeight;
	this->m [ 10 ] = 1.0f / k;
	// Depth comes out as ( z + fNear ) / k. With near 1 and far 101, k is -100, so z = -1 gives 0
	// and z = -101 gives 1.
	this->m [ 14 ] = fNear / k;
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::OrthoInverse ( float fWidth, float fHeight, float fNear, float fFar ) {
	this->SetIdentity ();
	this->m [ 0 ] = fWidth / 2.0f;
	this->m [ 5 ] = fHeight / 2.0f;
	// This must be the same limited k as in Ortho. With near 1 and far 101, depth 1 goes back to
	// -100 - 1 = -101.
	this->m [ 10 ] = std::min ( fNear - fFar, -EPSILON );
	this->m [ 14 ] = -fNear;
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::Orthonormalize () {

	Vector3D y = Axis ( *this, 1 );
	// Components smaller than EPSILON are dropped before normalising, so y snaps to an axis or
	// plane it nearly lies in.
	for ( float* pComponent : { &y.x, &y.y, &y.z }) {
		if ( Abs ( *pComponent ) < EPSILON ) {
			*pComponent = 0.0f;
		}
	}
	y.Normalize ();

	Vector3D x = Axis ( *this, 0 );
	Vector3D along;
	// Taking away x's part along y needs y to be unit already. With x = ( 1, 0.2, 0 ) and y = ( 0,
	// 1, 0 ) the dot product is 0.2 and x becomes ( 1, 0, 0 ).
	x -= y.Scale ( x.Dot ( y ), along );
	x.Normalize ();

	Vector3D z;
	SetAxis ( *this, 0, x );
	SetAxis ( *this, 1, y );
	// The old z axis is never read. z is made anew as x cross y, so the basis comes out
	// right-handed. The translation and the fourth elements stay.
	SetAxis ( *this, 2, x.Cross ( y, z ));
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::OuterProduct4 ( const Vector4D& a, const Vector4D& b ) {
	const float aa [ 4 ] = { a.x, a.y, a.z, a.w };
	const float ab [ 4 ] = { b.x, b.y, b.z, b.w };
	for ( int k = 0; k < 4; ++k ) {
		for ( int i = 0; i < 4; ++i ) {
			// All sixteen elements are written, the translation and bottom row included, so no
			// reset is needed.
			this->m [ 4 * k + i ] = aa [ i ] * ab [ k ];
		}
	}
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::PerspectiveFov ( float fFov, float fAspect, float fNear, float fFar ) {
	// f scales y directly and x after division by the aspect, so fFov is the vertical angle.
	float f = 1.0f / TanDeg ( fFov / 2.0f );
	float d = fFar / std::min ( fNear - fFar, -EPSILON );
	// Starting from zeros and not the identity matters for m15: w' has to be -z alone.
	memset ( this->m, 0, sizeof ( this->m ));
	this->m [ 0 ] = f / std::max ( fAspect, EPSILON );
	this->m [ 5 ] = f;
	this->m [ 10 ] = d;
	this->m [ 11 ] = -1.0f;
	// With near 1 and far 101, d is -1.01. At z = -1 the depth is 1.01 - 1.01 = 0, and at z = -101
	// it is 102.01 - 1.01 = 101, which divided by w' = 101 gives 1.
	this->m [ 14 ] = fNear * d;
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::PerspectiveFovInverse ( float fFov, float fAspect, float fNear, float fFar ) {
	float f = 1.0f / TanDeg ( fFov / 2.0f );
	float d = fFar / std::min ( fNear - fFar, -EPSILON );
	memset ( this->m, 0, sizeof ( this->m ));
	this->m [ 0 ] = 1.0f / ( f / std::max ( fAspect, EPSILON ));
	this->m [ 5 ] = 1.0f / f;
	// z and w mix in PerspectiveFov, so their 2 x 2 block is inverted as a whole, which leaves m10
	// at 0. fNear and fFar must not be 0. With near 1 and far 101, depth 1 gives w' = 1 - 1 / 1.01
	// = 1 / 101 and z' = -1, and so z = -101.
	this->m [ 11 ] = 1.0f / ( fNear * d );
	this->m [ 14 ] = -1.0f;
	this->m [ 15 ] = 1.0f / fNear;
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::Reflection ( const Plane& plane ) {

	Vector3D n = plane.normal;
	// Normalize answers the former length, and dividing d by it keeps the same plane once the
	// normal is unit. Only the local copy changes.
	float d = plane.d / n.Normalize ();
	KGE_ASSERT(d < kfINFINITY);

	const float an [ 3 ] = { n.x, n.y, n.z };
	float rows [ 3 ][ 3 ];
	for ( int r = 0; r < 3; ++r ) {
		for ( int c = 0; c < 3; ++c ) {
			rows [ r ][ c ] = ( r == c ? 1.0f : 0.0f ) - 2.0f * an [ r ] * an [ c ];
		}
	}
	SetRotationRows ( *this, rows );
	Vector3D t;
	// Points p with n . p + d = 0 stay put. Normal ( 0, 2, 0 ) with d = -6 becomes ( 0, 1, 0 )
	// with d = -3, the plane y = 3. The translation is then 6 along y, and y = 5 goes to -5 + 6 =
	// 1.
	return this->SetTranslation ( n.Scale ( -2.0f * d, t ));
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::RigidInverse ( Matrix4x4& out ) const {

	// Axes, translation and m15 are copied before the first write, so out may be this matrix.
	const Vector3D axes [ 3 ] = { Axis ( *this, 0 ), Axis ( *this, 1 ), Axis ( *this, 2 )};
	Vector3D t;
	this->GetTranslation ( t );
	float fW = this->m [ 15 ];

	out.FromAxesTransposed ( axes [ 0 ], axes [ 1 ], axes [ 2 ]);
	// The inverse translation is the old one, negated and seen along the old axes. That holds for
	// unit axes at right angles only: a scaled matrix needs Inverse.
	out.SetTranslation ({ -t.Dot ( axes [ 0 ]), -t.Dot ( axes [ 1 ]), -t.Dot ( axes [ 2 ])});
	// FromAxesTransposed has just set this element to 1, so the saved value goes back last.
	out.m [ 15 ] = fW;
	return out;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::RotateByEuler ( const Vector3D& angles ) {
	Matrix4x4 rotation;
	// The new rotation stands on the right and so applies first, about this matrix's own axes. The
	// translation does not change.
	return Multiply ( *this, *this, rotation.FromEuler ( angles ));
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::RotationX ( float fDegrees ) {
	return Rotation ( *this, 0, fDegrees );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::RotationY ( float fDegrees ) {
	return Rotation ( *this, 1, fDegrees );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::RotationZ ( float fDegrees ) {
	return Rotation ( *this, 2, fDegrees );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::ScaleAxes ( float sx, float sy, float sz ) {
	const float scales [ 3 ] = { sx, sy, sz };
	for ( int i = 0; i < 12; ++i ) {
		// Integer division picks one scale for four elements: 0 to 3, 4 to 7, 8 to 11. The result
		// equals this matrix times a scaling on its right, with the translation untouched.
		this->m [ i ] *= scales [ i / 4 ];
	}
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::Scaling ( float sx, float sy, float sz ) {
	return this->SetIdentity ().ScaleAxes ( sx, sy, sz );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::Scaling ( const Vector3D& s ) {
	return this->Scaling ( s.x, s.y, s.z );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::Set ( const float* pValues ) {
	// memmove allows pValues to overlap m, so copying a matrix onto itself works. Sixteen floats
	// are read.
	memmove ( this->m, pValues, sizeof ( this->m ));
	return *this;
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::SetIdentity () {
	return this->Set ( kaIdentity );
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::SetTranslation ( const Vector3D& t ) {
	this->m [ 12 ] = t.x;
	this->m [ 13 ] = t.y;
	this->m [ 14 ] = t.z;
	return *this;
}

//----------------------------------------------------------------//
// z first, held to [-90, 90]; then y and x from what is left once z and y
// are turned back.
Vector3D& Matrix4x4::ToEuler ( Vector3D& out ) const {

	Matrix4x4 p = *this;
	Matrix4x4 unturn;

	float z = 0.0f;
	// m0 and m1 are cos y cos z and cos y sin z. When both are almost 0, y is near 90 or -90 and z
	// cannot be told from x, so z stays 0 and x takes up the whole turn. Angles ( 30, 90, 50 )
	// then read back as ( -20, 90, 0 ).
	if ( Abs ( p.m [ 0 ]) >= EPSILON || Abs ( p.m [ 1 ]) >= EPSILON ) {
		z = Atan2Deg ( p.m [ 1 ], p.m [ 0 ]);
	}
	// Half a turn is moved out of z, and y and x make up for it. A plain z of 120 becomes -60,
	// with y and x both half turns: other angles, but the same rotation.
	if ( z < -90.0f ) {
		z += 180.0f;
	}
	else if ( z > 90.0f ) {
		z -= 180.0f;
	}
	// The z rotation is the outermost factor, so it has to be cancelled from the left before y can
	// be read.
	Multiply ( p, unturn.RotationZ ( -z ), p );

	// With z gone, m2 is -sin y and m0 is cos y. m0 is negative after z was shifted by 180, and y
	// then lies beyond 90 degrees either way.
	float y = Atan2Deg ( -p.m [ 2 ], p.m [ 0 ]);
	Multiply ( p, unturn.RotationY ( -y ), p );

	// Only the x rotation remains now, with its sine in m6 and its cosine in m5.
	return out.Set ( Atan2Deg ( p.m [ 6 ], p.m [ 5 ]), y, z );
}

//----------------------------------------------------------------//
Vector3D& Matrix4x4::TransformDirection ( Vector3D& out, const Vector3D& v ) const {
	// The three sums are worked out before Set runs, so out may be v itself.
	return out.Set (
		this->m [ 0 ] * v.x + this->m [ 4 ] * v.y + this->m [ 8 ] * v.z,
		this->m [ 1 ] * v.x + this->m [ 5 ] * v.y + this->m [ 9 ] * v.z,
		this->m [ 2 ] * v.x + this->m [ 6 ] * v.y + this->m [ 10 ] * v.z
	);
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::Translation ( float x, float y, float z ) {
	return this->SetIdentity ().SetTranslation ({ x, y, z });
}

//----------------------------------------------------------------//
Matrix4x4& Matrix4x4::Translation ( const Vector3D& t ) {
	return this->SetIdentity ().SetTranslation ( t );
}

//================================================================//
// Euler functions
//================================================================//

//----------------------------------------------------------------//
Matrix4x4& EulerToMatrix ( const Vector3D& angles, Matrix4x4& out ) {
	return out.FromEuler ( angles );
}

//----------------------------------------------------------------//
Vector3D& EulerToForward ( const Vector3D& angles, Vector3D& out ) {
	Matrix4x4 rotation;
	rotation.FromEuler ( angles );
	// Elements 8 to 10 are the image of the z axis, so no vector has to be multiplied. Angles ( 0,
	// 90, 0 ) give ( 1, 0, 0 ).
	return out.Set ( rotation.m [ 8 ], rotation.m [ 9 ], rotation.m [ 10 ]);
}

//----------------------------------------------------------------//
Vector3D& EulerRotate ( const Vector3D& angles, Vector3D& out, const Vector3D& v ) {
	Matrix4x4 rotation;
	return rotation.FromEuler ( angles ).TransformDirection ( out, v );
}
