/*
 * Builds, applies and inverts float matrices that act on column vectors. Each Init method sets all
 * sixteen elements, so a matrix can be reused without clearing it first. TransformPoint and
 * TransformVec read only the top three rows, while Project also forms w from the bottom row and
 * divides by it. Of the two rect methods, ProjectRect sends each corner through Project, and
 * TransformRect copies the 2-D elements into a USAffine3D and lets that do the work. Inverse
 * writes its result only once every cofactor has been computed.
 */
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USFloat.h"
#include "uslscore/math/USRect.h"

#include <cmath>

//================================================================//
// USMatrix4x4
//================================================================//

//----------------------------------------------------------------//
void USMatrix4x4::Append ( const USMatrix4x4& other ) {
	// Multiply ( a, b ) yields b · a, so the old value goes first to end up on the right of the
	// product. A translation by (1, 0, 0) with a scale of 2 appended sends the origin to (2, 0,
	// 0), not to (1, 0, 0).
	USMatrix4x4 first = *this;
	this->Multiply ( first, other );
}

//----------------------------------------------------------------//
void USMatrix4x4::InitOrtho ( float xScale, float yScale, float zNear, float zFar ) {
	// Only five elements are set below, so the rest must be cleared here. With m12 and m13 left at
	// 0 the view is centred on the z axis.
	for ( int i = 0; i < 16; ++i ) this->m [ i ] = 0.0f;
	this->m [ 0 ] = xScale;
	this->m [ 5 ] = yScale;
	// Both quotients divide by the depth range, so zNear and zFar must differ. With 1 and 3, m10
	// is -1 and m14 is -2: z = -1 gives 1 - 2 = -1, and z = -3 gives 3 - 2 = 1.
	this->m [ 10 ] = -2.0f / ( zFar - zNear );
	this->m [ 14 ] = -( zFar + zNear ) / ( zFar - zNear );
	// The bottom row is 0, 0, 0, 1, so w stays 1 and the divide in Project changes nothing.
	this->m [ 15 ] = 1.0f;
}

//----------------------------------------------------------------//
void USMatrix4x4::InitRotateZ ( float radians ) {
	float c = USFloat::Cos ( radians );
	float s = USFloat::Sin ( radians );
	// Ident comes first because it would wipe out the four elements set after it. Columns 0 and 1
	// are where the x and y axes land, (c, s) and (-s, c): a quarter turn sends (1, 0) to (0, 1).
	this->Ident ();
	this->m [ 0 ] = c;
	this->m [ 1 ] = s;
	this->m [ 4 ] = -s;
	this->m [ 5 ] = c;
}

//----------------------------------------------------------------//
void USMatrix4x4::InitScale ( float x, float y, float z ) {
	// Ident supplies the zeros off the diagonal and the 1 in m15, which the three scales do not
	// touch.
	this->Ident ();
	this->m [ 0 ] = x;
	this->m [ 5 ] = y;
	this->m [ 10 ] = z;
}

//----------------------------------------------------------------//
void USMatrix4x4::InitTranslate ( float x, float y, float z ) {
	// The offsets go in the last column, which TransformVec does not read, so directions pass
	// through this matrix unchanged.
	this->Ident ();
	this->m [ 12 ] = x;
	this->m [ 13 ] = y;
	this->m [ 14 ] = z;
}

//----------------------------------------------------------------//
bool USMatrix4x4::IsFinite () const {
	for ( int i = 0; i < 16; ++i ) {
		// Infinities and not-a-number both fail this test, and the first one found ends the scan.
		if ( !std::isfinite ( this->m [ i ])) return false;
	}
	return true;
}

//----------------------------------------------------------------//
void USMatrix4x4::Ident () {
	for ( int i = 0; i < 16; ++i ) this->m [ i ] = IDENTITY [ i ];
}

