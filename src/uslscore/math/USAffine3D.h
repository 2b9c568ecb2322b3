#ifndef US_AFFINE_3D_H
#define US_AFFINE_3D_H

#include "uslscore/math/USMetaVec3D.h"

class USRect;

//================================================================//
// USAffine3D
//================================================================//
// 3×4 affine matrix, column-major: x axis (m0, m1, m2), y axis (m3, m4, m5),
// z axis (m6, m7, m8), translation (m9, m10, m11). Element (row r, column c)
// is m [ 3c + r ].
class USAffine3D {
public:

	float   m [ 12 ];

	void                    Ident                   ();
	void                    Transform               ( USMetaVec3D < float >& point ) const;
	void                    TransformVec            ( USMetaVec3D < float >& direction ) const;
	USMetaVec3D < float >   GetTranslation          () const;
	USMetaVec3D < float >   GetScale                () const;

	// This becomes b · a: applying it equals applying a, then b.
	void                    Multiply                ( const USAffine3D& a, const USAffine3D& b );
	// A singular argument is copied unchanged and the answer is false.
	bool                    Inverse                 ( const USAffine3D& mtx );
	// Angles in radians; the rotation is Rz · Ry · Rx.
	void                    SetScaleRotateTranslate ( float sx, float sy, float sz, float rx, float ry, float rz, float tx, float ty, float tz );
	// The rect becomes the bounds of its four corners mapped through the
	// 2-D part: x' = m0 x + m3 y + m9, y' = m1 x + m4 y + m10.
	void                    TransformRect           ( USRect& rect ) const;
};

#endif
