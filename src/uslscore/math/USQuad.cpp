/*
 * Transforms four-cornered shapes and tests them against points, rectangles and each other. The
 * corner order forms a closed outline, and the edge loops walk it through GetVert, which wraps.
 * Intersection gathers contained corners and edge crossings into a small point buffer, then
 * reduces them to a bounding rectangle, so the result is the bounds of the overlap and not its
 * shape.
 */
#include "uslscore/math/USQuad.h"
#include "uslscore/math/USAffine3D.h"

#include <utility>

namespace {

typedef USMetaVec2D < float > Vec2;

// Both inputs are copied first, because the new y still needs the old x after v.mX is overwritten.
void TransformCorner ( Vec2& v, float m0, float m1, float m2, float m3, float m4, float m5 ) {
	float x = v.mX;
	float y = v.mY;
	v.mX = ( m0 * x ) + ( m2 * y ) + m4;
	v.mY = ( m1 * x ) + ( m3 * y ) + m5;
}

// Fails a parameter outside [ 0, 1 ], not-a-number included.
bool InUnitRange ( float u ) {
	return ( u >= 0.0f ) && ( u <= 1.0f );
}

} // namespace

//================================================================//
// USQuad
//================================================================//

//----------------------------------------------------------------//
void USQuad::Init ( const USRect& rect ) {
	this->Init ( rect.mXMin, rect.mYMin, rect.mXMax, rect.mYMax );
}

//----------------------------------------------------------------//
void USQuad::Init ( float x0, float y0, float x1, float y1 ) {
	this->mV [ 0 ].Init ( x0, y1 );
	this->mV [ 1 ].Init ( x1, y1 );
	this->mV [ 2 ].Init ( x1, y0 );
	this->mV [ 3 ].Init ( x0, y0 );
}

//----------------------------------------------------------------//
void USQuad::Transform ( const USAffine3D& mtx ) {
	const float* m = mtx.m;
	// The affine is stored in columns of three: 0 and 1 come from the x column, 3 and 4 from the y
	// column, 9 and 10 from the translation. Leaving out the z column treats the corners as lying
	// at z = 0.
	for ( Vec2& v : this->mV ) TransformCorner ( v, m [ 0 ], m [ 1 ], m [ 3 ], m [ 4 ], m [ 9 ], m [ 10 ]);
}

//----------------------------------------------------------------//
void USQuad::TransformAffine2D ( const float* mtx ) {
	for ( Vec2& v : this->mV ) TransformCorner ( v, mtx [ 0 ], mtx [ 1 ], mtx [ 2 ], mtx [ 3 ], mtx [ 4 ], mtx [ 5 ]);
}

//----------------------------------------------------------------//
void USQuad::TransformMtx3x3 ( const float* mtx ) {
	// Entries 2, 5 and 8, the bottom row, are not read, so there is no perspective divide.
	for ( Vec2& v : this->mV ) TransformCorner ( v, mtx [ 0 ], mtx [ 1 ], mtx [ 3 ], mtx [ 4 ], mtx [ 6 ], mtx [ 7 ]);
}

//----------------------------------------------------------------//
void USQuad::Scale ( float sx, float sy ) {
	for ( Vec2& v : this->mV ) v.Init ( v.mX * sx, v.mY * sy );
}

//----------------------------------------------------------------//
void USQuad::Offset ( float dx, float dy ) {
	for ( Vec2& v : this->mV ) v.Init ( v.mX + dx, v.mY + dy );
}

//----------------------------------------------------------------//
void USQuad::ReverseWinding () {
	// Corners 0, 1, 2, 3 become 3, 2, 1, 0: the same outline walked the other way.
	std::swap ( this->mV [ 0 ], this->mV [ 3 ]);
	std::swap ( this->mV [ 1 ], this->mV [ 2 ]);
}

//----------------------------------------------------------------//
const USMetaVec2D < float >& USQuad::GetVert ( u32 i ) const {
	// The mask wraps the index, so asking for i + 1 at i = 3 returns corner 0 and closes the
	// outline.
	return this->mV [ i & 3 ];
}

//----------------------------------------------------------------//
USPlaneEquation2D USQuad::GetEdgePlane ( u32 i ) const {
	USPlaneEquation2D plane;
	plane.Init ( this->GetVert ( i ), this->GetVert ( i + 1 ));
	return plane;
}

//----------------------------------------------------------------//
void USQuad::GetBounds ( USRect& rect ) const {
	rect.InitFromPoints ( this->mV, 4 );
}

