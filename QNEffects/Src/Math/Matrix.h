#ifndef QN_EFFECTS_MATRIX_H
#define QN_EFFECTS_MATRIX_H

#include "QNEffects/Src/Math/Vector.h"

struct AxisAngle;
struct Plane;
struct Quaternion;

//================================================================//
// Matrix3x3
//================================================================//
// Element i*3+j, read like a Matrix4x4's rotation part: x' = m0 x + m3 y +
// m6 z, and so on.
struct Matrix3x3 {

	float   m [ 9 ];

	//----------------------------------------------------------------//
	// Element 3k + i = v_i w_k.
	Matrix3x3&  OuterProduct        ( const Vector3D& v, const Vector3D& w );
	Matrix3x3&  Scale               ( Matrix3x3& out, float s ) const;
	Matrix3x3&  Set                 ( const float* pValues );
	Matrix3x3&  operator +=         ( const Matrix3x3& other );
};

// The four floats ( a.x b.x, a.y b.x, a.x b.y, a.y b.y ).
float*      OuterProduct2D      ( const Vector2D& a, const Vector2D& b, float* out );

//================================================================//
// Matrix4x4
//================================================================//
// Element i*4+j. A point transforms as x' = m0 x + m4 y + m8 z + m12,
// y' = m1 x + m5 y + m9 z + m13, z' = m2 x + m6 y + m10 z + m14,
// w' = m3 x + m7 y + m11 z + m15: elements 0-2, 4-6 and 8-10 are the images
// of the x, y and z axes and 12-14 the translation (the engine's USMatrix4x4
// layout). Angles are in degrees. A builder writes this matrix and answers
// it; out parameters may be this matrix or an input.
struct Matrix4x4 {

	float   m [ 16 ];

	//----------------------------------------------------------------//
	// Scale by a along the unit v and by b across it.
	Matrix4x4&  AxisScale           ( const Vector3D& v, float a, float b );
	// this a this^-1, the inverse by InverseOrIdentity.
	Matrix4x4&  Conjugate           ( Matrix4x4& out, const Matrix4x4& a ) const;
	Matrix4x4&  Copy                ( const Matrix4x4& other );
	Matrix4x4&  FromAxes            ( const Vector3D& x, const Vector3D& y, const Vector3D& z );
	// a, b and c as the rows of the rotation part.
	Matrix4x4&  FromAxesTransposed  ( const Vector3D& a, const Vector3D& b, const Vector3D& c );
	Matrix4x4&  FromAxisAngle       ( const AxisAngle& a );
	// Rz Ry Rx: the x rotation applies first, then y, then z.
	Matrix4x4&  FromEuler           ( const Vector3D& angles );
	Matrix4x4&  FromMatrix3x3       ( const Matrix3x3& r );
	Matrix4x4&  FromQuaternion      ( const Quaternion& q );
	Matrix4x4&  FromQuaternionTranslation       ( const Quaternion& q, const Vector3D& t );
	// The rotation, its axes scaled by s, then the translation.
	Matrix4x4&  FromQuaternionTranslationScale  ( const Quaternion& q, const Vector3D& t, float s );
	// An orthonormal basis with the unit vZ as its z axis, x across vHint.
	Matrix4x4&  FromZAxis           ( const Vector3D& vZ, const Vector3D& vHint );
	Vector3D&   GetTranslation      ( Vector3D& out ) const;
	// The general inverse; false, out untouched, when the determinant is
	// exactly 0. outDet, when given, receives the determinant.
	bool        Inverse             ( Matrix4x4& out, float* outDet = nullptr ) const;
	// this^-1 a this.
	Matrix4x4&  InverseConjugate    ( Matrix4x4& out, const Matrix4x4& a ) const;
	Matrix4x4&  InverseOrIdentity   ( Matrix4x4& out ) const;
	// The view matrix of a camera at eye looking at target (along its -z).
	Matrix4x4&  LookAt              ( const Vector3D& eye, const Vector3D& target, const Vector3D& up );
	// The camera-to-world matrix, the inverse of LookAt; up must be unit.
	Matrix4x4&  LookAtInverse       ( const Vector3D& vEyePt, const Vector3D& vLookAtPt, const Vector3D& vUp );
	// out = a b: b applies first.
	static Matrix4x4& Multiply      ( Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b );
	// Right-handed, depth -near to 0 and -far to 1.
	Matrix4x4&  Ortho               ( float fWidth, float fHeight, float fNear, float fFar );
	Matrix4x4&  OrthoInverse        ( float fWidth, float fHeight, float fNear, float fFar );
	// The rotation part made orthonormal again, the y axis kept.
	Matrix4x4&  Orthonormalize      ();
	// Element 4k + i = a_i b_k.
	Matrix4x4&  OuterProduct4       ( const Vector4D& a, const Vector4D& b );
	// Right-handed, depth -near to 0 and -far to 1.
	Matrix4x4&  PerspectiveFov      ( float fFov, float fAspect, float fNear, float fFar );
	Matrix4x4&  PerspectiveFovInverse ( float fFov, float fAspect, float fNear, float fFar );
	// The mirror about the plane.
	Matrix4x4&  Reflection          ( const Plane& plane );
	// The inverse of a rotation and translation.
	Matrix4x4&  RigidInverse        ( Matrix4x4& out ) const;
	// this = this FromEuler ( angles ).
	Matrix4x4&  RotateByEuler       ( const Vector3D& angles );
	// Right-handed rotations; exactly 0 degrees gives the identity.
	Matrix4x4&  RotationX           ( float fDegrees );
	Matrix4x4&  RotationY           ( float fDegrees );
	Matrix4x4&  RotationZ           ( float fDegrees );
	// Multiplies elements 0-3 by sx, 4-7 by sy and 8-11 by sz.
	Matrix4x4&  ScaleAxes           ( float sx, float sy, float sz );
	Matrix4x4&  Scaling             ( float sx, float sy, float sz );
	Matrix4x4&  Scaling             ( const Vector3D& s );
	Matrix4x4&  Set                 ( const float* pValues );
	Matrix4x4&  SetIdentity         ();
	Matrix4x4&  SetTranslation      ( const Vector3D& t );
	// Angles in degrees that FromEuler turns back into this rotation.
	Vector3D&   ToEuler             ( Vector3D& out ) const;
	// v through the rotation part alone.
	Vector3D&   TransformDirection  ( Vector3D& out, const Vector3D& v ) const;
	Matrix4x4&  Translation         ( float x, float y, float z );
	Matrix4x4&  Translation         ( const Vector3D& t );
};

// Euler angles in degrees: their matrix (Matrix4x4::FromEuler), the image of
// ( 0, 0, 1 ), and v turned by them.
Matrix4x4&  EulerToMatrix       ( const Vector3D& angles, Matrix4x4& out );
Vector3D&   EulerToForward      ( const Vector3D& angles, Vector3D& out );
Vector3D&   EulerRotate         ( const Vector3D& angles, Vector3D& out, const Vector3D& v );

#endif
