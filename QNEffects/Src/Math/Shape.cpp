/*
 * Builds, transforms and queries planes, boxes, bounding spheres and triangles in 3D and 2D.
 * Results go to an out parameter or the object itself, and most calls answer that same object so
 * that they can be chained. Triangle work starts from the edges e1 = p1 - p0 and e2 = p2 - p0:
 * barycentric pairs weight p1 and p2, with p0 taking the rest, and the centre functions answer
 * offsets from p0, not positions. Bounding a point set grows a box first and takes the sphere from
 * it.
 */
#include "QNEffects/Src/Math/Intersect.h"
#include "QNEffects/Src/Math/Matrix.h"
#include "QNEffects/Src/Math/Shape.h"

#include <algorithm>
#include <cstring>

namespace {

//----------------------------------------------------------------//
// The two kept coordinates of p seen along the axis: ( y, z ) along x,
// ( z, x ) along y, ( x, y ) along z.
Vector2D DropAxis ( const Vector3D& p, int iAxis ) {
	// The cyclic order keeps orientation: the 2D cross product of two reduced vectors equals the
	// dropped component of their 3D cross product.
	if ( iAxis == 0 ) return { p.y, p.z };
	if ( iAxis == 1 ) return { p.z, p.x };
	return { p.x, p.y };
}

} // namespace

//================================================================//
// Plane
//================================================================//

//----------------------------------------------------------------//
Plane& Plane::FromPoints ( const Vector3D& p0, const Vector3D& p1, const Vector3D& p2 ) {
	Vector3D e2;
	Vector3D e1;
	// The order is e2 x e1, so p0 = ( 0, 0, 0 ), p1 = ( 1, 0, 0 ), p2 = ( 0, 1, 0 ) give the
	// normal ( 0, 0, -1 ); swapping p1 and p2 flips it. The points must not lie on one line, where
	// the cross product is zero.
	p2.Sub ( p0, e2 ).Cross ( p1.Sub ( p0, e1 ), this->normal ).Normalize ();
	// Points p of the plane satisfy normal . p + d = 0.
	this->d = -this->normal.Dot ( p0 );
	return *this;
}

//----------------------------------------------------------------//
// The normal through the rotation part, unscaled again; d moves with the
// scale and the translation.
Plane& Plane::Transform ( Plane& out, const Matrix4x4& m ) const {

	// Read before out is written, as out may be this plane.
	float fD = this->d;
	Vector3D turned;
	m.TransformDirection ( turned, this->normal );
	// The length of the turned unit normal is the matrix's scale. This holds for a uniform,
	// non-zero scale; an uneven one would tilt the normal away from the surface.
	float fScale = turned.Length ();
	turned /= fScale;

	Vector3D t;
	out.normal = turned;
	// For the plane z = 3 ( normal +Z, d = -3 ), scale 2 and a move of 1 along z: d = 2 x -3 - 1 =
	// -7, the plane z = 7.
	out.d = fScale * fD - turned.Dot ( m.GetTranslation ( t ));
	return out;
}

//================================================================//
// AABB
//================================================================//

//----------------------------------------------------------------//
Sphere& AABB::BoundingSphere ( Sphere& out ) const {
	Vector3D center;
	Vector3D half;
	// The radius is half the diagonal, so the corners lie on the sphere: half extents ( 1, 2, 2 )
	// give 3.
	return out.Set ( this->Center ( center ), this->HalfExtents ( half ).Length ());
}

//----------------------------------------------------------------//
Vector3D& AABB::Center ( Vector3D& out ) const {
	return out.Set (
		( this->min.x + this->max.x ) / 2.0f,
		( this->min.y + this->max.y ) / 2.0f,
		( this->min.z + this->max.z ) / 2.0f
	);
}

//----------------------------------------------------------------//
AABB& AABB::Clear () {
	// This is a box of one point, the origin, not an empty box: a later Extend keeps the origin
	// inside. To bound points alone, start with Set ( p, p ).
	this->min.Set ( 0.0f, 0.0f, 0.0f, 0.0f );
	this->max.Set ( 0.0f, 0.0f, 0.0f, 0.0f );
	return *this;
}

//----------------------------------------------------------------//
bool AABB::Contains ( const Vector3D& p ) const {
	// Points on a face count as inside; a NaN coordinate fails its comparisons and answers false.
	return
		this->min.x <= p.x && p.x <= this->max.x &&
		this->min.y <= p.y && p.y <= this->max.y &&
		this->min.z <= p.z && p.z <= this->max.z;
}

