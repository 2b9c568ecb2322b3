#ifndef QN_EFFECTS_INTERSECT_H
#define QN_EFFECTS_INTERSECT_H

#include "QNEffects/Src/Math/Shape.h"

// The effects library's geometric queries: distances, ray and segment tests,
// overlaps, contacts and frustum tests over the shapes of Shape.h.
//
// Conventions: a test is true when the shapes touch or overlap (closed
// comparisons unless a function says strictly). A LineSegment's parameter
// runs from 0 at start to 1 at end; a Ray's is a distance along its unit
// dir, ending at its length. Out parameters passed as pointers may be null
// and are written only when given. Degenerate input (parallel lines, zero
// directions, flat triangles) takes the fallbacks written beside each
// function, never a failure.
//
// Contact feature codes, as the ray-triangle, contact and swept tests
// answer them:
enum {
	kCONTACT_None       = 0,
	kCONTACT_Vertex     = 0x1000,   // + vertex index 0 to 2
	kCONTACT_Edge       = 0x2000,   // + edge index: 0 p0-p1, 1 p1-p2, 2 p2-p0
	kCONTACT_Face       = 0x3000,
	kCONTACT_FaceBack   = 0x3001,   // on the face, the side flag set
};

// The largest finite float: the "nothing yet" of the nearest-hit searches.
constexpr float kfFloatMax = 3.4028235e38f;

//================================================================//
// Distances
//================================================================//
// Squared unless the name says Distance; each Distance form is the square
// root of its squared form.

// To the infinite line through the segment; t, not clamped, by SafeDivide.
float       DistanceSquaredPointLine        ( const LineSegment& line, const Vector3D& p, float* outT = nullptr );
float       DistancePointLine               ( const LineSegment& line, const Vector3D& p, float* outT = nullptr );
float       DistanceSquaredPointSegment     ( const LineSegment& segment, const Vector3D& p, float* outT = nullptr );
float       DistancePointSegment            ( const LineSegment& segment, const Vector3D& p, float* outT = nullptr );
// t runs from 0 at the origin to 1 at the end.
float       DistanceSquaredPointRay         ( const Ray& ray, const Vector3D& p, float* outT = nullptr );
float       DistancePointRay                ( const Ray& ray, const Vector3D& p, float* outT = nullptr );
// Closest points of two infinite lines; parallel lines take tB = 0.
float       DistanceSquaredLineLine         ( const LineSegment& a, const LineSegment& b, float* outTA = nullptr, float* outTB = nullptr );
float       DistanceLineLine                ( const LineSegment& a, const LineSegment& b, float* outTA = nullptr, float* outTB = nullptr );
// B's parameter held to [0, 1], A's not.
float       DistanceSquaredLineSegment      ( const LineSegment& line, const LineSegment& segment, float* outTA = nullptr, float* outTB = nullptr );
float       DistanceSquaredLinesThroughPoints ( const Vector3D& a0, const Vector3D& a1, const Vector3D& b0, const Vector3D& b1 );
// The closest point is p0 + s ( p1 - p0 ) + t ( p2 - p0 ).
float       DistanceSquaredPointTriangle    ( const Triangle& triangle, const Vector3D& p, float* outS = nullptr, float* outT = nullptr );
float       DistancePointTriangle           ( const Triangle& triangle, const Vector3D& p, float* outS = nullptr, float* outT = nullptr );
float       DistanceSquaredAABBAABB         ( const AABB& a, const AABB& b );
float       DistanceAABBAABB                ( const AABB& a, const AABB& b );
float       DistanceSquaredAABBPoint        ( const AABB& box, const Vector3D& p );
float       DistanceAABBPoint               ( const AABB& box, const Vector3D& p );
// 0 inside.
float       DistancePointSphere             ( const Sphere& sphere, const Vector3D& p );
float       DistanceSquaredPointSegment2D   ( const LineSegment2D& segment, const Vector2D& p, float* outT = nullptr );
// A distance, not squared.
float       DistancePointRay2D              ( const Ray2D& ray, const Vector2D& p, float* outT = nullptr );
// To the infinite line; a distance.
float       DistancePointLine2D             ( const LineSegment2D& line, const Vector2D& p, float* outT = nullptr );
float       DistanceSquaredSegmentSegment2D ( const LineSegment2D& a, const LineSegment2D& b );
float       DistanceSegmentSegment2D        ( const LineSegment2D& a, const LineSegment2D& b );
// 0 and p itself inside; else the nearest edge's distance and point.
float       DistancePointTriangle2D         ( const Triangle2D& triangle, const Vector2D& p, Vector2D* outClosest = nullptr );

