#ifndef US_RECT_H
#define US_RECT_H

#include "uslscore/math/USMetaVec2D.h"
#include "zlcore/zl_types.h"

//================================================================//
// USRect
//================================================================//
// The pairs need not be ordered until Bless is called. Field order is part of
// the contract: callers copy a rectangle as four floats.
class USRect {
public:

	float   mXMin;
	float   mXMax;
	float   mYMin;
	float   mYMax;

	void Init ( float x0, float y0, float x1, float y1 ) {
		this->mXMin = x0;
		this->mXMax = x1;
		this->mYMin = y0;
		this->mYMax = y1;
	}

	// The first point, grown by the others; count must be at least 1.
	void    InitFromPoints  ( const USMetaVec2D < float >* points, u32 count );
	void    Bless           ();
	// Moves each of the rect's edges into this rectangle's range on its axis.
	void    Clip            ( USRect& rect ) const;
	// Grows by both corners of the other rectangle, taken as they stand.
	void    Grow            ( const USRect& rect );
	void    GrowToPoint     ( const USMetaVec2D < float >& point );
	float   Width           () const;
};

#endif
