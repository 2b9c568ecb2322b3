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
	void Transform ( USMetaVec4D < float >& v ) const {
		float x = v.mX, y = v.mY, z = v.mZ, w = v.mW;
		v.mX = ( m [ 0 ] * x ) + ( m [ 4 ] * y ) + ( m [ 8 ] * z ) + ( m [ 12 ] * w );
		v.mY = ( m [ 1 ] * x ) + ( m [ 5 ] * y ) + ( m [ 9 ] * z ) + ( m [ 13 ] * w );
		v.mZ = ( m [ 2 ] * x ) + ( m [ 6 ] * y ) + ( m [ 10 ] * z ) + ( m [ 14 ] * w );
		v.mW = ( m [ 3 ] * x ) + ( m [ 7 ] * y ) + ( m [ 11 ] * z ) + ( m [ 15 ] * w );
	}
	// A point with the translation (m12, m13, m14) and no divide; a direction without it.
	void    TransformPoint  ( USMetaVec3D < float >& point ) const;
	void    TransformVec    ( USMetaVec3D < float >& direction ) const;
	// Maps (x, y, z, 1) and divides by the resulting w, with no zero test.
	void    Project         ( USMetaVec3D < float >& point ) const;
	// The rect becomes the bounds of its four corners (at z 0) projected.
	void    ProjectRect     ( USRect& rect ) const;
	// This becomes b · a: applying it equals applying a, then b. Inline, as
	// drawing forms one product a prop.
	void Multiply ( const USMatrix4x4& a, const USMatrix4x4& b ) {
		USMatrix4x4 result;
		for ( int col = 0; col < 4; ++col ) {
			for ( int row = 0; row < 4; ++row ) {
				result.m [ 4 * col + row ] =
					( b.m [ row ] * a.m [ 4 * col ]) +
					( b.m [ 4 + row ] * a.m [ 4 * col + 1 ]) +
					( b.m [ 8 + row ] * a.m [ 4 * col + 2 ]) +
					( b.m [ 12 + row ] * a.m [ 4 * col + 3 ]);
			}
		}
		*this = result;
	}
	// A singular argument is copied unchanged and the answer is false.
	bool    Inverse         ( const USMatrix4x4& mtx );
};

#endif
