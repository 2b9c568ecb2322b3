#ifndef US_DISTANCE_H
#define US_DISTANCE_H

#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USMetaVec3D.h"

class USPlaneEquation2D;
class USPlaneEquation3D;

//================================================================//
// USDistance
//================================================================//
// Point and plane distances. All but the squared ones snap values strictly
// within 1e-6 of zero to zero.
class USDistance {
public:

	static float    PointToPointSquared2D   ( const USMetaVec2D < float >& a, const USMetaVec2D < float >& b );
	static float    PointToPointSquared     ( const USMetaVec3D < float >& a, const USMetaVec3D < float >& b );
	static float    PointToPoint2D          ( const USMetaVec2D < float >& a, const USMetaVec2D < float >& b );
	static float    PointToPoint            ( const USMetaVec3D < float >& a, const USMetaVec3D < float >& b );

	static float    SignedToPlane2D         ( const USMetaVec2D < float >& p, const USPlaneEquation2D& plane );
	static float    SignedToPlane           ( const USMetaVec3D < float >& p, const USPlaneEquation3D& plane );

	// Moves p onto the plane; returns its signed distance before the move.
	static float    ProjectOntoPlane2D      ( USMetaVec2D < float >& p, const USPlaneEquation2D& plane );
	static float    ProjectOntoPlane        ( USMetaVec3D < float >& p, const USPlaneEquation3D& plane );

	static float    Snap                    ( float value );
};

#endif
