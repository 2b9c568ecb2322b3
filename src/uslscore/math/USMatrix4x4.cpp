#include "uslscore/math/USMatrix4x4.h"

namespace {

const float sIdentity [ 16 ] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

} // namespace

//================================================================//
// USMatrix4x4
//================================================================//

//----------------------------------------------------------------//
void USMatrix4x4::Ident () {
	for ( int i = 0; i < 16; ++i ) this->m [ i ] = sIdentity [ i ];
}

//----------------------------------------------------------------//
bool USMatrix4x4::IsIdentity () const {
	for ( int i = 0; i < 16; ++i ) {
		if ( this->m [ i ] != sIdentity [ i ]) return false;
	}
	return true;
}

//----------------------------------------------------------------//
void USMatrix4x4::Transform ( USMetaVec4D < float >& v ) const {
	float x = v.mX, y = v.mY, z = v.mZ, w = v.mW;
	v.mX = ( m [ 0 ] * x ) + ( m [ 4 ] * y ) + ( m [ 8 ] * z ) + ( m [ 12 ] * w );
	v.mY = ( m [ 1 ] * x ) + ( m [ 5 ] * y ) + ( m [ 9 ] * z ) + ( m [ 13 ] * w );
	v.mZ = ( m [ 2 ] * x ) + ( m [ 6 ] * y ) + ( m [ 10 ] * z ) + ( m [ 14 ] * w );
	v.mW = ( m [ 3 ] * x ) + ( m [ 7 ] * y ) + ( m [ 11 ] * z ) + ( m [ 15 ] * w );
}

//----------------------------------------------------------------//
void USMatrix4x4::TransformPoint ( USMetaVec3D < float >& point ) const {
	this->TransformVec ( point );
	point.mX += this->m [ 12 ];
	point.mY += this->m [ 13 ];
	point.mZ += this->m [ 14 ];
}

//----------------------------------------------------------------//
void USMatrix4x4::TransformVec ( USMetaVec3D < float >& direction ) const {
	float x = direction.mX, y = direction.mY, z = direction.mZ;
	direction.mX = ( m [ 0 ] * x ) + ( m [ 4 ] * y ) + ( m [ 8 ] * z );
	direction.mY = ( m [ 1 ] * x ) + ( m [ 5 ] * y ) + ( m [ 9 ] * z );
	direction.mZ = ( m [ 2 ] * x ) + ( m [ 6 ] * y ) + ( m [ 10 ] * z );
}

//----------------------------------------------------------------//
void USMatrix4x4::Project ( USMetaVec3D < float >& point ) const {
	USMetaVec4D < float > v = { point.mX, point.mY, point.mZ, 1.0f };
	this->Transform ( v );
	point.Init ( v.mX / v.mW, v.mY / v.mW, v.mZ / v.mW );
}

//----------------------------------------------------------------//
void USMatrix4x4::Multiply ( const USMatrix4x4& a, const USMatrix4x4& b ) {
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

//----------------------------------------------------------------//
// Inverse by cofactors: the adjugate divided by the determinant. The formula
// holds for either storage order, since transposition commutes with inversion.
bool USMatrix4x4::Inverse ( const USMatrix4x4& mtx ) {

	const float* in = mtx.m;
	float inv [ 16 ];

	inv [ 0 ] = in [ 5 ] * in [ 10 ] * in [ 15 ] - in [ 5 ] * in [ 11 ] * in [ 14 ] - in [ 9 ] * in [ 6 ] * in [ 15 ] + in [ 9 ] * in [ 7 ] * in [ 14 ] + in [ 13 ] * in [ 6 ] * in [ 11 ] - in [ 13 ] * in [ 7 ] * in [ 10 ];
	inv [ 4 ] = -in [ 4 ] * in [ 10 ] * in [ 15 ] + in [ 4 ] * in [ 11 ] * in [ 14 ] + in [ 8 ] * in [ 6 ] * in [ 15 ] - in [ 8 ] * in [ 7 ] * in [ 14 ] - in [ 12 ] * in [ 6 ] * in [ 11 ] + in [ 12 ] * in [ 7 ] * in [ 10 ];
	inv [ 8 ] = in [ 4 ] * in [ 9 ] * in [ 15 ] - in [ 4 ] * in [ 11 ] * in [ 13 ] - in [ 8 ] * in [ 5 ] * in [ 15 ] + in [ 8 ] * in [ 7 ] * in [ 13 ] + in [ 12 ] * in [ 5 ] * in [ 11 ] - in [ 12 ] * in [ 7 ] * in [ 9 ];
	inv [ 12 ] = -in [ 4 ] * in [ 9 ] * in [ 14 ] + in [ 4 ] * in [ 10 ] * in [ 13 ] + in [ 8 ] * in [ 5 ] * in [ 14 ] - in [ 8 ] * in [ 6 ] * in [ 13 ] - in [ 12 ] * in [ 5 ] * in [ 10 ] + in [ 12 ] * in [ 6 ] * in [ 9 ];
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

	float det = ( in [ 0 ] * inv [ 0 ]) + ( in [ 1 ] * inv [ 4 ]) + ( in [ 2 ] * inv [ 8 ]) + ( in [ 3 ] * inv [ 12 ]);
	if ( det == 0.0f ) {
		*this = mtx;
		return false;
	}

	float invDet = 1.0f / det;
	for ( int i = 0; i < 16; ++i ) this->m [ i ] = inv [ i ] * invDet;
	return true;
}
