#ifndef QN_EFFECTS_QUATERNION_H
#define QN_EFFECTS_QUATERNION_H

#include "QNEffects/Src/Math/Vector.h"

struct Matrix4x4;

//================================================================//
// AxisAngle
//================================================================//
// A unit axis and an angle in degrees.
struct AxisAngle {

	float   x;
	float   y;
	float   z;
	float   angle;

	//----------------------------------------------------------------//
	// Conversions through the quaternion of the rotation.
	AxisAngle&  FromEuler           ( const Vector3D& angles );
	AxisAngle&  FromMatrix          ( const Matrix4x4& m );
	Vector3D&   ToEuler             ( Vector3D& out ) const;
};

//================================================================//
// Quaternion
//================================================================//
// A rotation ( x, y, z, w ), w the scalar part, stored last; the identity is
// ( 0, 0, 0, 1 ). A unit quaternion q turns v into q v q* (Hamilton product,
// q* the conjugate). Angles are in degrees unless a function says radians.
// A builder writes this quaternion and answers it; out parameters may be
// this quaternion or an input.
struct Quaternion {

	float   x;
	float   y;
	float   z;
	float   w;

	//----------------------------------------------------------------//
	Quaternion& Add                 ( const Quaternion& b, Quaternion& out ) const;
	// Keeps this rotation's image of +Z and turns its +Y toward up.
	Quaternion& AlignUp             ( const Vector3D& up, Quaternion& out ) const;
	// Slerp ( Slerp ( q0, q1, f + g ), Slerp ( q0, q2, f + g ), g / ( f + g )),
	// shortest paths; f + g = 0 stays at q0.
	static Quaternion& Barycentric  ( Quaternion& out, const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, float f, float g );
	Quaternion& Copy                ( const Quaternion& q );
	float       Dot                 ( const Quaternion& b ) const;
	// The exponential of the pure quaternion ( v, 0 ).
	Quaternion& Exp                 ( const Vector3D& v );
	// The axis is not normalised.
	Quaternion& FromAxisAngle       ( const AxisAngle& a );
	// The pitch and yaw of the direction v.
	Quaternion& FromDirection       ( const Vector3D& v );
	// qz qy qx: the x rotation applies first, then y, then z (the order of
	// Matrix4x4::FromEuler).
	Quaternion& FromEuler           ( const Vector3D& angles );
	// The rotation of a matrix's rotation part, and that normalised.
	Quaternion& FromMatrix          ( const Matrix4x4& m );
	Quaternion& FromMatrixNormalized ( const Matrix4x4& m );
	// The angle |v| in radians about v.
	Quaternion& FromRotationVector  ( const Vector3D& v );
	// The shortest rotation from the unit from to the unit to; opposite
	// directions turn half about the part of fallbackAxis across from.
	Quaternion& FromTo              ( const Vector3D& from, const Vector3D& to, const Vector3D& fallbackAxis );
	// The shortest rotation taking +Y, respectively +Z, to the unit v.
	Quaternion& FromYTo             ( const Vector3D& v );
	Quaternion& FromZTo             ( const Vector3D& v );
	float       Length              () const;
	float       LengthSquared       () const;
	// The logarithm, a pure quaternion.
	Quaternion& Log                 ( Quaternion& out ) const;
	// ( axis times half the angle in radians, 0 ).
	Quaternion& LogFromAxisAngle    ( const AxisAngle& a );
	// +Z along forward, +Y turned toward up.
	Quaternion& LookRotation        ( const Vector3D& forward, const Vector3D& up );
	// out = this b (Hamilton): the rotation b applies first.
	Quaternion& Multiply            ( Quaternion& out, const Quaternion& b ) const;
	// this + t ( b - this ), normalised; no turn to the shorter way.
	Quaternion& Nlerp               ( Quaternion& out, const Quaternion& b, float t ) const;
	// a ( 1 - t ) + b t, normalised; with shortest set and dot ( a, b ) < 0,
	// a's weight is t - 1.
	static Quaternion& NlerpShortest ( Quaternion& out, const Quaternion& a, const Quaternion& b, float t, bool bShortest );
	// Answers the old length; below EPSILON the quaternion becomes the
	// identity. w is held to [-1, 1] after scaling.
	float       Normalize           ();
	// v turned by this rotation.
	Vector3D&   Rotate              ( Vector3D& out, const Vector3D& v ) const;
	Quaternion& Scale               ( float s, Quaternion& out ) const;
	// The rotation scaled by t, as a slerp from the identity.
	Quaternion& ScaleRotation       ( Quaternion& out, float t ) const;
	Quaternion& Set                 ( float fX, float fY, float fZ, float fW );
	Quaternion& Set                 ( const Vector3D& v, float fW );
	Quaternion& SetIdentity         ();
	// Spherical interpolation from this to b; close pairs ( dot from 0.999 )
	// take Nlerp. With shortest set, b is negated when dot < 0.
	Quaternion& Slerp               ( Quaternion& out, const Quaternion& b, float t, bool bShortest ) const;
	// Slerp ( Slerp ( q1, q2, t ), Slerp ( a, b, t ), 2 t ( 1 - t )), no
	// shortest paths.
	static Quaternion& Squad        ( Quaternion& out, const Quaternion& q1, const Quaternion& a, const Quaternion& b, const Quaternion& q2, float t );
	Quaternion& Sub                 ( const Quaternion& b, Quaternion& out ) const;
	// The identity gives axis ( 1, 0, 0 ) and angle 0.
	AxisAngle&  ToAxisAngle         ( AxisAngle& out ) const;
	Vector3D&   ToEuler             ( Vector3D& out ) const;
	Matrix4x4&  ToMatrix            ( Matrix4x4& out ) const;
	// The part of this rotation about the axis v: it turns v onto itself.
	Quaternion& Twist               ( Quaternion& out, const Vector3D& v ) const;
};

//================================================================//
// Packed quaternions
//================================================================//
// A unit quaternion without its largest component (index in bits 0-1; the
// dropped component taken positive, the rotation kept by negating the
// others) and the other three in index order as unsigned fields: 15 bits at
// 32, 17 and 2 of a 64-bit value (bits 47-63 zero), or 10 bits at 22, 12 and
// 2 of a 32-bit word. A field is the truncation of offset + scale c, the
// scale being the offset times the square root of 2 (the largest of the
// other three is below 1 / sqrt ( 2 )).

constexpr float kQuatScale15    = 16383.5f;
constexpr float kQuatScale10    = 511.5f;

// The 48-bit form in a 64-bit value, read as two 32-bit words.
struct PackedQuaternion48 {

	u64     m_uBits;

	//----------------------------------------------------------------//
	u32     HighWord    () const { return ( u32 )( this->m_uBits >> 32 ); }
	u32     LowWord     () const { return ( u32 )this->m_uBits; }
};

struct PackedQuaternion32 {

	u32     m_uBits;
};

PackedQuaternion48  PackQuaternion48    ( const Quaternion& q );
PackedQuaternion32  PackQuaternion32    ( const Quaternion& q );
// The 48-bit form from its low and high 32-bit words.
Quaternion&     UnpackQuaternion48  ( u32 uLowWord, u32 uHighWord, Quaternion& out );
Quaternion&     UnpackQuaternion32  ( u32 uWord, Quaternion& out );

#endif