//----------------------------------------------------------------//
AABB& AABB::Extend ( const Vector3D& p ) {
	// The stored bound comes first in each call, so a NaN coordinate, whose comparison is false,
	// leaves that bound unchanged.
	return this->Set (
		{ std::min ( this->min.x, p.x ), std::min ( this->min.y, p.y ), std::min ( this->min.z, p.z )},
		{ std::max ( this->max.x, p.x ), std::max ( this->max.y, p.y ), std::max ( this->max.z, p.z )}
	);
}

//----------------------------------------------------------------//
AABB& AABB::ExtendSphere ( const Vector3D& p, float r ) {
	// Two opposite corners of the cube around the sphere are enough to take in all of it.
	this->Extend ({ p.x - r, p.y - r, p.z - r });
	return this->Extend ({ p.x + r, p.y + r, p.z + r });
}

//----------------------------------------------------------------//
Vector3D& AABB::HalfExtents ( Vector3D& out ) const {
	return out.Set (
		( this->max.x - this->min.x ) / 2.0f,
		( this->max.y - this->min.y ) / 2.0f,
		( this->max.z - this->min.z ) / 2.0f
	);
}

//----------------------------------------------------------------//
AABB& AABB::Inflate ( AABB& out, float r ) const {
	// Both corners are built before Set writes, so out may be this box. A negative r shrinks it,
	// and beyond the half extent turns it inside out: 0 to 2 with r = -2 becomes 2 to 0, which
	// contains nothing.
	return out.Set (
		{ this->min.x - r, this->min.y - r, this->min.z - r },
		{ this->max.x + r, this->max.y + r, this->max.z + r }
	);
}

//----------------------------------------------------------------//
AABB& AABB::Set ( const Vector3D& vMin, const Vector3D& vMax ) {
	this->min.Set ( vMin.x, vMin.y, vMin.z, 0.0f );
	this->max.Set ( vMax.x, vMax.y, vMax.z, 0.0f );
	return *this;
}

//----------------------------------------------------------------//
// c' = m c as a point; e'_r = sum over k of |m ( r, k )| e_k. The columns'
// fourth lanes make w, which is replaced by 1.
AABB& AABB::TransformSIMD ( AABB& out, const Matrix4x4& m ) const {

	// The box is held as centre and half extents, which avoids turning eight corners. Both are
	// read before out is written, so out may be this box.
	const USFloat4 lo = ToLanes ( this->min );
	const USFloat4 hi = ToLanes ( this->max );
	const USFloat4 half = USFloat4::Splat ( 0.5f );
	const USFloat4 c = ( lo + hi ) * half;
	const USFloat4 e = ( hi - lo ) * half;

	USFloat4 columns [ 4 ];
	USFloat4 magnitudes [ 3 ];
	for ( int k = 0; k < 4; ++k ) {
		columns [ k ] = USFloat4::Load ( m.m + 4 * k );
	}
	// Three columns only: the translation moves the centre but adds nothing to the extent.
	for ( int k = 0; k < 3; ++k ) {
		magnitudes [ k ] = ToLanes ( SimdAbs ( FromLanes ( columns [ k ])));
	}

	const USFloat4 center = ((( columns [ 0 ] * c.Lane < 0 >()) + ( columns [ 1 ] * c.Lane < 1 >())) + ( columns [ 2 ] * c.Lane < 2 >())) + columns [ 3 ];
	// Absolute values let each axis add its full reach whatever its sign: a quarter turn about z
	// takes half extents ( 1, 2, 3 ) to ( 2, 1, 3 ).
	const USFloat4 extent = (( magnitudes [ 0 ] * e.Lane < 0 >()) + ( magnitudes [ 1 ] * e.Lane < 1 >())) + ( magnitudes [ 2 ] * e.Lane < 2 >());

	const Vector4D one = SimdSplat ( 1.0f );
	// The fourth lane is 1 here, where Set leaves 0, so boxes from the two paths differ in that
	// lane.
	out.min = SimdInsertW ( FromLanes ( center - extent ), one );
	out.max = SimdInsertW ( FromLanes ( center + extent ), one );
	return out;
}

//================================================================//
// AABB2D
//================================================================//

