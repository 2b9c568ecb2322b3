#ifndef US_EDGE_2D_H
#define US_EDGE_2D_H

#include "uslscore/math/USMetaVec2D.h"

//================================================================//
// USEdge2D
//================================================================//
// A segment from mV0 to mV1.
struct USEdge2D {
	USMetaVec2D < float >   mV0;
	USMetaVec2D < float >   mV1;
};

#endif
