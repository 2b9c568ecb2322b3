#include "uslscore/math/USFrustum.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USDistance.h"
#include "uslscore/math/USIntersect.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USParallelogram3D.h"
#include "uslscore/math/USPrism.h"
#include "uslscore/math/USRect.h"

#include <cmath>

namespace {

struct PlaneCorners { u32 mA, mB, mC; };

// The three corners each plane is built through, in plane order.
const PlaneCorners sPlaneCorners [ USFrustum::TOTAL_PLANES ] = {
	{ 0, 4, 7 },    // left
	{ 2, 6, 5 },    // right
	{ 1, 5, 4 },    // top
	{ 3, 7, 6 },    // bottom
	{ 1, 0, 3 },    // near
	{ 4, 5, 6 },    // far
};

struct Face { u32 mCorners [ 4 ]; u32 mReference; };

// Each plane's face as a corner cycle, and the corner its distance is taken at.
const Face sFaces [ USFrustum::TOTAL_PLANES ] = {
	{{ 0, 4, 7, 3 }, 0 },   // left
	{{ 1, 5, 6, 2 }, 2 },   // right
	{{ 0, 4, 5, 1 }, 0 },   // top
	{{ 3, 7, 6, 2 }, 2 },   // bottom
	{{ 0, 1, 2, 3 }, 0 },   // near
	{{ 4, 5, 6, 7 }, 4 },   // far
};

struct Edge { u32 mFrom, mTo; };

// Depth edges, then the near face's, then the far face's.
const Edge sEdges [] = {
	{ 4, 0 }, { 5, 1 }, { 6, 2 }, { 7, 3 },
	{ 1, 0 }, { 2, 1 }, { 3, 2 }, { 0, 3 },
	{ 5, 4 }, { 6, 5 }, { 7, 6 }, { 4, 7 },
};
const u32 TOTAL_EDGES = sizeof ( sEdges ) / sizeof ( sEdges [ 0 ]);

const float sClipCorners [ USFrustum::TOTAL_POINTS ][ 3 ] = {
	{ -1.0f, 1.0f, -1.0f }, { 1.0f, 1.0f, -1.0f }, { 1.0f, -1.0f, -1.0f }, { -1.0f, -1.0f, -1.0f },
	{ -1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f }, { 1.0f, -1.0f, 1.0f }, { -1.0f, -1.0f, 1.0f },
};

} // namespace

//================================================================//
// USFrustum
//================================================================//

//----------------------------------------------------------------//
// The planes are flipped to put a point inside the frustum on their negative
// side: the image of the clip-space centre, (m12, m13, m14) divided by m15. The
// undivided column lies outside the frustum for some cameras (one at the origin
// with its near plane beyond 1 unit), which would turn the near plane inward
// and cull everything; it is kept only when m15 is not positive. When the
// frustum fills at least 95 % of its bounds the bounds alone are tested.
void USFrustum::Init ( const USMatrix4x4& invViewProj ) {

	for ( u32 i = 0; i < TOTAL_POINTS; ++i ) {
		this->mPoints [ i ].Init ( sClipCorners [ i ][ 0 ], sClipCorners [ i ][ 1 ], sClipCorners [ i ][ 2 ]);
		invViewProj.Project ( this->mPoints [ i ]);
	}

	this->mAABB.InitPoint ( this->mPoints [ 0 ]);
	for ( u32 i = 1; i < TOTAL_POINTS; ++i ) {
		this->mAABB.GrowToPoint ( this->mPoints [ i ]);
	}

	USMetaVec3D < float > reference = { invViewProj.m [ 12 ], invViewProj.m [ 13 ], invViewProj.m [ 14 ]};
	float w = invViewProj.m [ 15 ];
	if ( w > 0.0f ) {
		reference.Init ( reference.mX / w, reference.mY / w, reference.mZ / w );
	}
	for ( u32 i = 0; i < TOTAL_PLANES; ++i ) {
		const PlaneCorners& corners = sPlaneCorners [ i ];
		USPlaneEquation3D& plane = this->mPlanes [ i ];
		plane.InitFromPoints ( this->mPoints [ corners.mA ], this->mPoints [ corners.mB ], this->mPoints [ corners.mC ]);
		if ( USDistance::SignedToPlane ( reference, plane ) > 0.0f ) {
			plane.Flip ();
		}
	}

	this->mUsePlanes = ( this->GetVolume () / this->mAABB.GetVolume ()) < 0.95f;
}

//----------------------------------------------------------------//
bool USFrustum::Cull ( const USBox& box ) const {
	if ( !this->mAABB.Overlap ( box )) return true;
	if ( this->mUsePlanes ) {
		for ( const USPlaneEquation3D& plane : this->mPlanes ) {
			if ( USIntersect::ClassifyBox ( box, plane ) > 0 ) return true;
		}
	}
	return false;
}