//----------------------------------------------------------------//
Vector2D& AABB2D::ClampPoint ( Vector2D& out, const Vector2D& p ) const {
	return out.Set ( Clamp ( p.x, this->min.x, this->max.x ), Clamp ( p.y, this->min.y, this->max.y ));
}

//----------------------------------------------------------------//
bool AABB2D::Contains ( const Vector2D& p ) const {
	return this->min.x <= p.x && p.x <= this->max.x && this->min.y <= p.y && p.y <= this->max.y;
}

//----------------------------------------------------------------//
float AABB2D::Distance ( const Vector2D& p ) const {
	return std::sqrt ( this->DistanceSquared ( p ));
}

//----------------------------------------------------------------//
float AABB2D::DistanceSquared ( const Vector2D& p ) const {
	Vector2D clamped;
	Vector2D gap;
	// The clamped point is the nearest point of the box, and a point inside is its own, giving 0.
	// For a box from ( 0, 0 ) to ( 2, 2 ) and p = ( 5, 6 ), the gap is ( 3, 4 ) and the result 25.
	return p.Sub ( this->ClampPoint ( clamped, p ), gap ).LengthSquared ();
}

//================================================================//
// Sphere
//================================================================//

//----------------------------------------------------------------//
// Points are copied out, as a stride need not keep them aligned.
Sphere& BoundingSphereOfPoints ( const Vector3D* pPoints, u32 uCount, u32 uStride, Sphere& out ) {

	// Must come before the first copy, which reads a point.
	if ( uCount == 0 ) {
		return out.Set ({ 0.0f, 0.0f, 0.0f }, 0.0f );
	}

	const char* pBytes = reinterpret_cast < const char* >( pPoints );
	Vector3D p;
	memcpy ( &p, pBytes, sizeof ( p ));
	AABB box;
	// Starting from the first point keeps the origin out of the box unless the points reach it.
	box.Set ( p, p );
	for ( u32 i = 1; i < uCount; ++i ) {
		// The stride counts bytes, not points, and a whole Vector3D is read at each step, the last
		// included.
		pBytes += uStride;
		memcpy ( &p, pBytes, sizeof ( p ));
		box.Extend ( p );
	}
	// The sphere holds the points but need not be the smallest: ( 1, 0, 0 ), ( -1, 0, 0 ), ( 0, 1,
	// 0 ) and ( 0, -1, 0 ) get radius 1.414, though 1 would do.
	return box.BoundingSphere ( out );
}

//================================================================//
// Triangle
//================================================================//

//----------------------------------------------------------------//
Vector2D& Triangle::Barycentric ( Vector2D& out, const Vector3D& p ) const {

	Vector3D e1;
	Vector3D e2;
	Vector3D n;
	Vector3D d;
	Vector3D c;
	this->p1.Sub ( this->p0, e1 ).Cross ( this->p2.Sub ( this->p0, e2 ), n );
	p.Sub ( this->p0, d );
	// The squared normal is the divisor below, so the triangle must have area.
	float fNormSquared = n.LengthSquared ();
	// The dot with n cancels any height of p above the plane, so p is in effect projected. With e1
	// = ( 2, 0, 0 ), e2 = ( 0, 4, 0 ) and d = ( 1, 1, 5 ): u = 32 / 64 = 0.5 and v = 16 / 64 =
	// 0.25.
	float u = n.Dot ( d.Cross ( e2, c )) / fNormSquared;
	float v = n.Dot ( e1.Cross ( d, c )) / fNormSquared;
	return out.Set ( u, v );
}

//----------------------------------------------------------------//
// (( |e1|^2 e2 - |e2|^2 e1 ) x ( e1 x e2 )) / ( 2 |e1 x e2|^2 ).
Vector3D& Triangle::CircumcenterOffset ( Vector3D& out ) const {

	Vector3D e1;
	Vector3D e2;
	Vector3D n;
	this->p1.Sub ( this->p0, e1 ).Cross ( this->p2.Sub ( this->p0, e2 ), n );

	Vector3D a;
	Vector3D b;
	Vector3D diff;
	e2.Scale ( e1.LengthSquared (), a ).Sub ( e1.Scale ( e2.LengthSquared (), b ), diff );

	float fNormSquared = n.LengthSquared ();
	// The limit is on the squared length of n, which is twice the area, so it depends on size: a
	// right triangle with legs of 0.01 has 1e-8 and already takes kfINFINITY.
	float fFactor = fNormSquared < FLT_EPSILON ? kfINFINITY : 0.5f / fNormSquared;
	Vector3D offset;
	return diff.Cross ( n, offset ).Scale ( fFactor, out );
}

