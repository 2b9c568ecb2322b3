#ifndef US_SURFACE_PROBE_2D_H
#define US_SURFACE_PROBE_2D_H

#include "uslscore/math/USMetaVec2D.h"
#include "zlcore/zl_types.h"

//================================================================//
// USSurfaceProbe2D
//================================================================//
// A probe in one direction that remembers the nearest surface contact found
// while a body tests the surfaces around it (USSurface2D::Probe).
class USSurfaceProbe2D {
public:

	USMetaVec2D < float >   mDirection;     // unit
	float                   mBestDist;
	bool                    mHit;
	bool                    mPrevHit;
	bool                    mNewHit;        // hit now, not at the previous reset
	u8                      mSpare;
	USMetaVec2D < float >   mContactPoint;
	u32                     mReserved [ 2 ];    // kept in the record's layout, only cleared

	// A zero direction stays zero and so accepts no contact.
	void    Init        ( float dx, float dy );
	void    Reset       ( float maxDist );
	void    ScalePoint  ( float sx, float sy );
};

#endif
