/*
 * Does quaternion arithmetic and converts rotations to and from axis and angle, Euler angles and
 * matrices. The conversions out assume unit length, which the arithmetic does not maintain, so
 * callers normalize after Add, Sub or Scale. ToAffine fixes the matrix layout; the 4×4 form is
 * copied from it, and FromMatrix reads the same layout back. Slerp is built from Dot, Scale and
 * Add.
 */
#include "uslscore/math/USQuaternion.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USFloat.h"
#include "uslscore/math/USMatrix4x4.h"

#include <cmath>

namespace {

const float     sDegToRad       = 0.017453292f;
const double    sRadToDeg       = 57.29577951308232;
const float     sEulerSnap      = 1e-5f;
const float     sSlerpMinAngle  = 0.001f;
// Compared with the diagonal sum plus 1, which is 4w² for a unit quaternion, so it is passed when
// |w| is just above 0.5.
const float     sTraceThreshold = 1.001f;

// The product is taken in double precision with the float constant.
float ToRadians ( float degrees ) {
	return ( float )(( double )degrees * ( double )sDegToRad );
}

float ToDegrees ( float radians ) {
	return ( float )( radians * sRadToDeg );
}

// Rounding noise around zero could flip atan2 between 180 and -180 degrees, or make up an angle
// when both arguments should be zero. A negative zero also comes out as plain 0.
float SnapEuler ( float v ) {
	return (( v > -sEulerSnap ) && ( v < sEulerSnap )) ? 0.0f : v;
}

} // namespace

//================================================================//
// USQuaternion
//================================================================//

//----------------------------------------------------------------//
void USQuaternion::Set ( float w, float x, float y, float z ) {
	this->mW = w;
	this->mX = x;
	this->mY = y;
	this->mZ = z;
}

