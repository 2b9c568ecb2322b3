#include "uslscore/math/USBox.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USPrism.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

typedef USMetaVec3D < float > Vec3;

// The two axes of a principal plane, as component pointers.
struct PlaneAxes {
	float Vec3::*   mFirst;
	float Vec3::*   mSecond;
};

PlaneAxes AxesOf ( u32 plane ) {
	switch ( plane ) {
		case USBox::PLANE_XZ:   return { &Vec3::mX, &Vec3::mZ };
		case USBox::PLANE_YZ:   return { &Vec3::mY, &Vec3::mZ };
		default:                return { &Vec3::mX, &Vec3::mY };
	}
}

bool InRange ( float v, float min, float max ) {
	return ( min <= v ) && ( v <= max );
}

bool RangesOverlap ( float min0, float max0, float min1, float max1 ) {
	return !(( max1 < min0 ) || ( min1 > max0 ));
}

float Clamp ( float v, float min, float max ) {
	if ( v < min ) return min;
	if ( v > max ) return max;
	return v;
}

// Grows the [ min, max ] of one axis by an edge component of either sign.
void AddEdge ( float& min, float& max, float edge ) {
	if ( edge >= 0.0f ) max += edge;
	else min += edge;
}

void GrowAxis ( float& min, float& max, float p ) {
	if ( p < min ) min = p;
	else if ( p > max ) max = p;
}

float FitAxis ( float targetMin, float targetMax, float min, float max, float& offset ) {
	float targetExtent = std::fabs ( targetMax - targetMin );
	float extent = std::fabs ( max - min );
	float scale = (( targetExtent == 0.0f ) || ( extent == 0.0f )) ? 1.0f : targetExtent / extent;
	offset = targetMin - ( scale * min );
	return scale;
}

} // namespace

//================================================================//
// USBox
//================================================================//

//----------------------------------------------------------------//
void USBox::InitPoint ( const USMetaVec3D < float >& point ) {
	this->mMin = point;
	this->mMax = point;
}

//----------------------------------------------------------------//
// Each edge component widens the side its sign points to: the exact bounds of
// the parallelepiped.
void USBox::InitFromPrism ( const USPrism& prism ) {
	this->InitPoint ( prism.mLoc );
	for ( const USMetaVec3D < float >* edge : { &prism.mXAxis, &prism.mYAxis, &prism.mZAxis }) {
		AddEdge ( this->mMin.mX, this->mMax.mX, edge->mX );
		AddEdge ( this->mMin.mY, this->mMax.mY, edge->mY );
		AddEdge ( this->mMin.mZ, this->mMax.mZ, edge->mZ );
	}
}

//----------------------------------------------------------------//
void USBox::Grow ( const USBox& box ) {
	this->mMin.Init ( std::min ( this->mMin.mX, box.mMin.mX ), std::min ( this->mMin.mY, box.mMin.mY ), std::min ( this->mMin.mZ, box.mMin.mZ ));
	this->mMax.Init ( std::max ( this->mMax.mX, box.mMax.mX ), std::max ( this->mMax.mY, box.mMax.mY ), std::max ( this->mMax.mZ, box.mMax.mZ ));
}

//----------------------------------------------------------------//
void USBox::GrowToPoint ( const USMetaVec3D < float >& point ) {
	GrowAxis ( this->mMin.mX, this->mMax.mX, point.mX );
	GrowAxis ( this->mMin.mY, this->mMax.mY, point.mY );
	GrowAxis ( this->mMin.mZ, this->mMax.mZ, point.mZ );
}

//----------------------------------------------------------------//
void USBox::Inflate ( float d ) {
	this->mMin.Init ( this->mMin.mX - d, this->mMin.mY - d, this->mMin.mZ - d );
	this->mMax.Init ( this->mMax.mX + d, this->mMax.mY + d, this->mMax.mZ + d );
}

