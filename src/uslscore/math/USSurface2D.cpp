/*
 * Answers the questions a unit-radius body asks of one line segment: is it in range, does it
 * touch, when does it hit, what lies below. Init derives the tangent and extents that the queries
 * then only read. GetContact, GetCircleEntry, SweepCircle and Probe share one step: they take p
 * minus the normal and let ClampPoint bring it to the segment, giving the candidate contact point.
 * SweepCircle, Probe and FindFloor keep the best result in a record owned by the caller, who must
 * set its starting limit before testing the first surface.
 */
#include "uslscore/math/USSurface2D.h"
#include "uslscore/math/USDistance.h"
#include "uslscore/math/USIntersect.h"
#include "uslscore/math/USSurfaceFloorHit2D.h"
#include "uslscore/math/USSurfaceProbe2D.h"
#include "uslscore/math/USSurfaceSweepHit2D.h"

#include <algorithm>

namespace {

typedef USMetaVec2D < float > Vec2;

const float sXRangePad      = 0.01f;
const float sOnSurfaceBand  = 0.0001f;
const float sLeavingMargin  = 0.001f;
const float sApproach       = 0.001f;
const float sContactReach   = 1.001f;   // unit radius plus margin
const float sProbeCosine    = 0.85f;

} // namespace

//================================================================//
// USSurface2D
//================================================================//

//----------------------------------------------------------------//
void USSurface2D::Init ( const Vec2& p0, const Vec2& p1 ) {

	USPlaneEquation2D::Init ( p0, p1 );
	// The tangent may run against the direction from p0 to p1, so the projections need sorting.
	// With a normal of (0, -1) the tangent is (-1, 0), and endpoints (0, 0) and (2, 0) project to
	// 0 and -2.
	this->mTangent.Init ( this->mNorm.mY, -this->mNorm.mX );

	float t0 = this->mTangent.Dot ( p0 );
	float t1 = this->mTangent.Dot ( p1 );
	this->mTMin = std::min ( t0, t1 );
	this->mTMax = std::max ( t0, t1 );

	this->mXMin = std::min ( p0.mX, p1.mX );
	this->mXMax = std::max ( p0.mX, p1.mX );
}

//----------------------------------------------------------------//
Vec2 USSurface2D::EdgeNormal ( const Vec2& p1, const Vec2& p0 ) {
	Vec2 normal = { p1.mY - p0.mY, -( p1.mX - p0.mX )};
	normal.Normalize ();
	return normal;
}

//----------------------------------------------------------------//
bool USSurface2D::IsInXRange ( float x ) const {
	return (( this->mXMin - sXRangePad ) <= x ) && ( x <= ( this->mXMax + sXRangePad ));
}

//----------------------------------------------------------------//
bool USSurface2D::IsLeaving ( float x, float dx ) const {
	// The margin lies inside the segment, so leaving is reported slightly early: with mXMax at 5
	// and a move to the right, from about 4.999 on. A zero dx never leaves.
	if ( dx > 0.0f ) return x >= ( this->mXMax - sLeavingMargin );
	if ( dx < 0.0f ) return x <= ( this->mXMin + sLeavingMargin );
	return false;
}

//----------------------------------------------------------------//
bool USSurface2D::IsOnSurface ( const Vec2& p ) const {
	if ( !this->IsInXRange ( p.mX )) return false;
	float s = USDistance::SignedToPlane2D ( p, *this );
	return ( -sOnSurfaceBand < s ) && ( s < sOnSurfaceBand );
}

//----------------------------------------------------------------//
bool USSurface2D::IsOnSurfaceAt ( const Vec2& p, const Vec2& offset ) const {
	return this->IsOnSurface ( p + offset );
}

//----------------------------------------------------------------//
void USSurface2D::ClampPoint ( Vec2& p ) const {

	// The projection must come first: the shift below runs only along the tangent and could not
	// remove an offset from the line. As the tangent has unit length, a point at u = 6 with mTMax
	// = 4 moves by -2 and lands on the endpoint.
	USDistance::ProjectOntoPlane2D ( p, *this );

	float u = this->mTangent.Dot ( p );
	if ( u < this->mTMin ) {
		p = p + ( this->mTangent * ( this->mTMin - u ));
	}
	else if ( u > this->mTMax ) {
		p = p + ( this->mTangent * ( this->mTMax - u ));
	}
}

//----------------------------------------------------------------//
bool USSurface2D::CastRay ( const Vec2& origin, const Vec2& dir, float pad, float& t ) const {

	float den = dir.Dot ( this->mNorm );
	if ( den == 0.0f ) return false;

	// t is measured in lengths of dir and may be negative for a crossing behind the origin. It is
	// written even when the range test below fails, but left untouched for a parallel ray.
	t = ( this->mNorm.Dot ( origin ) + this->mDist ) / -den;
	float u = this->mTangent.Dot ( origin + ( dir * t ));
	return (( this->mTMin - pad ) <= u ) && ( u <= ( this->mTMax + pad ));
}

