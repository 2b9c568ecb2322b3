/*
 * Builds, combines, inverts and applies affine transforms held as twelve floats. Points take the
 * 3×3 part and then the translation, while directions take the 3×3 part alone, and Inverse relies
 * on that split to work out its own translation. Multiply and Inverse assemble their result in a
 * local matrix and assign it last, so an argument may be the very object being written.
 */
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USFloat.h"
#include "uslscore/math/USRect.h"

namespace {

//----------------------------------------------------------------//
// Most transforms turn about few axes: a zero angle takes the cosine of zero
// once and keeps itself as its sine (so a negative zero stays one).
void CosSin ( float angle, float& cosine, float& sine ) {

	static const float sCosZero = USFloat::Cos ( 0.0f );
	if ( angle == 0.0f ) {
		cosine = sCosZero;
		sine = angle;
		return;
	}
	cosine = USFloat::Cos ( angle );
	sine = USFloat::Sin ( angle );
}

} // namespace

//================================================================//
// USAffine3D
//================================================================//

//----------------------------------------------------------------//
void USAffine3D::Ident () {
	static const float identity [ 12 ] = { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 };
	for ( int i = 0; i < 12; ++i ) this->m [ i ] = identity [ i ];
}

//----------------------------------------------------------------//
void USAffine3D::Transform ( USMetaVec3D < float >& point ) const {
	// The translation goes on after the 3×3 part; added before, it would be rotated and scaled
	// too.
	this->TransformVec ( point );
	point.mX += this->m [ 9 ];
	point.mY += this->m [ 10 ];
	point.mZ += this->m [ 11 ];
}

//----------------------------------------------------------------//
void USAffine3D::TransformVec ( USMetaVec3D < float >& direction ) const {
	// Copies, because each output line needs all three original components while the vector is
	// being overwritten.
	float x = direction.mX;
	float y = direction.mY;
	float z = direction.mZ;
	direction.mX = ( m [ 0 ] * x ) + ( m [ 3 ] * y ) + ( m [ 6 ] * z );
	direction.mY = ( m [ 1 ] * x ) + ( m [ 4 ] * y ) + ( m [ 7 ] * z );
	direction.mZ = ( m [ 2 ] * x ) + ( m [ 5 ] * y ) + ( m [ 8 ] * z );
}

//----------------------------------------------------------------//
void USAffine3D::TransformRect ( USRect& rect ) const {

	// All four corners are needed since a turn can make any of them the extreme one. With a
	// quarter turn (m0 = 0, m1 = 1, m3 = -1, m4 = 0, no translation) the rect 0, 0 to 2, 1 becomes
	// -1, 0 to 0, 2.
	const float corners [ 4 ][ 2 ] = {{ rect.mXMin, rect.mYMin }, { rect.mXMax, rect.mYMin }, { rect.mXMax, rect.mYMax }, { rect.mXMin, rect.mYMax }};
	USMetaVec2D < float > points [ 4 ];
	for ( int i = 0; i < 4; ++i ) {
		float x = corners [ i ][ 0 ];
		float y = corners [ i ][ 1 ];
		points [ i ].Init (( this->m [ 0 ] * x ) + ( this->m [ 3 ] * y ) + this->m [ 9 ], ( this->m [ 1 ] * x ) + ( this->m [ 4 ] * y ) + this->m [ 10 ]);
	}
	rect.InitFromPoints ( points, 4 );
}

//----------------------------------------------------------------//
USMetaVec3D < float > USAffine3D::GetTranslation () const {
	return { this->m [ 9 ], this->m [ 10 ], this->m [ 11 ]};
}

//----------------------------------------------------------------//
USMetaVec3D < float > USAffine3D::GetScale () const {
	// Each scale is the length of a matrix column, so the sign is lost: an axis scaled by -2
	// reports 2.
	USMetaVec3D < float > xAxis = { this->m [ 0 ], this->m [ 1 ], this->m [ 2 ]};
	USMetaVec3D < float > yAxis = { this->m [ 3 ], this->m [ 4 ], this->m [ 5 ]};
	USMetaVec3D < float > zAxis = { this->m [ 6 ], this->m [ 7 ], this->m [ 8 ]};
	return { xAxis.Length (), yAxis.Length (), zAxis.Length ()};
}

