#ifndef QN_EFFECTS_SHAPE_H
#define QN_EFFECTS_SHAPE_H

#include "QNEffects/Src/Math/Vector.h"

struct Matrix4x4;
struct Sphere;

//================================================================//
// Plane
//================================================================//
// The signed distance of p is dot ( normal, p ) + d; lane tests read a plane
// as the Vector4D ( nx, ny, nz, d ).
struct Plane {

	Vector3D    normal;
	float       d;

	//----------------------------------------------------------------//
	float Distance ( const Vector3D& p ) const {
		return this->normal.Dot ( p ) + this->d;
	}

	//----------------------------------------------------------------//
	Plane& FromNormalPoint ( const Vector3D& n, const Vector3D& p ) {
		this->normal = n;
		this->d = -n.Dot ( p );
		return *this;
	}

	//----------------------------------------------------------------//
	// The normal ( p2 - p0 ) x ( p1 - p0 ) by the normalize rule.
	Plane&      FromPoints          ( const Vector3D& p0, const Vector3D& p1, const Vector3D& p2 );
	// Exact for rotations with a uniform scale.
	Plane&      Transform           ( Plane& out, const Matrix4x4& m ) const;
};

//================================================================//
// AABB
//================================================================//
// An axis-aligned box; only x, y and z take part. min and max start on
// 16-byte boundaries for the lane operations.
struct AABB {

	Vector4D    min;
	Vector4D    max;

	//----------------------------------------------------------------//
	// Bounds of a sphere about the center through the corners.
	Sphere&     BoundingSphere      ( Sphere& out ) const;
	Vector3D&   Center              ( Vector3D& out ) const;
	// min and max all 0.
	AABB&       Clear               ();
	// Closed on every face.
	bool        Contains            ( const Vector3D& p ) const;
	// Grown in place to hold p.
	AABB&       Extend              ( const Vector3D& p );
	// Grown in place to hold p +- r on every axis.
	AABB&       ExtendSphere        ( const Vector3D& p, float r );
	Vector3D&   HalfExtents         ( Vector3D& out ) const;
	// Grown by r on every side.
	AABB&       Inflate             ( AABB& out, float r ) const;
	// w of both corners 0.
	AABB&       Set                 ( const Vector3D& vMin, const Vector3D& vMax );
	// The box around this one transformed by m, from its center and half
	// extents in lanes; both w lanes of out are 1.
	AABB&       TransformSIMD       ( AABB& out, const Matrix4x4& m ) const;
};

//================================================================//
// AABB2D
//================================================================//
struct AABB2D {

	Vector2D    min;
	Vector2D    max;

	//----------------------------------------------------------------//
	// Each coordinate of p held to [ min, max ].
	Vector2D&   ClampPoint          ( Vector2D& out, const Vector2D& p ) const;
	// Closed.
	bool        Contains            ( const Vector2D& p ) const;
	// From p to its clamped point.
	float       Distance            ( const Vector2D& p ) const;
	float       DistanceSquared     ( const Vector2D& p ) const;
};

//================================================================//
// Sphere
//================================================================//
struct Sphere {

	Vector3D    center;
	float       radius;

	//----------------------------------------------------------------//
	// Strictly inside: the radius squared above the distance squared.
	bool Contains ( const Vector3D& p ) const {
		return this->radius * this->radius > this->center.DistanceSquared ( p );
	}

	//----------------------------------------------------------------//
	Sphere& Set ( const Vector3D& vCenter, float fRadius ) {
		this->center = vCenter;
		this->radius = fRadius;
		return *this;
	}
};

// The bounding sphere of the box of count points, each stride bytes after
// the one before; no point is read for count 0, which gives the zero sphere.
Sphere&     BoundingSphereOfPoints  ( const Vector3D* pPoints, u32 uCount, u32 uStride, Sphere& out );

//================================================================//
// Cylinder, Capsule
//================================================================//
// Upright: about the vertical through the center, from center.y -
// halfHeight to center.y + halfHeight.
struct Cylinder {

	Vector3D    center;
	float       radius;
	float       halfHeight;
};

// The points within radius of the segment from start to end.
struct Capsule {

	Vector3D    start;
	Vector3D    end;
	float       radius;
};

//================================================================//
// LineSegment
//================================================================//
// From start to end; the line tests take it as the line through both.
struct LineSegment {

	Vector3D    start;
	Vector3D    end;

	//----------------------------------------------------------------//
	Vector3D& Direction ( Vector3D& out ) const {
		return this->end.Sub ( this->start, out );
	}

	//----------------------------------------------------------------//
	LineSegment& FromPointDir ( const Vector3D& p, const Vector3D& d ) {
		this->start = p;
		p.Add ( d, this->end );
		return *this;
	}

	//----------------------------------------------------------------//
	// start ( 1 - t ) + end t.
	Vector3D& PointAt ( float t, Vector3D& out ) const {
		Vector3D fromStart;
		Vector3D fromEnd;
		return this->start.Scale ( 1.0f - t, fromStart ).Add ( this->end.Scale ( t, fromEnd ), out );
	}

	//----------------------------------------------------------------//
	LineSegment& Set ( const Vector3D& vStart, const Vector3D& vEnd ) {
		this->start = vStart;
		this->end = vEnd;
		return *this;
	}
};

//================================================================//
// Ray
//================================================================//
// Two points, with the unit direction and the distance between them.
struct Ray {