//----------------------------------------------------------------//
// A zero product counts with the non-positive ones. A point whose products are
// not numbers is in neither group and so outside.
bool USQuad::Contains ( float x, float y ) const {
	Vec2 p = { x, y };
	u32 positive = 0;
	u32 nonPositive = 0;
	for ( u32 i = 0; i < 4; ++i ) {
		// The sign tells on which side of this edge the point lies, and a point inside a convex
		// quad is on the same side of all four. For corners in rectangle order the inside gives
		// negative products, so a zero on an edge still counts as inside; after ReverseWinding the
		// inside is positive and an edge point fails.
		float cross = ( this->GetVert ( i ) - p ).Cross ( this->GetVert ( i + 1 ) - p );
		if ( cross > 0.0f ) ++positive;
		else if ( cross <= 0.0f ) ++nonPositive;
	}
	return ( positive == 4 ) || ( nonPositive == 4 );
}

//----------------------------------------------------------------//
bool USQuad::OverlapsRect ( const USRect& rect ) const {
	// The quad is ruled out only when all four corners lie beyond the same side of the rectangle.
	// The comparisons are strict, so touching counts as overlap, and a slanted quad passing just
	// outside a corner can still answer true.
	u32 left = 0, below = 0, right = 0, above = 0;
	for ( const Vec2& v : this->mV ) {
		if ( v.mX < rect.mXMin ) ++left;
		if ( v.mY < rect.mYMin ) ++below;
		if ( v.mX > rect.mXMax ) ++right;
		if ( v.mY > rect.mYMax ) ++above;
	}
	return !(( left == 4 ) || ( below == 4 ) || ( right == 4 ) || ( above == 4 ));
}

//----------------------------------------------------------------//
// Crossings exactly at segment ends count; parallel segments, collinear ones
// included, never cross.
bool USQuad::IntersectSegments ( const Vec2& a0, const Vec2& a1, const Vec2& b0, const Vec2& b1, Vec2& point ) {

	// For a from (0, 0) to (2, 2) and b from (0, 2) to (2, 0), den is 8 and both ua and ub are
	// 0.5, so the point is (1, 1).
	float den = (( b1.mX - b0.mX ) * ( a1.mY - a0.mY )) - (( b1.mY - b0.mY ) * ( a1.mX - a0.mX ));
	if ( den == 0.0f ) return false;

	float ua = ((( b1.mY - b0.mY ) * ( a0.mX - b0.mX )) - (( b1.mX - b0.mX ) * ( a0.mY - b0.mY ))) / den;
	if ( !InUnitRange ( ua )) return false;

	float ub = ((( a1.mX - a0.mX ) * ( a0.mY - b0.mY )) - (( a1.mY - a0.mY ) * ( a0.mX - b0.mX ))) / -den;
	if ( !InUnitRange ( ub )) return false;

	point = a0 + (( a1 - a0 ) * ua );
	return true;
}

//----------------------------------------------------------------//
u32 USQuad::GetIntersectionPoints ( const USQuad& other, Vec2* points, u32 max ) const {

	u32 count = 0;
	// Answers true once the buffer is full, which makes the loops below return at once.
	auto add = [ & ]( const Vec2& p ) {
		points [ count++ ] = p;
		return count >= max;
	};
	// Must come before the loops, since add stores a point before it compares the count with max.
	if ( !max ) return 0;

	for ( const Vec2& v : this->mV ) {
		if ( other.Contains ( v.mX, v.mY ) && add ( v )) return count;
	}
	for ( const Vec2& v : other.mV ) {
		if ( this->Contains ( v.mX, v.mY ) && add ( v )) return count;
	}
	for ( u32 e = 0; e < 4; ++e ) {
		for ( u32 h = 0; h < 4; ++h ) {
			Vec2 crossing;
			if ( IntersectSegments ( this->GetVert ( e ), this->GetVert ( e + 1 ), other.GetVert ( h ), other.GetVert ( h + 1 ), crossing ) && add ( crossing )) {
				return count;
			}
		}
	}
	return count;
}

//----------------------------------------------------------------//
bool USQuad::Intersect ( const USQuad& other, USRect& result ) const {

	// Two convex quads overlap in a polygon of at most eight corners.
	static const u32 MAX_POINTS = 8;
	Vec2 points [ MAX_POINTS ];

	u32 count = this->GetIntersectionPoints ( other, points, MAX_POINTS );
	// On false the caller's result is left untouched; InitFromPoints also needs at least one
	// point.
	if ( !count ) return false;

	result.InitFromPoints ( points, count );
	return true;
}

//----------------------------------------------------------------//
bool USQuad::Intersect ( const USRect& rect, USRect& result ) const {
	USQuad other;
	other.Init ( rect );
	return this->Intersect ( other, result );
}