//----------------------------------------------------------------//
void USBox::Offset ( const USMetaVec3D < float >& offset ) {
	this->mMin.Add ( offset );
	this->mMax.Add ( offset );
}

//----------------------------------------------------------------//
void USBox::Scale ( float s ) {
	this->mMin.Scale ( s );
	this->mMax.Scale ( s );
}

//----------------------------------------------------------------//
void USBox::ScaleAxes ( const USMetaVec3D < float >& scale ) {
	this->mMin.Init ( this->mMin.mX * scale.mX, this->mMin.mY * scale.mY, this->mMin.mZ * scale.mZ );
	this->mMax.Init ( this->mMax.mX * scale.mX, this->mMax.mY * scale.mY, this->mMax.mZ * scale.mZ );
}

//----------------------------------------------------------------//
void USBox::Clip ( const USBox& box ) {
	for ( USMetaVec3D < float >* corner : { &this->mMin, &this->mMax }) {
		corner->mX = Clamp ( corner->mX, box.mMin.mX, box.mMax.mX );
		corner->mY = Clamp ( corner->mY, box.mMin.mY, box.mMax.mY );
		corner->mZ = Clamp ( corner->mZ, box.mMin.mZ, box.mMax.mZ );
	}
}

//----------------------------------------------------------------//
// The box's prism (its minimum corner, one edge along each axis) mapped and
// bounded as InitFromPrism does: the same products and sums in the same
// order as USPrism::Init, USPrism::Transform and InitFromPrism (the edges'
// zero components included), one lane per output axis. A sum a lane does
// not take is blended away rather than added as a zero, which would turn a
// -0 into 0. The result is in order: the minimum only takes negative edges
// and the maximum the others, so no maximum is below its minimum (Bless
// would change nothing). All is loaded before out is written: out may be
// this box.
void USBox::TransformTo ( const USAffine3D& mtx, USBox& out ) const {

	// the matrix as its three runs of four (the way a transform writes it,
	// just before asking for its bounds), each column's three in lanes 0-2
	const float* m = mtx.m;
	const USFloat4 run0 = USFloat4::Load ( m );
	const USFloat4 run1 = USFloat4::Load ( m + 4 );
	const USFloat4 run2 = USFloat4::Load ( m + 8 );
	const USFloat4 col0 = run0;
	const USFloat4 m3345 = USFloat4::Pick < 3, 3, 0, 1 >( run0, run1 );
	const USFloat4 col1 = USFloat4::Pick < 1, 2, 3, 3 >( m3345, m3345 );
	const USFloat4 col2 = USFloat4::Pick < 2, 3, 0, 0 >( run1, run2 );
	const USFloat4 col3 = USFloat4::Pick < 1, 2, 3, 3 >( run2, run2 );

	const USFloat4 lo = HeadLanes ( *this );
	const USFloat4 extent = MaxLanes ( *this ) - lo;

	const USFloat4 zero = USFloat4::Splat ( 0.0f );
	const USFloat4 zero0 = col0 * zero;
	const USFloat4 zero1 = col1 * zero;
	const USFloat4 zero2 = col2 * zero;

	const USFloat4 edges [ 3 ] = {
		(( col0 * extent.Lane < 0 >()) + zero1 ) + zero2,
		( zero0 + ( col1 * extent.Lane < 1 >())) + zero2,
		( zero0 + zero1 ) + ( col2 * extent.Lane < 2 >()),
	};
	USFloat4 min = ((( col0 * lo.Lane < 0 >()) + ( col1 * lo.Lane < 1 >())) + ( col2 * lo.Lane < 2 >())) + col3;
	USFloat4 max = min;

	// an edge of either sign widens one side; NaN is not >= 0: the minimum
	for ( const USFloat4& edge : edges ) {
		max = USFloat4::IfAtLeastZero ( edge, max + edge, max );
		min = USFloat4::IfAtLeastZero ( edge, min, min + edge );
	}

	// min x, y, z, max x; then max y, z
	const USFloat4 mid = USFloat4::Pick < 2, 2, 0, 0 >( min, max );
	StoreLanes ( out, USFloat4::Pick < 0, 1, 0, 2 >( min, mid ), max );
}

