#ifndef US_QUAD_H
#define US_QUAD_H

#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USPlaneEquation2D.h"
#include "uslscore/math/USRect.h"
#include "zlcore/zl_types.h"

class USAffine3D;

//================================================================//
// USQuad
//================================================================//
// An arbitrary 2-D quadrilateral, corner 0 to corner 3. Built from a rectangle
// the corners run (xMin, yMax), (xMax, yMax), (xMax, yMin), (xMin, yMin).
class USQuad {
public:

	USMetaVec2D < float >   mV [ 4 ];

	void                    Init                    ( const USRect& rect );
	void                    Init                    ( float x0, float y0, float x1, float y1 );

	// Uses only the x and y rows and columns of the affine.
	void                    Transform               ( const USAffine3D& mtx );
	// A 2-D affine of six floats: (m0 x + m2 y + m4, m1 x + m3 y + m5).
	void                    TransformAffine2D       ( const float* mtx );
	// A column-major 3×3 matrix of nine floats: (m0 x + m3 y + m6, m1 x + m4 y + m7).
	void                    TransformMtx3x3         ( const float* mtx );
	void                    Scale                   ( float sx, float sy );
	void                    Offset                  ( float dx, float dy );
	void                    ReverseWinding          ();

	const USMetaVec2D < float >&    GetVert         ( u32 i ) const;
	USPlaneEquation2D       GetEdgePlane            ( u32 i ) const;
	void                    GetBounds               ( USRect& rect ) const;

	// Either winding; a point on an edge is inside a quad in rectangle order.
	bool                    Contains                ( float x, float y ) const;
	// Conservative: true does not prove overlap.
	bool                    OverlapsRect            ( const USRect& rect ) const;

	// Up to max points: contained corners of each quad, then edge crossings.
	u32                     GetIntersectionPoints   ( const USQuad& other, USMetaVec2D < float >* points, u32 max ) const;
	// The bounds of the intersection's vertex set; false when it is empty.
	bool                    Intersect               ( const USQuad& other, USRect& result ) const;
	bool                    Intersect               ( const USRect& rect, USRect& result ) const;

	static bool             IntersectSegments       ( const USMetaVec2D < float >& a0, const USMetaVec2D < float >& a1,
	                                                  const USMetaVec2D < float >& b0, const USMetaVec2D < float >& b1,
	                                                  USMetaVec2D < float >& point );
};

#endif
