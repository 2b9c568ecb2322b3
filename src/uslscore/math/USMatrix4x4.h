#ifndef US_MATRIX_4X4_H
#define US_MATRIX_4X4_H

#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USMetaVec4D.h"

//================================================================//
// USMatrix4x4
//================================================================//
// 4×4 matrix, column-major: column c holds m [ 4c ] ... m [ 4c + 3 ], so element
// (row r, column c) is m [ 4c + r ] and the translation is (m12, m13, m14).
class USMatrix4x4 {
public:

	float   m [ 16 ];

	void    Ident           ();
	bool    IsIdentity      () const;
	void    Transform       ( USMetaVec4D < float >& v ) const;
	// A point with the translation (m12, m13, m14) and no divide; a direction without it.
	void    TransformPoint  ( USMetaVec3D < float >& point ) const;
	void    TransformVec    ( USMetaVec3D < float >& direction ) const;
	// Maps (x, y, z, 1) and divides by the resulting w, with no zero test.
	void    Project         ( USMetaVec3D < float >& point ) const;
	// This becomes b · a: applying it equals applying a, then b.
	void    Multiply        ( const USMatrix4x4& a, const USMatrix4x4& b );
	// A singular argument is copied unchanged and the answer is false.
	bool    Inverse         ( const USMatrix4x4& mtx );
};

#endif