//----------------------------------------------------------------//
bool USFrustum::CullPoint ( const USMetaVec3D < float >& point ) const {
	if ( !this->mAABB.Contains ( point )) return true;
	if ( this->mUsePlanes ) {
		for ( const USPlaneEquation3D& plane : this->mPlanes ) {
			if ( USDistance::SignedToPlane ( point, plane ) > 0.0f ) return true;
		}
	}
	return false;
}

//----------------------------------------------------------------//
// Prisms and parallelograms skip the bounds and always take the plane test.
bool USFrustum::CullPrism ( const USPrism& prism ) const {
	for ( const USPlaneEquation3D& plane : this->mPlanes ) {
		if ( USIntersect::ClassifyPrism ( prism, plane ) > 0 ) return true;
	}
	return false;
}

//----------------------------------------------------------------//
bool USFrustum::CullParallelogram ( const USParallelogram3D& shape ) const {
	for ( const USPlaneEquation3D& plane : this->mPlanes ) {
		if ( USIntersect::ClassifyParallelogram ( shape, plane ) > 0 ) return true;
	}
	return false;
}

//----------------------------------------------------------------//
// Divergence theorem over the six faces: V = Σ area × (n · q) / 3.
float USFrustum::GetVolume () const {
	float sum = 0.0f;
	for ( u32 i = 0; i < TOTAL_PLANES; ++i ) {
		const u32* c = sFaces [ i ].mCorners;
		float area = USFrustum::QuadArea ( this->mPoints [ c [ 0 ]], this->mPoints [ c [ 1 ]], this->mPoints [ c [ 2 ]], this->mPoints [ c [ 3 ]]);
		sum += area * this->mPlanes [ i ].mNorm.Dot ( this->mPoints [ sFaces [ i ].mReference ]);
	}
	return sum / 3.0f;
}

//----------------------------------------------------------------//
bool USFrustum::GetPlaneFootprint ( const USAffine3D& mtx, USRect& footprint ) const {

	USMetaVec3D < float > corners [ TOTAL_POINTS ];
	for ( u32 i = 0; i < TOTAL_POINTS; ++i ) {
		corners [ i ] = this->mPoints [ i ];
		mtx.Transform ( corners [ i ]);
	}

	USMetaVec2D < float > crossings [ TOTAL_EDGES ];
	u32 count = 0;
	for ( const Edge& edge : sEdges ) {
		if ( USFrustum::ClipEdgeToXYPlane ( corners [ edge.mFrom ], corners [ edge.mTo ], crossings [ count ])) {
			++count;
		}
	}
	if ( !count ) return false;

	footprint.InitFromPoints ( crossings, count );
	return true;
}

//----------------------------------------------------------------//
// Bretschneider's formula from the sides and diagonals, in double precision.
// A degenerate quad whose radicand rounds below zero has area 0.
float USFrustum::QuadArea ( const USMetaVec3D < float >& a, const USMetaVec3D < float >& b, const USMetaVec3D < float >& c, const USMetaVec3D < float >& d ) {

	double s1 = USDistance::PointToPoint ( a, b );
	double s2 = USDistance::PointToPoint ( b, c );
	double s3 = USDistance::PointToPoint ( c, d );
	double s4 = USDistance::PointToPoint ( d, a );
	double p = USDistance::PointToPoint ( a, c );
	double q = USDistance::PointToPoint ( b, d );

	double s = ( s1 + s2 + s3 + s4 ) / 2.0;
	double opposite = ( s1 * s3 ) + ( s2 * s4 );
	double radicand = (( s - s1 ) * ( s - s2 ) * ( s - s3 ) * ( s - s4 )) - ( 0.25 * ( opposite + ( p * q )) * ( opposite - ( p * q )));
	return radicand > 0.0 ? ( float )std::sqrt ( radicand ) : 0.0f;
}

//----------------------------------------------------------------//
// The point where the edge from a to b meets z = 0, counted from b. Either
// end may be the crossing: a face lying on the plane crosses it only at its
// corners, and a corner found by two edges changes no bounds.
bool USFrustum::ClipEdgeToXYPlane ( const USMetaVec3D < float >& a, const USMetaVec3D < float >& b, USMetaVec2D < float >& point ) {

	if ( a.mZ == b.mZ ) return false;

	float u = b.mZ / ( b.mZ - a.mZ );
	if ( !(( u >= 0.0f ) && ( u <= 1.0f ))) return false;

	point.Init ( b.mX + (( a.mX - b.mX ) * u ), b.mY + (( a.mY - b.mY ) * u ));
	return true;
}
