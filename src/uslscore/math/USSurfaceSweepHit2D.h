#ifndef US_SURFACE_SWEEP_HIT_2D_H
#define US_SURFACE_SWEEP_HIT_2D_H

#include "uslscore/math/USMetaVec2D.h"

//================================================================//
// USSurfaceSweepHit2D
//================================================================//
// The earliest contact of a moving unit circle (USSurface2D::SweepCircle).
struct USSurfaceSweepHit2D {
	float                   mTime;      // fraction of the move
	USMetaVec2D < float >   mPoint;
	USMetaVec2D < float >   mNormal;
};

#endif