//----------------------------------------------------------------//
bool Triangle::ContainsProjected ( const Vector3D& p, const Vector3D& n, int iAxis ) const {

	if ( iAxis == -1 ) {
		// Dropping the largest component of n keeps the projected triangle as large as possible.
		// Ties go to x, then y. A caller that passes an axis must not choose one lying in the
		// triangle's plane, which would flatten it to a line.
		iAxis = Abs ( n.y ) > Abs ( n.x ) ? 1 : 0;
		float fWinner = iAxis == 1 ? Abs ( n.y ) : Abs ( n.x );
		iAxis = Abs ( n.z ) > fWinner ? 2 : iAxis;
	}

	const Vector2D q = DropAxis ( p, iAxis );
	const Vector2D corners [ 3 ] = { DropAxis ( this->p0, iAxis ), DropAxis ( this->p1, iAxis ), DropAxis ( this->p2, iAxis )};
	float aCross [ 3 ];
	for ( int i = 0; i < 3; ++i ) {
		Vector2D edge;
		Vector2D toPoint;
		corners [( i + 1 ) % 3 ].Sub ( corners [ i ], edge );
		aCross [ i ] = edge.Cross ( q.Sub ( corners [ i ], toPoint ));
	}
	// Either sign will do, so both windings work, and zeros pass both tests, so edges and corners
	// count as inside. The height of p off the plane is not tested.
	bool bAllNonPositive = aCross [ 0 ] <= 0.0f && aCross [ 1 ] <= 0.0f && aCross [ 2 ] <= 0.0f;
	bool bAllNonNegative = aCross [ 0 ] >= 0.0f && aCross [ 1 ] >= 0.0f && aCross [ 2 ] >= 0.0f;
	return bAllNonPositive || bAllNonNegative;
}

//----------------------------------------------------------------//
// An obtuse corner puts the smallest enclosing sphere on the midpoint of
// the opposite edge.
Vector3D& Triangle::EnclosingCircleCenterOffset ( Vector3D& out ) const {

	float a = this->p2.DistanceSquared ( this->p1 );
	float b = this->p2.DistanceSquared ( this->p0 );
	float c = this->p1.DistanceSquared ( this->p0 );
	Vector3D edge;
	Vector3D sum;
	// Squared edge lengths: a faces p0, b faces p1, c faces p2. One above the sum of the others
	// marks an obtuse corner. Distinct points on a line also end here: at 0, 1 and 3, b = 9 > 4 +
	// 1 gives the offset 1.5.
	if ( a > b + c ) {
		return this->p1.Add ( this->p2, sum ).Scale ( 0.5f, edge ).Sub ( this->p0, out );
	}
	if ( c > a + b ) {
		return this->p1.Sub ( this->p0, edge ).Scale ( 0.5f, out );
	}
	if ( b > a + c ) {
		return this->p2.Sub ( this->p0, edge ).Scale ( 0.5f, out );
	}
	return this->CircumcenterOffset ( out );
}

//----------------------------------------------------------------//
Vector3D& Triangle::PointFromBarycentric ( Vector3D& out, const Vector2D& uv ) const {
	Vector3D e1;
	Vector3D e2;
	Vector3D sum;
	// The inverse of Barycentric for points in the plane: ( 0, 0 ) is p0, ( 1, 0 ) is p1, ( 0, 1 )
	// is p2. Nothing is clamped, so other pairs may land outside the triangle.
	this->p1.Sub ( this->p0, e1 ).Scale ( uv.x, e1 );
	this->p2.Sub ( this->p0, e2 ).Scale ( uv.y, e2 );
	return this->p0.Add ( e1.Add ( e2, sum ), out );
}

//----------------------------------------------------------------//
void Triangle::ProjectOnAxis ( const Vector3D& axis, float& outMin, float& outMax ) const {
	// The interval is in units of the axis length, so compare only intervals taken on the same
	// axis.
	float d0 = axis.Dot ( this->p0 );
	float d1 = axis.Dot ( this->p1 );
	float d2 = axis.Dot ( this->p2 );
	outMin = Min3 ( d0, d1, d2 );
	outMax = Max3 ( d0, d1, d2 );
}

