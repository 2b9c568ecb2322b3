#ifndef US_PLANE_EQUATION_2D_H
#define US_PLANE_EQUATION_2D_H

#include "uslscore/math/USMetaVec2D.h"

//================================================================//
// USPlaneEquation2D
//================================================================//
// The line of points p with n·p + d = 0.
class USPlaneEquation2D {
public:

	USMetaVec2D < float >   mNorm;
	float                   mDist;

	// Walking from p0 to p1 the unit normal points to the right in a y-up frame.
	// No zero test: equal points give a not-a-number normal.
	void    Init    ( const USMetaVec2D < float >& p0, const USMetaVec2D < float >& p1 );
};

#endif
