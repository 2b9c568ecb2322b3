#ifndef US_INTERSECT_H
#define US_INTERSECT_H

#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USMetaVec3D.h"

class USBox;
class USParallelogram3D;
class USPlaneEquation2D;
class USPlaneEquation3D;
class USPrism;

//================================================================//
// USIntersect
//================================================================//
// Ray, line, circle, sphere, slab and plane tests (p origin, d direction,
// t parameters along d) and the classification of shapes against a plane.
class USIntersect {
public:

	// Results of the ray and line tests.
	enum {
		HIT         = 0,    // circles and spheres: two crossings
		MISS        = 1,
		DEGENERATE  = 2,    // circles and spheres: one touching crossing; lines: parallel
	};

	// Sides from the classification tests.
	enum {
		NEGATIVE    = -1,
		STRADDLES   = 0,
		POSITIVE    = 1,
	};

	static int      RayCircle2D             ( const USMetaVec2D < float >& p, const USMetaVec2D < float >& d, const USMetaVec2D < float >& centre, float radius, float& t0, float& t1 );
	static int      RaySphere               ( const USMetaVec3D < float >& p, const USMetaVec3D < float >& d, const USMetaVec3D < float >& centre, float radius, float& t0, float& t1 );
	static int      RayUnitCircle2D         ( const USMetaVec2D < float >& p, const USMetaVec2D < float >& d, float& t0, float& t1 );
	static int      RayUnitSphere           ( const USMetaVec3D < float >& p, const USMetaVec3D < float >& d, float& t0, float& t1 );

	static int      LineXAtY2D              ( float y, const USPlaneEquation2D& plane, float& x );
	static int      LineYAtX2D              ( float x, const USPlaneEquation2D& plane, float& y );
	static int      RayPlane2D              ( const USMetaVec2D < float >& p, const USMetaVec2D < float >& d, const USPlaneEquation2D& plane, float& t );
	static int      RayPlane                ( const USMetaVec3D < float >& p, const USMetaVec3D < float >& d, const USPlaneEquation3D& plane, float& t );
	static int      RayPlanePoint           ( const USMetaVec3D < float >& p, const USMetaVec3D < float >& d, const USPlaneEquation3D& plane, float& t, USMetaVec3D < float >& point );

	static bool     ClipRayToSlab           ( float min, float max, float origin, float dir, float& tNear, float& tFar );
	static int      RayBox                  ( const USBox& box, const USMetaVec3D < float >& p, const USMetaVec3D < float >& d, float& t );

	static int      ClassifyBox             ( const USBox& box, const USPlaneEquation3D& plane );
	static int      ClassifyPrism           ( const USPrism& prism, const USPlaneEquation3D& plane );
	static int      ClassifyParallelogram   ( const USParallelogram3D& shape, const USPlaneEquation3D& plane );
};

#endif
