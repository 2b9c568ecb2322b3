#ifndef US_PLANE_EQUATION_3D_H
#define US_PLANE_EQUATION_3D_H

#include "uslscore/math/USMetaVec3D.h"

//================================================================//
// USPlaneEquation3D
//================================================================//
// The plane of points p with n·p + d = 0.
class USPlaneEquation3D {
public:

	USMetaVec3D < float >   mNorm;
	float                   mDist;

	// The normal is taken as given.
	void    Init            ( const USMetaVec3D < float >& point, const USMetaVec3D < float >& normal );
	// Normal along (p1 - p0) × (p2 - p0), normalized without a zero test.
	void    InitFromPoints  ( const USMetaVec3D < float >& p0, const USMetaVec3D < float >& p1, const USMetaVec3D < float >& p2 );
	void    Flip            ();
};

#endif
