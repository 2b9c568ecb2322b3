#ifndef US_MATRIX_4X4_H
#define US_MATRIX_4X4_H

#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USFloat4.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USMetaVec4D.h"

//================================================================//
// USMatrix4x4
//================================================================//
// 4×4 matrix, column-major: column c holds m [ 4c ] ... m [ 4c + 3 ], so element
// (row r, column c) is m [ 4c + r ] and the translation is (m12, m13, m14).
class USRect;

class USMatrix4x4 {
public:

	static constexpr float IDENTITY [ 16 ] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

	float   m [ 16 ];

	// This becomes other · this: applying it equals applying this, then other.
	void    Append          ( const USMatrix4x4& other );
	void    Ident           ();
	// An orthographic projection: x and y scaled, z from -zNear .. -zFar onto
	// -1 .. 1; every element is set.
	void    InitOrtho       ( float xScale, float yScale, float zNear, float zFar );
	// The affine matrix with the row 0, 0, 0, 1 below it. Inline, as drawing
	// loads one a prop.
	void InitAffine ( const USAffine3D& affine ) {
		for ( int column = 0; column < 4; ++column ) {
			for ( int row = 0; row < 3; ++row ) {
				this->m [ column * 4 + row ] = affine.m [ column * 3 + row ];
			}
			this->m [ column * 4 + 3 ] = column == 3 ? 1.0f : 0.0f;
		}
	}
	// A rotation about z, counter-clockwise for a positive angle in radians.
	void    InitRotateZ     ( float radians );
	void    InitScale       ( float x, float y, float z );
	void    InitTranslate   ( float x, float y, float z );
	// Every element is a finite number.
	bool    IsFinite        () const;
	// Every element equal to the identity's (as floats: -0 is 0). Inline, a
	// column at a time, as drawing asks it of every prop's product.
	bool IsIdentity () const {
		for ( int column = 0; column < 16; column += 4 ) {
			if ( !USFloat4::Equal ( USFloat4::Load ( this->m + column ), USFloat4::Load ( IDENTITY + column ))) return false;
		}
		return true;
	}
	void Transform ( USMetaVec4D < float >& v ) const {
		USFloat4 r = this->Apply ( USFloat4::Splat ( v.mX ), USFloat4::Splat ( v.mY ), USFloat4::Splat ( v.mZ ), USFloat4::Splat ( v.mW ));
		float out [ 4 ];
		r.Store ( out );
		v.Init ( out [ 0 ], out [ 1 ], out [ 2 ], out [ 3 ]);
	}
	// Column c times lane c, summed from the first column on: row r is
	// ( m [ r ] * x ) + ( m [ 4 + r ] * y ) + ( m [ 8 + r ] * z ) + ( m [ 12 + r ] * w ).
	USFloat4 Apply ( USFloat4 x, USFloat4 y, USFloat4 z, USFloat4 w ) const {
		return ((( USFloat4::Load ( m ) * x ) + ( USFloat4::Load ( m + 4 ) * y )) + ( USFloat4::Load ( m + 8 ) * z )) + ( USFloat4::Load ( m + 12 ) * w );
	}
	// A point with the translation (m12, m13, m14) and no divide; a direction without it.
	void    TransformPoint  ( USMetaVec3D < float >& point ) const;
	void    TransformVec    ( USMetaVec3D < float >& direction ) const;
	// Maps (x, y, z, 1) and divides by the resulting w, with no zero test.
	void    Project         ( USMetaVec3D < float >& point ) const;
	// The rect becomes the bounds of its four corners (at z 0) projected.
	void    ProjectRect     ( USRect& rect ) const;
	// The rect becomes the bounds of its four corners mapped through the
	// 2-D part: x' = m0 x + m4 y + m12, y' = m1 x + m5 y + m13.
	void    TransformRect   ( USRect& rect ) const;
	// This becomes b · a: applying it equals applying a, then b. Inline, as
	// drawing forms one product a prop.
	void Multiply ( const USMatrix4x4& a, const USMatrix4x4& b ) {
		USFloat4 columns [ 4 ];
		for ( int col = 0; col < 4; ++col ) {
			USFloat4 column = USFloat4::Load ( a.m + 4 * col );
			columns [ col ] = b.Apply ( column.Lane < 0 >(), column.Lane < 1 >(), column.Lane < 2 >(), column.Lane < 3 >());
		}
		for ( int col = 0; col < 4; ++col ) {
			columns [ col ].Store ( this->m + 4 * col );
		}
	}
	// A singular argument is copied unchanged and the answer is false.
	bool    Inverse         ( const USMatrix4x4& mtx );
};

#endif