//================================================================//
// Rays, lines and planes
//================================================================//

// Where the line of s meets the plane, in s's parameter; a start on the
// plane gives 0, a parallel line elsewhere an infinite t. behind: the start
// lies on the plane's negative side.
void        IntersectRayPlane               ( const Plane& plane, const LineSegment& s, float& outT, bool& outBehind );
// False for a ray running along the normal (beyond EPSILON) or with both
// ends clear of the plane on one side.
bool        RayCrossesPlane                 ( const Plane& plane, const Ray& ray );
// Code 0, kCONTACT_Face, or kCONTACT_FaceBack for a ray against the normal
// ( p1 - p0 ) x ( p2 - p0 ); the hit is p0 + u e1 + v e2 at 0 <= t <= maxDist.
u32         IntersectRayTriangle            ( const Triangle& triangle, const Vector3D& vOrigin, const Vector3D& vDir, float fMaxDist, float& outT, Vector2D* outUV = nullptr );
// Rays against the normal only; code 0 or kCONTACT_Face.
u32         IntersectRayTriangleOneSided    ( const Triangle& triangle, const Vector3D& vOrigin, const Vector3D& vDir, float fMaxDist, float& outT, Vector2D* outUV = nullptr );
bool        IntersectRayTriangle            ( const Triangle& triangle, const Ray& ray, float& outT, Vector2D* outUV = nullptr );
bool        IntersectRayTriangleOneSided    ( const Triangle& triangle, const Ray& ray, float& outT, Vector2D* outUV = nullptr );
// The slab test; tEnter is at least 0, tExit at most maxT.
bool        IntersectRayAABB                ( const Vector3D& vMin, const Vector3D& vMax, const Vector3D& vOrigin, const Vector3D& vDir, float fMaxT, float& outEnter, float& outExit );
bool        IntersectRayAABB                ( const AABB& box, const Ray& ray, float& outEnter, float& outExit );
bool        IntersectRayAABB                ( const AABB& box, const LineSegment& segment, float& outEnter, float& outExit );
// An origin inside or on the sphere gives t = 0.
bool        IntersectRaySphere              ( const Sphere& sphere, const Ray& ray, float& outT );
bool        IntersectRaySphere              ( const Sphere& sphere, const Ray& ray );
// As IntersectRaySphere, but a center behind the origin misses first.
bool        IntersectRaySphereForward       ( const Sphere& sphere, const Ray& ray, float& outT );
// The capped cylinder about the axis segment; t is a distance along the ray.
bool        IntersectRayCylinder            ( const LineSegment& axis, float fRadius, const Ray& ray, float& outT );
// The side, then the two end spheres; the nearest, as a distance along the
// ray.
bool        IntersectCapsuleRay             ( const LineSegment& axis, float fRadius, const Ray& ray, float& outT );
// The torus about the y axis through the origin, ring radius R and tube
// radius r; the smallest root (behind the origin too), as a distance.
bool        IntersectRayTorus               ( float fRingRadius, float fTubeRadius, const Ray& ray, float& outT );
// The ray against the twelve triangles over the eight corners; the nearest
// t, kfFloatMax when none is hit.
bool        IntersectRayHull                ( const Frustum& hull, const Ray& ray, float& outT );
// Separating axes of the box and the segment, no tolerance.
bool        IntersectSegmentAABB            ( const AABB& box, const LineSegment& segment );
bool        IntersectSegmentInflatedAABB    ( const LineSegment& segment, float r, const AABB& box );
bool        IntersectSegmentInflatedAABBSlab ( const LineSegment& segment, float r, const AABB& box, float& outEnter );
// t on a where the lines cross; false for directions parallel within
// EPSILON.
bool        IntersectLines2D                ( const LineSegment2D& a, const LineSegment2D& b, float& outT );
// t on b (in units of its m_vDir) where it crosses the line a0-a1.
bool        IntersectLineRay2D              ( const Vector2D& a0, const Vector2D& a1, const LineSegment2D& b, float& outT );

