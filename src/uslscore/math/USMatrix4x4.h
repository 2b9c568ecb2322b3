#ifndef US_MATRIX_4X4_H
#define US_MATRIX_4X4_H

#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USMetaVec4D.h"

//================================================================//
// USMatrix4x4
//================================================================//
// 4×4 matrix, column-major: column c holds m [ 4c ] ... m [ 4c + 3 ], so element
// (row r, column c) is m [ 4c + r ] and the translation is (m12, m13, m14).
class USAffine3D;
class USRect;

class USMatrix4x4 {
public:

	float   m [ 16 ];

	// This becomes other · this: applying it equals applying this, then other.
	void    Append          ( const USMatrix4x4& other );
	void    Ident           ();
	// The affine matrix with the row 0, 0, 0, 1 below it.
	void    InitAffine      ( const USAffine3D& affine );
	// A rotation about z, counter-clockwise for a positive angle in radians.
	void    InitRotateZ     ( float radians );
	void    InitScale       ( float x, float y, float z );
	void    InitTranslate   ( float x, float y, float z );
	// Every element is a finite number.
	bool    IsFinite        () const;
	bool    IsIdentity      () const;
	void    Transform       ( USMetaVec4D < float >& v ) const;
	// A point with the translation (m12, m13, m14) and no divide; a direction without it.
	void    TransformPoint  ( USMetaVec3D < float >& point ) const;
	void    TransformVec    ( USMetaVec3D < float >& direction ) const;
	// Maps (x, y, z, 1) and divides by the resulting w, with no zero test.
	void    Project         ( USMetaVec3D < float >& point ) const;
	// The rect becomes the bounds of its four corners (at z 0) projected.
	void    ProjectRect     ( USRect& rect ) const;
	// This becomes b · a: applying it equals applying a, then b.
	void    Multiply        ( const USMatrix4x4& a, const USMatrix4x4& b );
	// A singular argument is copied unchanged and the answer is false.
	bool    Inverse         ( const USMatrix4x4& mtx );
};

#endif
