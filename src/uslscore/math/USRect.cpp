/*
 * Builds, grows and clips rectangles kept as a minimum and maximum per axis. Growing and clipping
 * compare against those bounds as ordered pairs, so Bless comes first when the order is in doubt.
 */
#include "uslscore/math/USRect.h"

#include <cmath>
#include <utility>

//================================================================//
// USRect
//================================================================//

//----------------------------------------------------------------//
void USRect::InitFromPoints ( const USMetaVec2D < float >* points, u32 count ) {
	// Starting from a real point keeps the origin out of the bounds.
	this->Init ( points [ 0 ].mX, points [ 0 ].mY, points [ 0 ].mX, points [ 0 ].mY );
	for ( u32 i = 1; i < count; ++i ) this->GrowToPoint ( points [ i ]);
}

//----------------------------------------------------------------//
void USRect::Bless () {
	if ( this->mXMax < this->mXMin ) std::swap ( this->mXMin, this->mXMax );
	if ( this->mYMax < this->mYMin ) std::swap ( this->mYMin, this->mYMax );
}

//----------------------------------------------------------------//
void USRect::Clip ( USRect& rect ) const {
	// A rectangle wholly outside collapses onto the nearest edge: 12 to 15 clipped to 0 to 10
	// becomes 10 to 10.
	auto clamp = []( float value, float min, float max ) { return value < min ? min : ( value > max ? max : value ); };
	rect.mXMin = clamp ( rect.mXMin, this->mXMin, this->mXMax );
	rect.mXMax = clamp ( rect.mXMax, this->mXMin, this->mXMax );
	rect.mYMin = clamp ( rect.mYMin, this->mYMin, this->mYMax );
	rect.mYMax = clamp ( rect.mYMax, this->mYMin, this->mYMax );
}

//----------------------------------------------------------------//
void USRect::Grow ( const USRect& rect ) {
	this->GrowToPoint ({ rect.mXMin, rect.mYMin });
	this->GrowToPoint ({ rect.mXMax, rect.mYMax });
}

//----------------------------------------------------------------//
void USRect::GrowToPoint ( const USMetaVec2D < float >& point ) {
	// With ordered bounds a point can pass only one side per axis, so else is enough. Points
	// inside change nothing.
	if ( point.mX < this->mXMin ) this->mXMin = point.mX;
	else if ( point.mX > this->mXMax ) this->mXMax = point.mX;

	if ( point.mY < this->mYMin ) this->mYMin = point.mY;
	else if ( point.mY > this->mYMax ) this->mYMax = point.mY;
}

//----------------------------------------------------------------//
float USRect::Width () const {
	// The absolute value gives a usable width even before Bless.
	return std::fabs ( this->mXMax - this->mXMin );
}