//================================================================//
// Overlaps and contacts
//================================================================//

bool        IntersectAABBAABB               ( const AABB& a, const AABB& b );
// out, when they meet, is the common box.
bool        IntersectAABBAABBRegion         ( const AABB& a, const AABB& b, AABB& out );
// The cube is its minimum corner ( x, y, z ) and edge length ( w ).
bool        IntersectCubeAABB               ( const Vector4D& cube, const AABB& box );
bool        IntersectSphereAABB             ( const AABB& box, const Sphere& sphere );
bool        IntersectCylinderAABB           ( const Cylinder& cylinder, const AABB& box );
bool        IntersectCylinderCylinder       ( const Cylinder& a, const Cylinder& b );
// A flat triangle misses.
bool        IntersectSphereTriangle         ( const Sphere& sphere, const Vector3D& p0, const Vector3D& p1, const Vector3D& p2 );
// The feature code of the triangle's point nearest the center, 0 when that
// lies beyond the radius (nothing written then).
u32         SphereTriangleContact           ( const Sphere& sphere, const Triangle& triangle, float* outDistSq = nullptr, float* outS = nullptr, float* outT = nullptr );
bool        IntersectAABBTriangle           ( const AABB& box, const Triangle& triangle );
// Separating axes of box and triangle; not to be called (it reports so) in
// favour of IntersectAABBTriangle, but answers all the same.
bool        IntersectAABBTriangleSAT        ( const AABB& box, const Vector3D& p0, const Vector3D& p1, const Vector3D& p2 );
bool        IntersectTriangleTriangle       ( const Triangle& a, const Triangle& b );
// False when both ends lie more than the radius outside one plane.
bool        IntersectCapsuleFrustumPlanes   ( const Plane planes [ 6 ], const Capsule& capsule );
// A sphere of squared radius r2 moving along sweep against the edge: 0,
// kCONTACT_Edge (u the edge parameter) or kCONTACT_Vertex (the edge's
// start); only an earlier time than ioT counts, and replaces it.
u32         SweptSphereSegment              ( const LineSegment& sweep, const LineSegment& edge, float r2, float& ioT, float& outU );
// The same against a triangle on its plane: the face codes (kCONTACT_FaceBack
// for a sphere coming from behind a two-sided triangle) or the earliest
// edge or vertex contact.
u32         SweptSphereTriangle             ( const LineSegment& sweep, float fRadius, const Triangle& triangle, const Plane& plane, bool bTwoSided, float& ioT, float& outU );

//================================================================//
// Frustum tests
//================================================================//
// Planes face outward as Vector4D ( nx, ny, nz, d ); a volume misses only
// when it lies wholly outside one plane.

bool        FrustumIntersectsSphere         ( const Vector4D planes [ 6 ], const Vector3D& vCenter, float fRadius );
// The sphere moved by m, its radius scaled by the length of m's x axis.
bool        FrustumIntersectsSphereTransformed ( const Vector4D planes [ 6 ], const Sphere& sphere, const Matrix4x4& m );
bool        FrustumIntersectsAABB           ( const Vector4D planes [ 6 ], const AABB& box );
// The corners should start on 16-byte boundaries (reported otherwise, then
// read safely all the same).
bool        FrustumIntersectsAABBTransformed ( const Vector4D planes [ 6 ], const Vector4D* bboxMin, const Vector4D* bboxMax, const Matrix4x4& m );
// The plane test, then the frustum's corners against the box.
bool        FrustumIntersectsAABBExact      ( const Frustum& frustum, const AABB& box );
bool        FrustumIntersectsFrustum        ( const Frustum& a, const Frustum& b );

//================================================================//
// Overlaps in 2-D
//================================================================//

// hor must be horizontal, vert vertical (reported otherwise).
bool        IntersectHorizontalSegment2D    ( const LineSegment2D& hor, const LineSegment2D& other );
bool        IntersectVerticalSegment2D      ( const LineSegment2D& vert, const LineSegment2D& other );
bool        IntersectTriangleAABB2D         ( const Triangle2D& triangle, const AABB2D& box );

#endif