//----------------------------------------------------------------//
void USMatrix4x4::TransformPoint ( USMetaVec3D < float >& point ) const {
	// The linear part must run before the offset is added, or the translation would itself be
	// rotated and scaled. The bottom row is not read, so a matrix with perspective needs Project
	// instead.
	this->TransformVec ( point );
	point.mX += this->m [ 12 ];
	point.mY += this->m [ 13 ];
	point.mZ += this->m [ 14 ];
}

//----------------------------------------------------------------//
void USMatrix4x4::TransformVec ( USMetaVec3D < float >& direction ) const {
	// Each result needs all three old components, so they are copied before mX is overwritten.
	float x = direction.mX, y = direction.mY, z = direction.mZ;
	direction.mX = ( m [ 0 ] * x ) + ( m [ 4 ] * y ) + ( m [ 8 ] * z );
	direction.mY = ( m [ 1 ] * x ) + ( m [ 5 ] * y ) + ( m [ 9 ] * z );
	direction.mZ = ( m [ 2 ] * x ) + ( m [ 6 ] * y ) + ( m [ 10 ] * z );
}

//----------------------------------------------------------------//
void USMatrix4x4::ProjectRect ( USRect& rect ) const {

	// All four corners are needed, since a turned rect has its extremes at any of them. A square
	// from -1 to 1 turned by 45 degrees puts (-1, -1) and (1, 1) both at x = 0, so those two alone
	// would give no width. The values are copied here, which leaves rect free to be overwritten at
	// the end.
	const float corners [ 4 ][ 2 ] = {{ rect.mXMin, rect.mYMin }, { rect.mXMin, rect.mYMax }, { rect.mXMax, rect.mYMax }, { rect.mXMax, rect.mYMin }};
	USMetaVec2D < float > points [ 4 ];
	for ( int i = 0; i < 4; ++i ) {
		USMetaVec3D < float > corner;
		corner.Init ( corners [ i ][ 0 ], corners [ i ][ 1 ], 0.0f );
		// Each corner is divided by its own w, so under perspective the four may form an uneven
		// quadrilateral. Its depth is then dropped.
		this->Project ( corner );
		points [ i ].Init ( corner.mX, corner.mY );
	}
	rect.InitFromPoints ( points, 4 );
}

//----------------------------------------------------------------//
// The 2-D part, as an affine's.
void USMatrix4x4::TransformRect ( USRect& rect ) const {
	USAffine3D flat;
	// Only six elements are filled in below; the z row and z column must be 0 so that depth has no
	// part in the result.
	for ( float& value : flat.m ) value = 0.0f;
	flat.m [ 0 ] = this->m [ 0 ];
	flat.m [ 1 ] = this->m [ 1 ];
	// The affine holds three elements a column instead of four, so element 4c + r here goes to 3c
	// + r there: m4 to 3, m5 to 4, m12 to 9 and m13 to 10.
	flat.m [ 3 ] = this->m [ 4 ];
	flat.m [ 4 ] = this->m [ 5 ];
	flat.m [ 9 ] = this->m [ 12 ];
	flat.m [ 10 ] = this->m [ 13 ];
	flat.TransformRect ( rect );
}

//----------------------------------------------------------------//
void USMatrix4x4::Project ( USMetaVec3D < float >& point ) const {
	// A w of 1 makes the translation column count in full.
	USMetaVec4D < float > v = { point.mX, point.mY, point.mZ, 1.0f };
	this->Transform ( v );
	// The divide turns the homogeneous result back into a point: (2, 4, 6, 2) becomes (1, 2, 3).
	// The matrix must not map the point to w = 0.
	point.Init ( v.mX / v.mW, v.mY / v.mW, v.mZ / v.mW );
}