//----------------------------------------------------------------//
void USBox::TransformByMtx4x4 ( const USMatrix4x4& mtx ) {
	USPrism prism;
	prism.Init ( *this );
	prism.TransformByMtx4x4 ( mtx );
	this->InitFromPrism ( prism );
}

//----------------------------------------------------------------//
bool USBox::Contains ( const USMetaVec3D < float >& point ) const {
	return InRange ( point.mX, this->mMin.mX, this->mMax.mX ) &&
		InRange ( point.mY, this->mMin.mY, this->mMax.mY ) &&
		InRange ( point.mZ, this->mMin.mZ, this->mMax.mZ );
}

//----------------------------------------------------------------//
bool USBox::ContainsOnPlane ( const USMetaVec3D < float >& point, u32 plane ) const {
	PlaneAxes axes = AxesOf ( plane );
	return InRange ( point.*axes.mFirst, this->mMin.*axes.mFirst, this->mMax.*axes.mFirst ) &&
		InRange ( point.*axes.mSecond, this->mMin.*axes.mSecond, this->mMax.*axes.mSecond );
}

//----------------------------------------------------------------//
bool USBox::OverlapOnPlane ( const USBox& box, u32 plane ) const {
	PlaneAxes axes = AxesOf ( plane );
	return RangesOverlap ( this->mMin.*axes.mFirst, this->mMax.*axes.mFirst, box.mMin.*axes.mFirst, box.mMax.*axes.mFirst ) &&
		RangesOverlap ( this->mMin.*axes.mSecond, this->mMax.*axes.mSecond, box.mMin.*axes.mSecond, box.mMax.*axes.mSecond );
}

//----------------------------------------------------------------//
void USBox::GetCenter ( USMetaVec3D < float >& center ) const {
	center = this->mMin + (( this->mMax - this->mMin ) * 0.5f );
}

//----------------------------------------------------------------//
float USBox::GetMaxAbsCoordinate () const {
	float result = 0.0f;
	for ( float v : { this->mMin.mX, this->mMin.mY, this->mMin.mZ, this->mMax.mX, this->mMax.mY, this->mMax.mZ }) {
		result = std::max ( result, std::fabs ( v ));
	}
	return result;
}

//----------------------------------------------------------------//
float USBox::GetRadius () const {
	USMetaVec3D < float > half = ( this->mMax - this->mMin ) * 0.5f;
	return half.Length ();
}

//----------------------------------------------------------------//
float USBox::GetVolume () const {
	return ( this->mMax.mX - this->mMin.mX ) * ( this->mMax.mY - this->mMin.mY ) * ( this->mMax.mZ - this->mMin.mZ );
}

//----------------------------------------------------------------//
float USBox::GetWidth () const {
	return std::fabs ( this->mMax.mX - this->mMin.mX );
}

//----------------------------------------------------------------//
float USBox::GetDepth () const {
	return std::fabs ( this->mMax.mZ - this->mMin.mZ );
}

//----------------------------------------------------------------//
// A flat axis of either box keeps its scale at 1.
void USBox::GetFitting ( const USBox& target, USMetaVec3D < float >& offset, USMetaVec3D < float >& scale ) const {
	scale.mX = FitAxis ( target.mMin.mX, target.mMax.mX, this->mMin.mX, this->mMax.mX, offset.mX );
	scale.mY = FitAxis ( target.mMin.mY, target.mMax.mY, this->mMin.mY, this->mMax.mY, offset.mY );
	scale.mZ = FitAxis ( target.mMin.mZ, target.mMax.mZ, this->mMin.mZ, this->mMax.mZ, offset.mZ );
}
