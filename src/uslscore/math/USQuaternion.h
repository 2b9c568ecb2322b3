#ifndef US_QUATERNION_H
#define US_QUATERNION_H

#include "uslscore/math/USMetaVec3D.h"

class USAffine3D;
class USMatrix4x4;

//================================================================//
// USQuaternion
//================================================================//
// A rotation as w (scalar part), x, y, z. Plain value record with no invariant:
// it is not kept normalized. Angles are degrees.
class USQuaternion {
public:

	float   mW;
	float   mX;
	float   mY;
	float   mZ;

	void    Set             ( float w, float x, float y, float z );
	void    Identity        ();
	void    Add             ( const USQuaternion& q );
	void    Sub             ( const USQuaternion& q );
	void    Scale           ( float s );
	float   Dot             ( const USQuaternion& q ) const;
	float   LengthSquared   () const;
	float   Length          () const;
	// A zero quaternion is left as it is.
	void    Normalize       ();
	// This becomes q ⊗ this.
	void    Multiply        ( const USQuaternion& q );

	// The axis is not normalized.
	void    FromAxisAngle   ( const USMetaVec3D < float >& axis, float degrees );
	void    ToAxisAngle     ( USMetaVec3D < float >& axis, float& degrees ) const;

	// The x angle lands in the y component, y in z and z in x; ToEuler inverts
	// exactly this assignment.
	void    FromEuler       ( float x, float y, float z );
	void    ToEuler         ( float& x, float& y, float& z ) const;

	void    ToAffine        ( USAffine3D& mtx ) const;
	void    ToMatrix4x4     ( USMatrix4x4& mtx ) const;
	// Nine floats laid out like the 3×3 part of ToAffine's result.
	void    FromMatrix      ( const float* m );
	void    FromMatrix4x4   ( const USMatrix4x4& mtx );

	// No sign correction: the longer arc is taken when the dot product is negative.
	void    Slerp           ( const USQuaternion& q0, const USQuaternion& q1, float t );
};

#endif