//----------------------------------------------------------------//
// Only the front side within reach counts.
bool USSurface2D::GetContact ( const Vec2& p, Vec2& contact, Vec2& normal ) const {

	float s = USDistance::SignedToPlane2D ( p, *this );
	if (( s <= 0.0f ) || ( s > sContactReach )) return false;

	contact = p - this->mNorm;
	this->ClampPoint ( contact );

	// Past an end the normal points from the endpoint to p, not along the face, and the distance
	// can exceed the plane distance tested above. With the end at (4, 0), normal (0, 1) and p at
	// (4.8, 0.8), the plane distance 0.8 passes but the length of about 1.13 fails.
	normal = p - contact;
	float length = normal.NormalizeSafe ();
	return length <= sContactReach;
}

//----------------------------------------------------------------//
float USSurface2D::GetCircleEntry ( const Vec2& p, const Vec2& dir ) const {

	Vec2 c = p - this->mNorm;
	this->ClampPoint ( c );

	float t0, t1;
	if ( USIntersect::RayCircle2D ( c, dir, p, 1.0f, t0, t1 ) == USIntersect::HIT ) return t0;
	return 0.0f;
}

//----------------------------------------------------------------//
// A unit circle at p moves by move. Relative to the circle, the nearest segment
// point travels by -move: its entry into the circle is the contact. The hit
// record is updated whenever an earlier entry is found, even when the contact
// normal then turns out not to oppose the move.
bool USSurface2D::SweepCircle ( const Vec2& p, const Vec2& move, USSurfaceSweepHit2D& hit ) const {

	Vec2 dir = move;
	dir.Normalize ();
	// The negated comparisons here and below also reject NaN.
	if ( !( this->mNorm.Dot ( dir ) < -sApproach )) return false;
	if ( !( USDistance::SignedToPlane2D ( p, *this ) > 0.0f )) return false;

	Vec2 c = p - this->mNorm;
	this->ClampPoint ( c );

	float t0, t1;
	if ( USIntersect::RayCircle2D ( c, -move, p, 1.0f, t0, t1 ) != USIntersect::HIT ) return false;
	// The ray uses the unnormalized move, so t0 is a fraction of it. A circle at (0, 3) moving by
	// (0, -4) towards a floor at y = 0 gives t0 = 0.5. A negative t0 with t1 not negative means
	// the circle already overlaps the point, and is accepted.
	if (( hit.mTime <= t0 ) || ( t0 > 1.0f ) || ( t1 < 0.0f )) return false;

	hit.mTime = t0;
	// The point is relative to the circle's starting position; adding move * t0 gives the place on
	// the segment.
	hit.mPoint = c - ( move * t0 );
	hit.mNormal = p - hit.mPoint;
	hit.mNormal.Normalize ();
	return dir.Dot ( hit.mNormal ) < -sApproach;
}

//----------------------------------------------------------------//
bool USSurface2D::Probe ( const Vec2& p, USSurfaceProbe2D& probe ) const {

	float s = USDistance::SignedToPlane2D ( p, *this );
	if (( s <= 0.0f ) || ( s > sContactReach )) return false;

	Vec2 c = p - this->mNorm;
	this->ClampPoint ( c );
	Vec2 v = c - p;
	float length = v.NormalizeSafe ();

	// The contact must be strictly nearer than the best so far and lie within about 32 degrees of
	// the probe direction.
	if (( probe.mBestDist <= length ) || ( probe.mDirection.Dot ( v ) < sProbeCosine )) return false;

	probe.mBestDist = length;
	probe.mContactPoint = c;
	probe.mHit = true;
	probe.mNewHit = !probe.mPrevHit;
	return true;
}

//----------------------------------------------------------------//
// Keeps the highest upward-facing surface met by the vertical through p at most
// maxHeight above it. Equal heights go to the surface leaning against dir.x.
void USSurface2D::FindFloor ( const USSurface2D& surface, const Vec2& p, float maxHeight, const Vec2& dir, USSurfaceFloorHit2D& floor ) {

	const Vec2& n = surface.mNorm;
	if ( !( n.mY > 0.0f )) return;

	// Solves the line equation for the vertical offset from p, so a floor at y = 2 under a p at y
	// = 5 gives -3. The segment's x range is not tested here.
	float h = ( n.Dot ( p ) + surface.mDist ) / -n.mY;
	if (( h > maxHeight ) || ( h < floor.mBest )) return;

	bool take = false;
	if ( !floor.mFound || ( h > floor.mBest )) {
		take = true;
	}
	else if ( h == floor.mBest ) {
		float keptX = floor.mSurface.mNorm.mX;
		take = (( dir.mX > 0.0f ) && ( n.mX < keptX )) || (( dir.mX < 0.0f ) && ( n.mX > keptX ));
	}

	if ( take ) {
		floor.mFound = true;
		floor.mBest = h;
		floor.mSurface = surface;
	}
}
