#ifndef US_PARALLELOGRAM_3D_H
#define US_PARALLELOGRAM_3D_H

#include "uslscore/math/USMetaVec3D.h"

class USBox;
class USMatrix4x4;
class USPlaneEquation3D;
class USRect;

//================================================================//
// USParallelogram3D
//================================================================//
// A flat parallelogram in 3-D: an origin and two edges, a rectangle placed on a plane.
class USParallelogram3D {
public:

	USMetaVec3D < float >   mLoc;
	USMetaVec3D < float >   mXAxis;
	USMetaVec3D < float >   mYAxis;

	void                    InitXY              ( const USRect& rect, float z );
	void                    InitXZ              ( const USRect& rect, float y );
	void                    InitYZ              ( const USRect& rect, float x );

	void                    GetBounds           ( USBox& bounds ) const;
	USMetaVec3D < float >   GetCenter           () const;
	// Normal along e1 × e2, normalized without a zero test, through the origin.
	void                    GetPlane            ( USPlaneEquation3D& plane ) const;
	// The translation column applies to the origin only; no perspective divide.
	void                    TransformByMtx4x4   ( const USMatrix4x4& mtx );
};

#endif
