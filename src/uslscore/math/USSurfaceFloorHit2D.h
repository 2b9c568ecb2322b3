#ifndef US_SURFACE_FLOOR_HIT_2D_H
#define US_SURFACE_FLOOR_HIT_2D_H

#include "uslscore/math/USSurface2D.h"

//================================================================//
// USSurfaceFloorHit2D
//================================================================//
// The floor chosen so far under a point (USSurface2D::FindFloor).
struct USSurfaceFloorHit2D {
	bool            mFound;
	float           mBest;      // height of the chosen crossing above the point
	USSurface2D     mSurface;
};

#endif