//----------------------------------------------------------------//
// Inverse by cofactors: the adjugate divided by the determinant. The formula
// holds for either storage order, since transposition commutes with inversion.
bool USMatrix4x4::Inverse ( const USMatrix4x4& mtx ) {

	// Reading through in and writing to inv keeps the source intact until the end, so a matrix may
	// be inverted into itself.
	const float* in = mtx.m;
	float inv [ 16 ];

	// Every entry is a signed 3×3 determinant of six products, stored at the transposed place: inv
	// 4 is the cofactor of in 1. The four in this group are the cofactors of in 0 to in 3, which
	// the determinant uses again.
	inv [ 0 ] = in [ 5 ] * in [ 10 ] * in [ 15 ] - in [ 5 ] * in [ 11 ] * in [ 14 ] - in [ 9 ] * in [ 6 ] * in [ 15 ] + in [ 9 ] * in [ 7 ] * in [ 14 ] + in [ 13 ] * in [ 6 ] * in [ 11 ] - in [ 13 ] * in [ 7 ] * in [ 10 ];
	inv [ 4 ] = -in [ 4 ] * in [ 10 ] * in [ 15 ] + in [ 4 ] * in [ 11 ] * in [ 14 ] + in [ 8 ] * in [ 6 ] * in [ 15 ] - in [ 8 ] * in [ 7 ] * in [ 14 ] - in [ 12 ] * in [ 6 ] * in [ 11 ] + in [ 12 ] * in [ 7 ] * in [ 10 ];
	inv [ 8 ] = in [ 4 ] * in [ 9 ] * in [ 15 ] - in [ 4 ] * in [ 11 ] * in [ 13 ] - in [ 8 ] * in [ 5 ] * in [ 15 ] + in [ 8 ] * in [ 7 ] * in [ 13 ] + in [ 12 ] * in [ 5 ] * in [ 11 ] - in [ 12 ] * in [ 7 ] * in [ 9 ];
	inv [ 12 ] = -in [ 4 ] * in [ 9 ] * in [ 14 ] + in [ 4 ] * in [ 10 ] * in [ 13 ] + in [ 8 ] * in [ 5 ] * in [ 14 ] - in [ 8 ] * in [ 6 ] * in [ 13 ] - in [ 12 ] * in [ 5 ] * in [ 10 ] + in [ 12 ] * in [ 6 ] * in [ 9 ];
	// The cofactors of in 4 to in 7; the next two groups of four do the same for in 8 to in 11 and
	// in 12 to in 15.
	inv [ 1 ] = -in [ 1 ] * in [ 10 ] * in [ 15 ] + in [ 1 ] * in [ 11 ] * in [ 14 ] + in [ 9 ] * in [ 2 ] * in [ 15 ] - in [ 9 ] * in [ 3 ] * in [ 14 ] - in [ 13 ] * in [ 2 ] * in [ 11 ] + in [ 13 ] * in [ 3 ] * in [ 10 ];
	inv [ 5 ] = in [ 0 ] * in [ 10 ] * in [ 15 ] - in [ 0 ] * in [ 11 ] * in [ 14 ] - in [ 8 ] * in [ 2 ] * in [ 15 ] + in [ 8 ] * in [ 3 ] * in [ 14 ] + in [ 12 ] * in [ 2 ] * in [ 11 ] - in [ 12 ] * in [ 3 ] * in [ 10 ];
	inv [ 9 ] = -in [ 0 ] * in [ 9 ] * in [ 15 ] + in [ 0 ] * in [ 11 ] * in [ 13 ] + in [ 8 ] * in [ 1 ] * in [ 15 ] - in [ 8 ] * in [ 3 ] * in [ 13 ] - in [ 12 ] * in [ 1 ] * in [ 11 ] + in [ 12 ] * in [ 3 ] * in [ 9 ];
	inv [ 13 ] = in [ 0 ] * in [ 9 ] * in [ 14 ] - in [ 0 ] * in [ 10 ] * in [ 13 ] - in [ 8 ] * in [ 1 ] * in [ 14 ] + in [ 8 ] * in [ 2 ] * in [ 13 ] + in [ 12 ] * in [ 1 ] * in [ 10 ] - in [ 12 ] * in [ 2 ] * in [ 9 ];
	inv [ 2 ] = in [ 1 ] * in [ 6 ] * in [ 15 ] - in [ 1 ] * in [ 7 ] * in [ 14 ] - in [ 5 ] * in [ 2 ] * in [ 15 ] + in [ 5 ] * in [ 3 ] * in [ 14 ] + in [ 13 ] * in [ 2 ] * in [ 7 ] - in [ 13 ] * in [ 3 ] * in [ 6 ];
	inv [ 6 ] = -in [ 0 ] * in [ 6 ] * in [ 15 ] + in [ 0 ] * in [ 7 ] * in [ 14 ] + in [ 4 ] * in [ 2 ] * in [ 15 ] - in [ 4 ] * in [ 3 ] * in [ 14 ] - in [ 12 ] * in [ 2 ] * in [ 7 ] + in [ 12 ] * in [ 3 ] * in [ 6 ];
	inv [ 10 ] = in [ 0 ] * in [ 5 ] * in [ 15 ] - in [ 0 ] * in [ 7 ] * in [ 13 ] - in [ 4 ] * in [ 1 ] * in [ 15 ] + in [ 4 ] * in [ 3 ] * in [ 13 ] + in [ 12 ] * in [ 1 ] * in [ 7 ] - in [ 12 ] * in [ 3 ] * in [ 5 ];
	inv [ 14 ] = -in [ 0 ] * in [ 5 ] * in [ 14 ] + in [ 0 ] * in [ 6 ] * in [ 13 ] + in [ 4 ] * in [ 1 ] * in [ 14 ] - in [ 4 ] * in [ 2 ] * in [ 13 ] - in [ 12 ] * in [ 1 ] * in [ 6 ] + in [ 12 ] * in [ 2 ] * in [ 5 ];
	inv [ 3 ] = -in [ 1 ] * in [ 6 ] * in [ 11 ] + in [ 1 ] * in [ 7 ] * in [ 10 ] + in [ 5 ] * in [ 2 ] * in [ 11 ] - in [ 5 ] * in [ 3 ] * in [ 10 ] - in [ 9 ] * in [ 2 ] * in [ 7 ] + in [ 9 ] * in [ 3 ] * in [ 6 ];
	inv [ 7 ] = in [ 0 ] * in [ 6 ] * in [ 11 ] - in [ 0 ] * in [ 7 ] * in [ 10 ] - in [ 4 ] * in [ 2 ] * in [ 11 ] + in [ 4 ] * in [ 3 ] * in [ 10 ] + in [ 8 ] * in [ 2 ] * in [ 7 ] - in [ 8 ] * in [ 3 ] * in [ 6 ];
	inv [ 11 ] = -in [ 0 ] * in [ 5 ] * in [ 11 ] + in [ 0 ] * in [ 7 ] * in [ 9 ] + in [ 4 ] * in [ 1 ] * in [ 11 ] - in [ 4 ] * in [ 3 ] * in [ 9 ] - in [ 8 ] * in [ 1 ] * in [ 7 ] + in [ 8 ] * in [ 3 ] * in [ 5 ];
	inv [ 15 ] = in [ 0 ] * in [ 5 ] * in [ 10 ] - in [ 0 ] * in [ 6 ] * in [ 9 ] - in [ 4 ] * in [ 1 ] * in [ 10 ] + in [ 4 ] * in [ 2 ] * in [ 9 ] + in [ 8 ] * in [ 1 ] * in [ 6 ] - in [ 8 ] * in [ 2 ] * in [ 5 ];

	// Expands along the first column of the source. For a scale of 2, 4, 5, inv 0 is 4 * 5 = 20
	// and the determinant is 2 * 20 = 40, so m0 ends as 20 / 40 = 0.5.
	float det = ( in [ 0 ] * inv [ 0 ]) + ( in [ 1 ] * inv [ 4 ]) + ( in [ 2 ] * inv [ 8 ]) + ( in [ 3 ] * inv [ 12 ]);
	// Only an exact zero counts as singular. The test has to come before the reciprocal is taken.
	if ( det == 0.0f ) {
		*this = mtx;
		return false;
	}

	float invDet = 1.0f / det;
	for ( int i = 0; i < 16; ++i ) this->m [ i ] = inv [ i ] * invDet;
	return true;
}