//----------------------------------------------------------------//
void USAffine3D::Multiply ( const USAffine3D& a, const USAffine3D& b ) {
	USAffine3D result;
	for ( int col = 0; col < 4; ++col ) {
		for ( int row = 0; row < 3; ++row ) {
			// Each column of a goes through the 3×3 part of b. Only column 3 is a position, so
			// only it also takes b's translation: if a moves x by 5 and b doubles it and then adds
			// 1, m9 becomes 2 * 5 + 1 = 11.
			float sum = ( b.m [ row ] * a.m [ 3 * col ]) + ( b.m [ 3 + row ] * a.m [ 3 * col + 1 ]) + ( b.m [ 6 + row ] * a.m [ 3 * col + 2 ]);
			if ( col == 3 ) sum = sum + b.m [ 9 + row ];
			result.m [ 3 * col + row ] = sum;
		}
	}
	*this = result;
}

//----------------------------------------------------------------//
bool USAffine3D::Inverse ( const USAffine3D& mtx ) {

	// Rows a b c / d e f / g h i of the 3×3 part.
	const float* in = mtx.m;
	float a = in [ 0 ], b = in [ 3 ], c = in [ 6 ];
	float d = in [ 1 ], e = in [ 4 ], f = in [ 7 ];
	float g = in [ 2 ], h = in [ 5 ], i = in [ 8 ];

	float det = ( a * (( e * i ) - ( f * h ))) - ( b * (( d * i ) - ( f * g ))) + ( c * (( d * h ) - ( e * g )));
	// Only an exact zero counts as singular; a tiny determinant still goes on to the division.
	if ( det == 0.0f ) {
		*this = mtx;
		return false;
	}
	float invDet = 1.0f / det;

	USAffine3D result;
	float* r = result.m;
	// The transposed cofactors over the determinant, written column by column: r [ 1 ] is row 1,
	// column 0, the negated minor of b.
	r [ 0 ] = (( e * i ) - ( f * h )) * invDet;
	r [ 1 ] = (( f * g ) - ( d * i )) * invDet;
	r [ 2 ] = (( d * h ) - ( e * g )) * invDet;
	r [ 3 ] = (( c * h ) - ( b * i )) * invDet;
	r [ 4 ] = (( a * i ) - ( c * g )) * invDet;
	r [ 5 ] = (( b * g ) - ( a * h )) * invDet;
	r [ 6 ] = (( b * f ) - ( c * e )) * invDet;
	r [ 7 ] = (( c * d ) - ( a * f )) * invDet;
	r [ 8 ] = (( a * e ) - ( b * d )) * invDet;

	// Undoing p' = M p + t gives p = M⁻¹ p' - M⁻¹ t, so the old translation goes through the new
	// 3×3 part and is negated. For a scale of 2 and a translation of 6 that is -(0.5 * 6) = -3.
	USMetaVec3D < float > translation = mtx.GetTranslation ();
	result.m [ 9 ] = result.m [ 10 ] = result.m [ 11 ] = 0.0f;
	result.TransformVec ( translation );
	r [ 9 ] = -translation.mX;
	r [ 10 ] = -translation.mY;
	r [ 11 ] = -translation.mZ;

	*this = result;
	return true;
}

//----------------------------------------------------------------//
void USAffine3D::SetScaleRotateTranslate ( float sx, float sy, float sz, float rx, float ry, float rz, float tx, float ty, float tz ) {

	float cx, snx, cy, sny, cz, snz;
	CosSin ( rx, cx, snx );
	CosSin ( ry, cy, sny );
	CosSin ( rz, cz, snz );

	// Each scale factor multiplies a whole column, which makes scaling act before the rotation,
	// along the unrotated axes. With sx = 2 and only rz set, to a quarter turn, the x axis comes
	// out as about (0, 2, 0).
	m [ 0 ] = ( cz * cy ) * sx;
	m [ 1 ] = ( snz * cy ) * sx;
	m [ 2 ] = -sny * sx;

	m [ 3 ] = (( cz * sny * snx ) - ( snz * cx )) * sy;
	m [ 4 ] = (( snz * sny * snx ) + ( cz * cx )) * sy;
	m [ 5 ] = ( cy * snx ) * sy;

	m [ 6 ] = (( cz * sny * cx ) + ( snz * snx )) * sz;
	m [ 7 ] = (( snz * sny * cx ) - ( cz * snx )) * sz;
	m [ 8 ] = ( cy * cx ) * sz;

	// Stored as given: the translation applies last, so neither scale nor rotation touches it.
	m [ 9 ] = tx;
	m [ 10 ] = ty;
	m [ 11 ] = tz;
}