//----------------------------------------------------------------//
void USQuaternion::Identity () {
	this->Set ( 1.0f, 0.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
void USQuaternion::Add ( const USQuaternion& q ) {
	this->Set ( this->mW + q.mW, this->mX + q.mX, this->mY + q.mY, this->mZ + q.mZ );
}

//----------------------------------------------------------------//
void USQuaternion::Sub ( const USQuaternion& q ) {
	this->Set ( this->mW - q.mW, this->mX - q.mX, this->mY - q.mY, this->mZ - q.mZ );
}

//----------------------------------------------------------------//
void USQuaternion::Scale ( float s ) {
	this->Set ( this->mW * s, this->mX * s, this->mY * s, this->mZ * s );
}

//----------------------------------------------------------------//
float USQuaternion::Dot ( const USQuaternion& q ) const {
	return ( this->mW * q.mW ) + ( this->mX * q.mX ) + ( this->mY * q.mY ) + ( this->mZ * q.mZ );
}

//----------------------------------------------------------------//
float USQuaternion::LengthSquared () const {
	return this->Dot ( *this );
}

//----------------------------------------------------------------//
float USQuaternion::Length () const {
	return std::sqrt ( this->LengthSquared ());
}

//----------------------------------------------------------------//
void USQuaternion::Normalize () {
	float length = this->Length ();
	// Returning here avoids dividing by zero.
	if ( length == 0.0f ) return;
	this->Set ( this->mW / length, this->mX / length, this->mY / length, this->mZ / length );
}

//----------------------------------------------------------------//
void USQuaternion::Multiply ( const USQuaternion& q ) {
	// Both vector parts are copied before Set writes, so multiplying a quaternion by itself works.
	USMetaVec3D < float > v = { this->mX, this->mY, this->mZ };
	USMetaVec3D < float > qv = { q.mX, q.mY, q.mZ };

	float w = ( q.mW * this->mW ) - qv.Dot ( v );

	// The order matters: q's vector crossed with this one's gives q ⊗ this, and swapping them
	// would give the product the other way round.
	USMetaVec3D < float > cross = qv;
	cross.Cross ( v );
	USMetaVec3D < float > r = ( v * q.mW ) + ( qv * this->mW ) + cross;

	this->Set ( w, r.mX, r.mY, r.mZ );
}

//----------------------------------------------------------------//
void USQuaternion::FromAxisAngle ( const USMetaVec3D < float >& axis, float degrees ) {
	// A quaternion carries half the angle: 90 degrees about (0, 0, 1) gives w and z of about
	// 0.7071. The result has unit length only if the axis does.
	float half = ToRadians ( degrees ) * 0.5f;
	float s = std::sin ( half );
	this->Set ( std::cos ( half ), s * axis.mX, s * axis.mY, s * axis.mZ );
}

//----------------------------------------------------------------//
// A quaternion with no vector part answers 0 degrees about the y axis.
void USQuaternion::ToAxisAngle ( USMetaVec3D < float >& axis, float& degrees ) const {
	float lengthSquared = ( this->mX * this->mX ) + ( this->mY * this->mY ) + ( this->mZ * this->mZ );
	if ( lengthSquared > 0.0f ) {
		// For a unit quaternion w is the cosine of half the angle, so the answer runs from 0 to
		// 360 degrees. The vector part has the length of the half angle's sine, hence the separate
		// scaling of the axis.
		degrees = ToDegrees ( 2.0f * std::acos ( this->mW ));
		float invLength = 1.0f / std::sqrt ( lengthSquared );
		axis.Init ( this->mX * invLength, this->mY * invLength, this->mZ * invLength );
	}
	else {
		degrees = 0.0f;
		axis.Init ( 0.0f, 1.0f, 0.0f );
	}
}

//----------------------------------------------------------------//
void USQuaternion::FromEuler ( float x, float y, float z ) {

	float hx = ToRadians ( x ) * 0.5f;
	float hy = ToRadians ( y ) * 0.5f;
	float hz = ToRadians ( z ) * 0.5f;

	float cx = USFloat::Cos ( hx ), cy = USFloat::Cos ( hy ), cz = USFloat::Cos ( hz );
	float sx = USFloat::Sin ( hx ), sy = USFloat::Sin ( hy ), sz = USFloat::Sin ( hz );

	// This is the expanded product of three rotations: x degrees about the y axis, times y degrees
	// about z, times z degrees about x. FromEuler ( 90, 0, 0 ) gives w and mY of about 0.7071 and
	// zeros elsewhere.
	this->mW = ( cx * cy * cz ) - ( sx * sy * sz );
	this->mX = ( sx * sy * cz ) + ( cx * cy * sz );
	this->mY = ( sx * cy * cz ) + ( cx * sy * sz );
	this->mZ = ( cx * sy * cz ) - ( sx * cy * sz );
}

//----------------------------------------------------------------//
// The sine of the y angle is clamped so float error near ±90 degrees cannot
// leave the domain of asin.
void USQuaternion::ToEuler ( float& x, float& y, float& z ) const {

	float w = this->mW, qx = this->mX, qy = this->mY, qz = this->mZ;

	float s = 2.0f * (( w * qz ) + ( qy * qx ));
	if ( s > 1.0f ) s = 1.0f;
	if ( s < -1.0f ) s = -1.0f;

	// When the y angle nears ±90 degrees, a, b, c and d all approach zero, and snapping makes both
	// atan2 calls return 0 instead of an angle made of noise.
	float a = SnapEuler ( 2.0f * (( w * qx ) - ( qz * qy )));
	float b = SnapEuler ( 1.0f - ( 2.0f * (( qx * qx ) + ( qz * qz ))));
	float c = SnapEuler ( 2.0f * (( w * qy ) - ( qz * qx )));
	float d = SnapEuler ( 1.0f - ( 2.0f * (( qy * qy ) + ( qz * qz ))));

	x = ToDegrees ( std::atan2 ( c, d ));
	y = ToDegrees ( std::asin ( s ));
	z = ToDegrees ( std::atan2 ( a, b ));
}

//----------------------------------------------------------------//
void USQuaternion::ToAffine ( USAffine3D& mtx ) const {

	float w = this->mW, x = this->mX, y = this->mY, z = this->mZ;
	float* m = mtx.m;

	// Read in columns, as USQuad::Transform does, 90 degrees about z gives m [ 1 ] = -1 and m [ 3
	// ] = 1, which sends the x axis to -y. FromMatrix depends on these signs, so change both
	// together.
	m [ 0 ] = 1.0f - ( 2.0f * (( y * y ) + ( z * z )));
	m [ 1 ] = 2.0f * (( x * y ) - ( w * z ));
	m [ 2 ] = 2.0f * (( x * z ) + ( w * y ));

	m [ 3 ] = 2.0f * (( x * y ) + ( w * z ));
	m [ 4 ] = 1.0f - ( 2.0f * (( x * x ) + ( z * z )));
	m [ 5 ] = 2.0f * (( y * z ) - ( w * x ));

	m [ 6 ] = 2.0f * (( x * z ) - ( w * y ));
	m [ 7 ] = 2.0f * (( y * z ) + ( w * x ));
	m [ 8 ] = 1.0f - ( 2.0f * (( x * x ) + ( y * y )));

	m [ 9 ] = m [ 10 ] = m [ 11 ] = 0.0f;
}

//----------------------------------------------------------------//
void USQuaternion::ToMatrix4x4 ( USMatrix4x4& mtx ) const {
	USAffine3D affine;
	this->ToAffine ( affine );
	for ( int col = 0; col < 4; ++col ) {
		for ( int row = 0; row < 3; ++row ) {
			// Columns of three floats spread into columns of four; the added bottom row becomes 0,
			// 0, 0, 1.
			mtx.m [ 4 * col + row ] = affine.m [ 3 * col + row ];
		}
		mtx.m [ 4 * col + 3 ] = ( col == 3 ) ? 1.0f : 0.0f;
	}
}

//----------------------------------------------------------------//
// The largest diagonal entry picks the component to divide by, to keep s away from zero.
void USQuaternion::FromMatrix ( const float* m ) {

	float trace = m [ 0 ] + m [ 4 ] + m [ 8 ] + 1.0f;

	if ( trace > sTraceThreshold ) {
		// Here s is 4w, so s / 4 gives w, and each difference of mirrored entries, such as 4wx,
		// divides down to one component. The identity has trace 4, s = 4 and w = 1.
		float s = 2.0f * std::sqrt ( trace );
		this->Set ( s / 4.0f, ( m [ 7 ] - m [ 5 ]) / s, ( m [ 2 ] - m [ 6 ]) / s, ( m [ 3 ] - m [ 1 ]) / s );
	}
	else if (( m [ 0 ] > m [ 4 ]) && ( m [ 0 ] > m [ 8 ])) {
		// Now s is 4x. A half turn about x has the diagonal 1, -1, -1 and trace 0; s becomes 4,
		// giving x = 1 and w = 0.
		float s = 2.0f * std::sqrt ( m [ 0 ] + 1.0f - m [ 4 ] - m [ 8 ]);
		this->Set (( m [ 7 ] - m [ 5 ]) / s, s / 4.0f, ( m [ 3 ] + m [ 1 ]) / s, ( m [ 6 ] + m [ 2 ]) / s );
	}
	else if ( m [ 4 ] > m [ 8 ]) {
		float s = 2.0f * std::sqrt ( m [ 4 ] + 1.0f - m [ 0 ] - m [ 8 ]);
		this->Set (( m [ 2 ] - m [ 6 ]) / s, ( m [ 3 ] + m [ 1 ]) / s, s / 4.0f, ( m [ 7 ] + m [ 5 ]) / s );
	}
	else {
		float s = 2.0f * std::sqrt ( m [ 8 ] + 1.0f - m [ 0 ] - m [ 4 ]);
		this->Set (( m [ 3 ] - m [ 1 ]) / s, ( m [ 6 ] + m [ 2 ]) / s, ( m [ 7 ] + m [ 5 ]) / s, s / 4.0f );
	}
	// Removes the length error left by rounding or by a matrix that is not quite a pure rotation.
	this->Normalize ();
}

//----------------------------------------------------------------//
void USQuaternion::FromMatrix4x4 ( const USMatrix4x4& mtx ) {
	const float* m = mtx.m;
	// Drops the fourth entry of each column to get the nine floats that FromMatrix expects.
	const float rotation [ 9 ] = { m [ 0 ], m [ 1 ], m [ 2 ], m [ 4 ], m [ 5 ], m [ 6 ], m [ 8 ], m [ 9 ], m [ 10 ]};
	this->FromMatrix ( rotation );
}

//----------------------------------------------------------------//
// The cosine is clamped to [ -1, 1 ]: float error past either end would leave
// the domain of acos. At the antipode sin θ is small but not zero in floats.
void USQuaternion::Slerp ( const USQuaternion& q0, const USQuaternion& q1, float t ) {

	float c = q0.Dot ( q1 );
	if ( c > 1.0f ) c = 1.0f;
	if ( c < -1.0f ) c = -1.0f;

	float theta = std::acos ( c );
	// For nearly equal inputs the sine below would be close to zero, so q0 is returned for any t.
	if (( theta > -sSlerpMinAngle ) && ( theta < sSlerpMinAngle )) {
		*this = q0;
		return;
	}

	// The weights are sin (( 1 - t ) θ ) / sin θ and sin ( t θ ) / sin θ. At t = 0 they are 1 and
	// 0; halfway through a θ of 90 degrees both are about 0.7071.
	float k0 = std::sin (( 1.0f - t ) * theta );
	float k1 = std::sin ( t * theta );
	float invSin = 1.0f / std::sin ( theta );

	// Working in copies lets q0 or q1 be this same object.
	USQuaternion a = q0;
	a.Scale ( k0 );
	USQuaternion b = q1;
	b.Scale ( k1 );
	a.Add ( b );
	a.Scale ( invSin );
	*this = a;
}