	Vector3D    origin;
	Vector3D    end;
	Vector3D    dir;
	float       length;

	//----------------------------------------------------------------//
	// dir is end - origin by the normalize rule.
	Ray& FromPoints ( const Vector3D& vOrigin, const Vector3D& vEnd ) {
		this->origin = vOrigin;
		this->end = vEnd;
		vEnd.Sub ( vOrigin, this->dir ).GetNormalized ( this->dir, &this->length );
		return *this;
	}

	//----------------------------------------------------------------//
	float LengthSquared () const {
		return this->length * this->length;
	}
};

//================================================================//
// LineSegment2D
//================================================================//
// Ends at m_vOrigin + m_vDir (m_vDir is not normalised).
struct LineSegment2D {

	Vector2D    m_vOrigin;
	Vector2D    m_vDir;

	//----------------------------------------------------------------//
	Vector2D& End ( Vector2D& out ) const {
		return this->m_vOrigin.Add ( this->m_vDir, out );
	}

	//----------------------------------------------------------------//
	LineSegment2D& FromPoints ( const Vector2D& a, const Vector2D& b ) {
		this->m_vOrigin = a;
		b.Sub ( a, this->m_vDir );
		return *this;
	}

	//----------------------------------------------------------------//
	// m_vOrigin + m_vDir t.
	Vector2D& PointAt ( float t, Vector2D& out ) const {
		Vector2D along;
		return this->m_vOrigin.Add ( this->m_vDir.Scale ( t, along ), out );
	}
};

//================================================================//
// Ray2D
//================================================================//
struct Ray2D {

	Vector2D    origin;
	Vector2D    dir;
	float       length;

	//----------------------------------------------------------------//
	// origin + dir length.
	Vector2D& End ( Vector2D& out ) const {
		Vector2D along;
		return this->origin.Add ( this->dir.Scale ( this->length, along ), out );
	}

	//----------------------------------------------------------------//
	// dir is b - a by the normalize rule.
	Ray2D& FromPoints ( const Vector2D& a, const Vector2D& b ) {
		this->origin = a;
		this->length = b.Sub ( a, this->dir ).Normalize ();
		return *this;
	}
};

//================================================================//
// Triangle, TriangleBasis, Triangle2D
//================================================================//
struct Triangle {

	Vector3D    p0;
	Vector3D    p1;
	Vector3D    p2;

	//----------------------------------------------------------------//
	Triangle& Set ( const Vector3D& v0, const Vector3D& v1, const Vector3D& v2 ) {
		this->p0 = v0;
		this->p1 = v1;
		this->p2 = v2;
		return *this;
	}

	//----------------------------------------------------------------//
	// The weights ( u, v ) of p1 and p2 at p's projection on the plane.
	Vector2D&   Barycentric         ( Vector2D& out, const Vector3D& p ) const;
	// The circumcenter minus p0 (a factor of 1e9 stands in for a flat
	// triangle's infinite one).
	Vector3D&   CircumcenterOffset  ( Vector3D& out ) const;
	// Whether p lies in the triangle seen along an axis (0 x, 1 y, 2 z; -1
	// the dominant one of n), edges included.
	bool        ContainsProjected   ( const Vector3D& p, const Vector3D& n, int iAxis ) const;
	// The center of the smallest sphere through or around the corners,
	// minus p0.
	Vector3D&   EnclosingCircleCenterOffset ( Vector3D& out ) const;
	// p0 + u ( p1 - p0 ) + v ( p2 - p0 ).
	Vector3D&   PointFromBarycentric ( Vector3D& out, const Vector2D& uv ) const;
	void        ProjectOnAxis       ( const Vector3D& axis, float& outMin, float& outMax ) const;
	// How many corners lie within fTolerance (NearlyEqual3) of one of other's.
	u32         SharedVertexCount   ( const Triangle& other, float fTolerance ) const;
};

// The edge form of a Triangle: e1 = p1 - p0, e2 = p2 - p0.
struct TriangleBasis {

	Vector3D    p0;
	Vector3D    e1;
	Vector3D    e2;

	//----------------------------------------------------------------//
	TriangleBasis& FromTriangle ( const Triangle& t ) {
		this->p0 = t.p0;
		t.p1.Sub ( t.p0, this->e1 );
		t.p2.Sub ( t.p0, this->e2 );
		return *this;
	}
};

struct Triangle2D {

	Vector2D    p0;
	Vector2D    p1;
	Vector2D    p2;

	//----------------------------------------------------------------//
	// The weights ( u, v ) of p1 and p2; a flat triangle divides by
	// SafeDivide.
	Vector2D&   Barycentric         ( Vector2D& out, const Vector2D& p ) const;
	// Where the perpendicular bisectors of p0-p1 and p0-p2 meet, minus p0;
	// a flat triangle's do not (reported; out is then p0's offset, 0).
	Vector2D&   CircumcenterOffset  ( Vector2D& out ) const;
	// The three edge cross products have one Sign (0 counting as +1).
	bool        Contains            ( const Vector2D& p ) const;
	Vector2D&   PointFromBarycentric ( Vector2D& out, const Vector2D& uv ) const;
};

//================================================================//
// Frustum
//================================================================//
// A convex six-sided volume. Its planes face outward: a point is inside when
// its signed distance to every plane is at most 0.
struct Frustum {

	Plane       planes [ 6 ];
	Vector3D    corners [ 8 ];
};

#endif