//----------------------------------------------------------------//
u32 Triangle::SharedVertexCount ( const Triangle& other, float fTolerance ) const {
	u32 uShared = 0;
	for ( const Vector3D* p : { &this->p0, &this->p1, &this->p2 }) {
		// Each corner of this triangle counts once at most, however many corners of the other it
		// matches; a common edge gives 2.
		if ( NearlyEqual3 ( *p, other.p0, fTolerance ) || NearlyEqual3 ( *p, other.p1, fTolerance ) || NearlyEqual3 ( *p, other.p2, fTolerance )) {
			++uShared;
		}
	}
	return uShared;
}

//================================================================//
// Triangle2D
//================================================================//

//----------------------------------------------------------------//
Vector2D& Triangle2D::Barycentric ( Vector2D& out, const Vector2D& p ) const {
	Vector2D e1;
	Vector2D e2;
	Vector2D d;
	this->p1.Sub ( this->p0, e1 );
	this->p2.Sub ( this->p0, e2 );
	p.Sub ( this->p0, d );
	// Cramer's rule for d = u e1 + v e2. The divisor is signed, so either winding works, and it is
	// 0 for a flat triangle, hence SafeDivide.
	float k = SafeDivide ( 1.0f, e1.Cross ( e2 ));
	return out.Set (( e2.y * d.x - e2.x * d.y ) * k, ( e1.x * d.y - e1.y * d.x ) * k );
}

//----------------------------------------------------------------//
Vector2D& Triangle2D::CircumcenterOffset ( Vector2D& out ) const {

	Vector2D e1;
	Vector2D e2;
	this->p1.Sub ( this->p0, e1 );
	this->p2.Sub ( this->p0, e2 );

	LineSegment2D bisector1;
	LineSegment2D bisector2;
	// With p0 as the origin, each line starts at an edge's midpoint and runs at right angles to
	// it. Edges ( 2, 0 ) and ( 0, 4 ) give the lines x = 1 and y = 2, which meet at ( 1, 2 ).
	e1.Scale ( 0.5f, bisector1.m_vOrigin );
	bisector1.m_vDir.Set ( e1.y, -e1.x );
	e2.Scale ( 0.5f, bisector2.m_vOrigin );
	bisector2.m_vDir.Set ( e2.y, -e2.x );

	float t = 0.0f;
	bool bResult = IntersectLines2D ( bisector1, bisector2, t );
	KGE_ASSERT(bResult);
	// Corners on one line make the bisectors parallel. Past the assertion the zero offset stands
	// for p0 itself.
	if ( !bResult ) {
		return out.Set ( 0.0f, 0.0f );
	}
	return bisector1.PointAt ( t, out );
}

//----------------------------------------------------------------//
// A point that is not a number lies in no triangle.
bool Triangle2D::Contains ( const Vector2D& p ) const {

	// Only a NaN differs from itself.
	if ( p.x != p.x || p.y != p.y ) return false;

	const Vector2D* corners [ 3 ] = { &this->p0, &this->p1, &this->p2 };
	float aSigns [ 3 ];
	for ( int i = 0; i < 3; ++i ) {
		Vector2D edge;
		Vector2D toPoint;
		corners [( i + 1 ) % 3 ]->Sub ( *corners [ i ], edge );
		aSigns [ i ] = Sign ( edge.Cross ( p.Sub ( *corners [ i ], toPoint )));
	}
	// The signs need only agree with each other, so the winding does not matter.
	return aSigns [ 0 ] == aSigns [ 1 ] && aSigns [ 1 ] == aSigns [ 2 ];
}

//----------------------------------------------------------------//
Vector2D& Triangle2D::PointFromBarycentric ( Vector2D& out, const Vector2D& uv ) const {
	Vector2D e1;
	Vector2D e2;
	Vector2D sum;
	// Scaled in place: e1 and e2 become the weighted steps from p0, so ( 0.5, 0.5 ) gives the
	// midpoint of p1 and p2.
	this->p1.Sub ( this->p0, e1 ).Scale ( uv.x, e1 );
	this->p2.Sub ( this->p0, e2 ).Scale ( uv.y, e2 );
	return this->p0.Add ( e1.Add ( e2, sum ), out );
}
