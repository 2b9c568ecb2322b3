/*
 * Answers geometric queries in three and two dimensions: distances, ray hits, overlaps,
 * swept-sphere contacts and frustum tests. The helpers in the unnamed namespace carry the shared
 * arithmetic, and many public functions are thin layers over them or over one another, such as a
 * distance that is the root of its squared form. Nothing is kept between calls; results come back
 * through return values and output arguments. Parameters come in two scales, fractions of a
 * segment and distances along a ray's unit direction, so a caller has to know which one a function
 * writes.
 */
#include "QNEffects/Src/Math/Intersect.h"
#include "QNEffects/Src/Math/Matrix.h"

#include <algorithm>
#include <cstring>

namespace {

// Added to slab differences so that a zero one never meets an infinite
// reciprocal (0 x infinity would be a NaN).
constexpr float kfSmallestNormal = 1.1754944e-38f;

//----------------------------------------------------------------//
Vector3D Corner3 ( const Vector4D& v ) {
	return { v.x, v.y, v.z };
}

//----------------------------------------------------------------//
void WriteIf ( float* pOut, float fValue ) {
	if ( pOut ) {
		*pOut = fValue;
	}
}

//----------------------------------------------------------------//
// The squared distance of p from start + t d.
float DistanceSquaredAlong ( const Vector3D& start, const Vector3D& d, float t, const Vector3D& p ) {
	Vector3D along;
	Vector3D q;
	return p.DistanceSquared ( start.Add ( d.Scale ( t, along ), q ));
}

//----------------------------------------------------------------//
// The closest point of the segment start + t d, t in [ 0, 1 ], to p, by
// the projection g = dot ( d, p - start ).
float DistanceSquaredClampedAlong ( const Vector3D& start, const Vector3D& d, float fLengthSquared, const Vector3D& p, float* outT ) {
	Vector3D toPoint;
	float g = d.Dot ( p.Sub ( start, toPoint ));
	// g is compared with the squared length before dividing, so a segment of no length has g = 0,
	// takes t = 0 and skips the division. With a length of 4 and g = 8, t is 8 / 16 = 0.5.
	float t = g <= 0.0f ? 0.0f : ( g >= fLengthSquared ? 1.0f : g / fLengthSquared );
	WriteIf ( outT, t );
	return DistanceSquaredAlong ( start, d, t, p );
}

//----------------------------------------------------------------//
// The shared quantities of the line-line distances: directions, the
// offset of the starts and the terms of the quadratic form.
struct LinePair {

	Vector3D    dA;
	Vector3D    dB;
	Vector3D    offset;
	float       aa;
	float       bb;
	// Minus dot ( dA, dB ); the sign belongs to the mixed term of the form.
	float       o;
	// The squared length of dA x dB, near zero when the directions are parallel or one line has no
	// length.
	float       det;
	// Half the slope of the form in tA at tA = tB = 0; gb is the same for tB, which is why it
	// carries a minus.
	float       ga;
	float       gb;

	//----------------------------------------------------------------//
	LinePair ( const LineSegment& a, const LineSegment& b ) {
		a.Direction ( this->dA );
		b.Direction ( this->dB );
		a.start.Sub ( b.start, this->offset );
		this->aa = this->dA.LengthSquared ();
		this->bb = this->dB.LengthSquared ();
		this->o = -this->dA.Dot ( this->dB );
		// Rounding can push the difference slightly below zero for parallel lines, hence Abs.
		this->det = Abs ( this->aa * this->bb - this->o * this->o );
		this->ga = this->dA.Dot ( this->offset );
		this->gb = -this->dB.Dot ( this->offset );
	}

	//----------------------------------------------------------------//
	// | offset + tA dA - tB dB |^2 as the quadratic form in tA and tB.
	float Form ( float tA, float tB ) const {
		// o tA tB appears in both brackets, which makes up the factor 2 of the mixed term.
		return this->offset.LengthSquared () + tB * ( this->bb * tB + this->o * tA + 2.0f * this->gb ) + tA * ( this->o * tB + this->aa * tA + 2.0f * this->ga );
	}

	//----------------------------------------------------------------//
	// | base + tA dA |^2.
	float FromA ( const Vector3D& base, float tA ) const {
		Vector3D along;
		Vector3D q;
		return base.Add ( this->dA.Scale ( tA, along ), q ).LengthSquared ();
	}
};

//----------------------------------------------------------------//
float ClampUnitParameter ( float t ) {
	return t < 0.0f ? 0.0f : ( t > 1.0f ? 1.0f : t );
}

//----------------------------------------------------------------//
// The squared distance of p from the 2-D segment origin + t dir, t held to
// [ 0, 1 ] by the projection.
float DistanceSquaredToSegment2D ( const LineSegment2D& segment, const Vector2D& p ) {
	Vector2D toPoint;
	float fLengthSquared = segment.m_vDir.LengthSquared ();
	float t = ClampUnitParameter ( SafeDivide ( segment.m_vDir.Dot ( p.Sub ( segment.m_vOrigin, toPoint )), fLengthSquared ));
	Vector2D q;
	Vector2D gap;
	return p.Sub ( segment.PointAt ( t, q ), gap ).LengthSquared ();
}

//----------------------------------------------------------------//
// Both crossings of the ray's line with the sphere of radius R about the
// origin, as distances; false when it misses the sphere.
bool CrossSphereAtOrigin ( const Ray& ray, float fRadius, float& outNear, float& outFar ) {
	// Solves t^2 + 2 b t + c = 0, which holds for a unit direction. From ( -5, 0, 0 ) along +x
	// with radius 2: b = -5, c = 21, the root is 2, and the crossings are 3 and 7.
	float b = ray.origin.Dot ( ray.dir );
	float c = ray.origin.LengthSquared () - fRadius * fRadius;
	float fDisc = b * b - c;
	if ( fDisc < 0.0f ) return false;
	float fRoot = std::sqrt ( fDisc );
	outNear = -b - fRoot;
	outFar = -b + fRoot;
	return true;
}

//----------------------------------------------------------------//
// The roots of the ray against a torus about the y axis with ring radius
// R, horizontal tube radius r and vertical tube radius v, written 2nd, 1st,
// 4th, 3rd; -1 when the bounding sphere (radius R + r) already rejects it.
int TorusRoots ( float R, float r, float v, const Ray& ray, float aRoots [ 4 ]) {

	float fNear;
	float fFar;
	if ( !CrossSphereAtOrigin ( ray, R + r, fNear, fFar )) return -1;
	float yNear = ray.origin.y + fNear * ray.dir.y;
	float yFar = ray.origin.y + fFar * ray.dir.y;
	// Between the sphere crossings the line's height runs from yNear to yFar. If both are above v
	// or both below -v, the chord stays clear of the tube's vertical extent.
	if (( yNear > v && yFar > v ) || ( yNear < -v && yFar < -v )) return -1;

	const Vector3D& o = ray.origin;
	const Vector3D& d = ray.dir;
	// k scales y so that the tube's ellipse can be treated as a circle of radius r: the surface is
	// ( sqrt ( x^2 + z^2 ) - R )^2 + k y^2 = r^2.
	double k = ( double )r * r / (( double )v * v );
	// Squaring away the root leaves ( t^2 + D t + E )^2 = h ( A + B t + ( 1 - d.y^2 ) t^2 ).
	// Dividing by C makes the leading coefficient 1, and 1 - d.y^2 stands for d.x^2 + d.z^2, so
	// the direction has to be a unit vector.
	double C = 1.0 - d.y * d.y + k * d.y * d.y;
	double B = 2.0 * ( o.x * d.x + o.z * d.z );
	double D = ( 2.0 * k * o.y * d.y + B ) / C;
	double A = o.x * o.x + o.z * o.z;
	double E = ( k * o.y * o.y + A + ( double )R * R - ( double )r * r ) / C;
	double h = 4.0 * R * R / ( C * C );

	double aFound [ 4 ];
	int iCount = QuarticRootsD ( E * E - A * h, 2.0 * E * D - B * h, D * D + 2.0 * E - ( 1.0 - d.y * d.y ) * h, 2.0 * D, 1.0, aFound );
	static const int kOrder [ 4 ] = { 1, 0, 3, 2 };
	// With fewer than four roots the remaining slots keep what the caller put there; two roots
	// fill slots 1 and 0.
	for ( int i = 0; i < iCount; ++i ) {
		aRoots [ kOrder [ i ]] = ( float )aFound [ i ];
	}
	return iCount;
}

//----------------------------------------------------------------//
// bForward: a center behind the origin misses before the inside test.
bool RaySphere ( const Sphere& sphere, const Ray& ray, bool bForward, float& outT ) {

	Vector3D toCenter;
	sphere.center.Sub ( ray.origin, toCenter );
	// Distance along the ray to the point nearest the center; this reading needs a unit direction.
	float tc = toCenter.Dot ( ray.dir );
	if ( bForward && tc < 0.0f ) return false;

	float fRadiusSquared = sphere.radius * sphere.radius;
	float fDistanceSquared = toCenter.LengthSquared ();
	// An origin inside or on the sphere is a hit at distance 0, whatever the ray's length.
	if ( fRadiusSquared >= fDistanceSquared ) {
		outT = 0.0f;
		return true;
	}
	if ( tc < 0.0f ) return false;
	// The squared distance of the center from the ray's line. A center 10 ahead and 3 aside has
	// 109 - 100 = 9; with radius 5 the half chord is sqrt ( 25 - 9 ) = 4 and the hit is at 10 - 4
	// = 6.
	float m = fDistanceSquared - tc * tc;
	if ( m > fRadiusSquared ) return false;
	outT = tc - std::sqrt ( fRadiusSquared - m );
	return outT < ray.length;
}

//----------------------------------------------------------------//
// The intervals of the triangle and the box on the axis are disjoint.
bool SeparatesBoxTriangle ( const Vector3D& axis, const Vector3D& half, const Vector3D corners [ 3 ]) {
	float d0 = axis.Dot ( corners [ 0 ]);
	float d1 = axis.Dot ( corners [ 1 ]);
	float d2 = axis.Dot ( corners [ 2 ]);
	// The box's reach to either side of its center, so the corners must be given relative to that
	// center. The axis need not be a unit vector, since both intervals scale with it; a zero axis
	// gives 0 on both sides and separates nothing.
	float fReach = half.x * Abs ( axis.x ) + half.y * Abs ( axis.y ) + half.z * Abs ( axis.z );
	return Min3 ( d0, d1, d2 ) > fReach || Max3 ( d0, d1, d2 ) < -fReach;
}

//----------------------------------------------------------------//
// The two triangles' intervals on the axis are disjoint.
bool SeparatesTriangles ( const Vector3D& axis, const Triangle& a, const Triangle& b ) {
	float aMin;
	float aMax;
	float bMin;
	float bMax;
	a.ProjectOnAxis ( axis, aMin, aMax );
	b.ProjectOnAxis ( axis, bMin, bMax );
	return aMin > bMax || bMin > aMax;
}

//----------------------------------------------------------------//
// The other triangle's interval on the normal misses the triangle's plane.
bool MissesPlane ( const Vector3D& normal, const Triangle& onPlane, const Triangle& other ) {
	float fMin;
	float fMax;
	other.ProjectOnAxis ( normal, fMin, fMax );
	float fPlane = normal.Dot ( onPlane.p0 );
	return fPlane < fMin || fPlane > fMax;
}

//----------------------------------------------------------------//
Vector4D PlaneLanes ( const Plane& plane ) {
	// With d in the fourth lane, a four-lane dot with a point whose w is 1 gives normal . p + d in
	// one step.
	return SimdSet ( plane.normal.x, plane.normal.y, plane.normal.z, plane.d );
}

//----------------------------------------------------------------//
// The signed distance of the box corner nearest the plane's inside: per
// axis the max where the normal is negative, the min elsewhere.
Vector4D NearestCornerDistance ( const Vector4D& plane, const Vector4D& lo, const Vector4D& hi ) {
	const Vector4D negative = SimdCmpLt ( plane, SimdSplat ( 0.0f ));
	// w is forced to 1 so that the plane's d counts in full, whatever the box corners carry there.
	// For a normal of ( 1, -1, 0 ) the corner takes the min x and the max y.
	const Vector4D corner = SimdInsertW ( SimdSelect ( lo, hi, negative ), SimdSplat ( 1.0f ));
	return SimdDot4 ( plane, corner );
}

//----------------------------------------------------------------//
// The smallest signed distance of the eight corners to the plane.
float SmallestCornerDistance ( const Vector4D& plane, const Vector3D corners [ 8 ]) {
	Vector4D smallest = SimdSplat ( kfFloatMax );
	for ( int i = 0; i < 8; ++i ) {
		smallest = SimdMin ( smallest, SimdDot4 ( plane, SimdSet ( corners [ i ].x, corners [ i ].y, corners [ i ].z, 1.0f )));
	}
	return smallest.x;
}

//----------------------------------------------------------------//
LineSegment2D SwapAxes ( const LineSegment2D& s ) {
	// Exchanging x and y mirrors the plane about its diagonal: a vertical segment becomes a
	// horizontal one and crossings are preserved.
	return {{ s.m_vOrigin.y, s.m_vOrigin.x }, { s.m_vDir.y, s.m_vDir.x }};
}

//----------------------------------------------------------------//
// The horizontal test without its check of hor.
bool CrossesHorizontal ( const LineSegment2D& hor, const LineSegment2D& other ) {

	Vector2D otherEnd;
	other.End ( otherEnd );
	Range horX;
	Range otherX;
	horX.Set ( hor.m_vOrigin.x, hor.m_vOrigin.x + hor.m_vDir.x );
	otherX.Set ( other.m_vOrigin.x, otherEnd.x );

	// A nearly level segment would make the slope below blow up, so it is treated as level: the
	// heights must agree within EPSILON and the x ranges must overlap.
	if ( Abs ( other.m_vDir.y ) <= 0.001f ) {
		return Abs ( other.m_vOrigin.y - hor.m_vOrigin.y ) <= EPSILON && horX.Overlap ( otherX, nullptr );
	}
	// The x at which the other segment's line reaches hor's height. From ( 0, 0 ) by ( 4, 2 ) at
	// height 1 this is 4 / 2 x 1 + 0 = 2. It belongs to the infinite line, so the ranges below
	// have to confirm it.
	float x = other.m_vDir.x / other.m_vDir.y * ( hor.m_vOrigin.y - other.m_vOrigin.y ) + other.m_vOrigin.x;
	Range otherY;
	otherY.Set ( other.m_vOrigin.y, otherEnd.y );
	return horX.Contains ( x ) && otherX.Contains ( x ) && otherY.Contains ( hor.m_vOrigin.y );
}

//----------------------------------------------------------------//
// The parameter along a triangle edge from p0 nearest the point: the
// projection -d / a held to [ 0, 1 ] (d the edge's dot with p0 - p, a its
// squared length).
float EdgeParameter ( float d, float a ) {
	// Comparing -d with a first keeps the division away from a zero length: for a = 0 one of the
	// two earlier branches is taken. d = -3 and a = 12 give 0.25.
	return d >= 0.0f ? 0.0f : ( -d >= a ? 1.0f : -d / a );
}

//----------------------------------------------------------------//
// The point triangle test beyond the corner where x < 0 and x + y > 1: the
// closest point lies on the far edge p1-p2 when the distance still falls
// toward it, else on the edge x = 0. Written for x = s (xd = d, yd = e,
// ya = c); with s and t exchanged it serves the corner t < 0.
void BeyondCorner ( float xd, float yd, float ya, float b, float fDenom, float& x, float& y ) {
	// At the corner x = 0, y = 1 the squared distance changes by 2 ( b + xd ) along x and 2 ( ya +
	// yd ) along y. If the first is smaller, stepping along x + y = 1 toward larger x brings the
	// point closer, so the far edge holds the minimum.
	if ( b + xd < ya + yd ) {
		float fNumer = ( ya + yd ) - ( b + xd );
		x = fNumer >= fDenom ? 1.0f : fNumer / fDenom;
		y = 1.0f - x;
	}
	else {
		x = 0.0f;
		// A slope that is not positive at y = 1 means the distance still falls there, so the
		// corner itself is closest.
		y = ya + yd <= 0.0f ? 1.0f : EdgeParameter ( yd, ya );
	}
}

//----------------------------------------------------------------//
// The roots of a x^2 + b x + c in order (a single one twice); false when
// there is none.
bool OrderedRoots ( float a, float b, float c, float& r0, float& r1 ) {
	int iCount = QuadraticRoots ( a, b, c, r0, r1 );
	if ( iCount == 0 ) return false;
	if ( iCount == 1 ) {
		r1 = r0;
	}
	if ( r0 > r1 ) {
		Swap ( r0, r1 );
	}
	return true;
}

} // namespace

//================================================================//
// Distances
//================================================================//

//----------------------------------------------------------------//
float DistanceSquaredPointLine ( const LineSegment& line, const Vector3D& p, float* outT ) {
	Vector3D d;
	Vector3D toPoint;
	line.Direction ( d );
	float t = SafeDivide ( d.Dot ( p.Sub ( line.start, toPoint )), d.LengthSquared ());
	WriteIf ( outT, t );
	return DistanceSquaredAlong ( line.start, d, t, p );
}

//----------------------------------------------------------------//
float DistancePointLine ( const LineSegment& line, const Vector3D& p, float* outT ) {
	return std::sqrt ( DistanceSquaredPointLine ( line, p, outT ));
}

//----------------------------------------------------------------//
float DistanceSquaredPointSegment ( const LineSegment& segment, const Vector3D& p, float* outT ) {
	Vector3D d;
	segment.Direction ( d );
	return DistanceSquaredClampedAlong ( segment.start, d, d.LengthSquared (), p, outT );
}

//----------------------------------------------------------------//
float DistancePointSegment ( const LineSegment& segment, const Vector3D& p, float* outT ) {
	return std::sqrt ( DistanceSquaredPointSegment ( segment, p, outT ));
}

//----------------------------------------------------------------//
float DistanceSquaredPointRay ( const Ray& ray, const Vector3D& p, float* outT ) {
	Vector3D d;
	ray.end.Sub ( ray.origin, d );
	// d runs from origin to end and is not normalized, so outT is a fraction of the ray, not a
	// distance along it.
	return DistanceSquaredClampedAlong ( ray.origin, d, ray.LengthSquared (), p, outT );
}

//----------------------------------------------------------------//
float DistancePointRay ( const Ray& ray, const Vector3D& p, float* outT ) {
	return std::sqrt ( DistanceSquaredPointRay ( ray, p, outT ));
}

//----------------------------------------------------------------//
float DistanceSquaredLineLine ( const LineSegment& a, const LineSegment& b, float* outTA, float* outTB ) {

	const LinePair pair ( a, b );
	float tA;
	float tB;
	float fResult;
	// Parallel lines have no single closest pair, so b's start is fixed and projected onto a. With
	// dA = ( 2, 0, 0 ) and offset ( 3, 4, 0 ): tA = -6 / 4 = -1.5 and the result is 25 - 9 = 16.
	if ( pair.det < EPSILON ) {
		tB = 0.0f;
		tA = SafeDivide ( -pair.ga, pair.aa );
		fResult = pair.offset.LengthSquared () + pair.ga * tA;
	}
	else {
		// Cramer's rule on aa tA + o tB = -ga and o tA + bb tB = -gb, where both slopes of the
		// form vanish.
		tB = ( pair.o * pair.ga - pair.aa * pair.gb ) / pair.det;
		tA = ( pair.o * pair.gb - pair.bb * pair.ga ) / pair.det;
		fResult = pair.Form ( tA, tB );
	}
	WriteIf ( outTA, tA );
	WriteIf ( outTB, tB );
	// Rounding may leave a tiny negative value, whose square root in DistanceLineLine would be a
	// NaN.
	return Abs ( fResult );
}

//----------------------------------------------------------------//
float DistanceLineLine ( const LineSegment& a, const LineSegment& b, float* outTA, float* outTB ) {
	return std::sqrt ( DistanceSquaredLineLine ( a, b, outTA, outTB ));
}

//----------------------------------------------------------------//
float DistanceSquaredLineSegment ( const LineSegment& line, const LineSegment& segment, float* outTA, float* outTB ) {

	const LinePair pair ( line, segment );
	float tA;
	float tB;
	float fResult;
	if ( pair.det < EPSILON ) {
		tA = SafeDivide ( -pair.ga, pair.aa );
		tB = 0.0f;
		fResult = pair.ga * tA + pair.offset.LengthSquared ();
	}
	else {
		tB = ( pair.o * pair.ga - pair.aa * pair.gb ) / pair.det;
		// tB is solved first because it alone has limits. Once it is held at an end, tA is found
		// again for that end; the tA of the free minimum would no longer be the nearest one.
		if ( tB < 0.0f ) {
			tB = 0.0f;
			tA = -SafeDivide ( pair.ga, pair.aa );
			fResult = pair.FromA ( pair.offset, tA );
		}
		else if ( tB > 1.0f ) {
			tB = 1.0f;
			// At tB = 1 the gap starts at offset - dB, and dot ( dA, offset - dB ) is ga + o.
			tA = -SafeDivide ( pair.ga + pair.o, pair.aa );
			Vector3D base;
			fResult = pair.FromA ( pair.offset.Sub ( pair.dB, base ), tA );
		}
		else {
			tA = ( pair.o * pair.gb - pair.bb * pair.ga ) / pair.det;
			fResult = pair.Form ( tA, tB );
		}
	}
	WriteIf ( outTA, tA );
	WriteIf ( outTB, tB );
	return Abs ( fResult );
}

//----------------------------------------------------------------//
float DistanceSquaredLinesThroughPoints ( const Vector3D& a0, const Vector3D& a1, const Vector3D& b0, const Vector3D& b1 ) {

	Vector3D dA;
	Vector3D dB;
	Vector3D offset;
	a1.Sub ( a0, dA );
	b1.Sub ( b0, dB );
	a0.Sub ( b0, offset );
	float m = dA.Dot ( dB );
	float fBB = dB.LengthSquared ();
	float fAA = dA.LengthSquared ();
	float fDet = fBB * fAA - m * m;
	float r = dB.Dot ( offset );
	float t = dA.Dot ( offset );

	float sA;
	float sB;
	if ( fDet < EPSILON ) {
		sA = 0.0f;
		// a0 is projected onto the other line. For parallel directions both quotients give the
		// same parameter; the test picks the one with the larger divisor.
		sB = m >= fBB ? t / m : r / fBB;
	}
	else {
		sA = ( m * r - fBB * t ) / fDet;
		sB = ( fAA * r - m * t ) / fDet;
	}
	Vector3D alongA;
	Vector3D alongB;
	Vector3D gap;
	offset.Add ( dA.Scale ( sA, alongA ), gap );
	return gap.Sub ( dB.Scale ( sB, alongB ), gap ).LengthSquared ();
}

//----------------------------------------------------------------//
// The region method: ( s, t ) is first the unconstrained minimum scaled by
// det, then moved to the edge or corner of the region it falls in.
float DistanceSquaredPointTriangle ( const Triangle& triangle, const Vector3D& p, float* outS, float* outT ) {

	Vector3D e0;
	Vector3D e1;
	Vector3D d;
	triangle.p1.Sub ( triangle.p0, e0 );
	triangle.p2.Sub ( triangle.p0, e1 );
	triangle.p0.Sub ( p, d );
	float a = e0.Dot ( e0 );
	float b = e0.Dot ( e1 );
	float c = e1.Dot ( e1 );
	float dd = e0.Dot ( d );
	float e = e1.Dot ( d );
	float fDet = Abs ( a * c - b * b );
	// s and t weigh e0 and e1, so the closest point is p0 + s e0 + t e1. Both stay multiplied by
	// fDet until the region is known, which lets the tests below work without a division.
	float s = b * e - c * dd;
	float t = b * dd - a * e;
	float fDenom = a - 2.0f * b + c;

	if ( s + t <= fDet ) {
		if ( s < 0.0f ) {
			// Past the corner p0 either edge may hold the closest point; dd < 0 means the distance
			// falls when moving from p0 along e0.
			if ( t < 0.0f && dd < 0.0f ) {
				t = 0.0f;
				s = EdgeParameter ( dd, a );
			}
			else {
				s = 0.0f;
				t = EdgeParameter ( e, c );
			}
		}
		else if ( t < 0.0f ) {
			t = 0.0f;
			s = EdgeParameter ( dd, a );
		}
		else {
			s /= fDet;
			t /= fDet;
		}
	}
	else if ( s < 0.0f ) {
		BeyondCorner ( dd, e, c, b, fDenom, s, t );
	}
	else if ( t < 0.0f ) {
		BeyondCorner ( e, dd, a, b, fDenom, t, s );
	}
	else {
		// Beyond the edge p1-p2. For corners ( 0, 0 ), ( 1, 0 ), ( 0, 1 ) and p = ( 1, 1 ), fNumer
		// is 1 and fDenom 2, so s = t = 0.5 and the squared distance is 0.5.
		float fNumer = ( c + e ) - b - dd;
		if ( fNumer <= 0.0f ) {
			s = 0.0f;
			t = 1.0f;
		}
		else {
			s = fNumer >= fDenom ? 1.0f : fNumer / fDenom;
			t = 1.0f - s;
		}
	}

	WriteIf ( outS, s );
	WriteIf ( outT, t );
	float fResult = s * ( a * s + b * t + 2.0f * dd ) + t * ( b * s + c * t + 2.0f * e ) + d.LengthSquared ();
	return Abs ( fResult );
}

//----------------------------------------------------------------//
float DistancePointTriangle ( const Triangle& triangle, const Vector3D& p, float* outS, float* outT ) {
	return std::sqrt ( DistanceSquaredPointTriangle ( triangle, p, outS, outT ));
}

//----------------------------------------------------------------//
float DistanceSquaredAABBAABB ( const AABB& a, const AABB& b ) {
	// Per axis the space between the boxes, 0 where their ranges overlap or touch; the three gaps
	// are the legs of the shortest connection.
	const float aGaps [ 3 ] = {
		b.max.x < a.min.x ? a.min.x - b.max.x : ( a.max.x < b.min.x ? b.min.x - a.max.x : 0.0f ),
		b.max.y < a.min.y ? a.min.y - b.max.y : ( a.max.y < b.min.y ? b.min.y - a.max.y : 0.0f ),
		b.max.z < a.min.z ? a.min.z - b.max.z : ( a.max.z < b.min.z ? b.min.z - a.max.z : 0.0f ),
	};
	return aGaps [ 0 ] * aGaps [ 0 ] + aGaps [ 1 ] * aGaps [ 1 ] + aGaps [ 2 ] * aGaps [ 2 ];
}

//----------------------------------------------------------------//
float DistanceAABBAABB ( const AABB& a, const AABB& b ) {
	return std::sqrt ( DistanceSquaredAABBAABB ( a, b ));
}

//----------------------------------------------------------------//
float DistanceSquaredAABBPoint ( const AABB& box, const Vector3D& p ) {
	const float aGaps [ 3 ] = {
		Max3 ( box.min.x - p.x, p.x - box.max.x, 0.0f ),
		Max3 ( box.min.y - p.y, p.y - box.max.y, 0.0f ),
		Max3 ( box.min.z - p.z, p.z - box.max.z, 0.0f ),
	};
	return aGaps [ 0 ] * aGaps [ 0 ] + aGaps [ 1 ] * aGaps [ 1 ] + aGaps [ 2 ] * aGaps [ 2 ];
}

//----------------------------------------------------------------//
float DistanceAABBPoint ( const AABB& box, const Vector3D& p ) {
	return std::sqrt ( DistanceSquaredAABBPoint ( box, p ));
}

//----------------------------------------------------------------//
float DistancePointSphere ( const Sphere& sphere, const Vector3D& p ) {
	float fGap = std::sqrt ( p.DistanceSquared ( sphere.center )) - sphere.radius;
	return fGap > 0.0f ? fGap : 0.0f;
}

//----------------------------------------------------------------//
float DistanceSquaredPointSegment2D ( const LineSegment2D& segment, const Vector2D& p, float* outT ) {

	Vector2D toPoint;
	Vector2D gap;
	Vector2D end;
	float c = segment.m_vDir.Dot ( p.Sub ( segment.m_vOrigin, toPoint ));
	float fLengthSquared = segment.m_vDir.LengthSquared ();
	if ( c < EPSILON ) {
		WriteIf ( outT, 0.0f );
		return toPoint.LengthSquared ();
	}
	if ( c > fLengthSquared - EPSILON ) {
		WriteIf ( outT, 1.0f );
		return p.Sub ( segment.End ( end ), gap ).LengthSquared ();
	}
	float t = c / fLengthSquared;
	WriteIf ( outT, t );
	Vector2D q;
	return p.Sub ( segment.PointAt ( t, q ), gap ).LengthSquared ();
}

//----------------------------------------------------------------//
float DistancePointRay2D ( const Ray2D& ray, const Vector2D& p, float* outT ) {

	Vector2D toPoint;
	p.Sub ( ray.origin, toPoint );
	// ray.dir has to be a unit vector: the dot product is then a distance, which the length turns
	// into a fraction of the ray, and the cross product at the end is the height of p over the
	// ray.
	float t = SafeDivide ( ray.dir.Dot ( toPoint ), ray.length );
	if ( t < EPSILON ) {
		WriteIf ( outT, 0.0f );
		return toPoint.Length ();
	}
	if ( t > 0.99999f ) {
		WriteIf ( outT, 1.0f );
		Vector2D end;
		Vector2D gap;
		return p.Sub ( ray.End ( end ), gap ).Length ();
	}
	WriteIf ( outT, t );
	return Abs ( toPoint.Cross ( ray.dir ));
}

//----------------------------------------------------------------//
float DistancePointLine2D ( const LineSegment2D& line, const Vector2D& p, float* outT ) {
	// A copy, because Normalize works in place and hands back the former length. For a direction
	// of ( 4, 0 ) and an offset of ( 2, 3 ) outT is 2 / 4 = 0.5 and the distance 3.
	Vector2D u = line.m_vDir;
	float fLength = u.Normalize ();
	Vector2D toPoint;
	p.Sub ( line.m_vOrigin, toPoint );
	WriteIf ( outT, SafeDivide ( toPoint.Dot ( u ), fLength ));
	return Abs ( toPoint.Cross ( u ));
}

//----------------------------------------------------------------//
float DistanceSquaredSegmentSegment2D ( const LineSegment2D& a, const LineSegment2D& b ) {

	float tA;
	float tB;
	// tA is the crossing's place on a and tB its place on b; the second call has its arguments
	// exchanged for that.
	if ( IntersectLines2D ( a, b, tA ) && IntersectLines2D ( b, a, tB )) {
		if ( InUnitInterval ( tA ) && InUnitInterval ( tB )) return 0.0f;

		float fBest = kfINFINITY;
		Vector2D end;
		// The crossing lies past one end of a segment, so that end is a candidate for the nearest
		// point. Up to two ends qualify, one per segment, and the nearer one wins.
		if ( tA < 0.0f ) fBest = std::min ( fBest, DistanceSquaredToSegment2D ( b, a.m_vOrigin ));
		if ( tA > 1.0f ) fBest = std::min ( fBest, DistanceSquaredToSegment2D ( b, a.End ( end )));
		if ( tB < 0.0f ) fBest = std::min ( fBest, DistanceSquaredToSegment2D ( a, b.m_vOrigin ));
		if ( tB > 1.0f ) fBest = std::min ( fBest, DistanceSquaredToSegment2D ( a, b.End ( end )));
		return fBest;
	}

	// Parallel: the end of a nearer b, projected onto b.
	Vector2D toStart;
	Vector2D toEnd;
	Vector2D bEnd;
	float fLengthSquared = a.m_vDir.LengthSquared ();
	float c = SafeDivide ( a.m_vDir.Dot ( b.m_vOrigin.Sub ( a.m_vOrigin, toStart )), fLengthSquared );
	float c2 = SafeDivide ( a.m_vDir.Dot ( b.End ( bEnd ).Sub ( a.m_vOrigin, toEnd )), fLengthSquared );
	// c and c2 place b's two ends on a. If b reaches back to a's start or beyond, that start is
	// used, and likewise for the end. For a from ( 0, 0 ) to ( 4, 0 ) and b from ( 6, 3 ) to ( 8,
	// 3 ), c is 1.5, so ( 4, 0 ) is measured and gives 4 + 9 = 13.
	if ( c <= 0.0f || c2 <= 0.0f ) {
		c = 0.0f;
	}
	else if ( c >= 1.0f || c2 >= 1.0f ) {
		c = 1.0f;
	}
	Vector2D q;
	return DistanceSquaredToSegment2D ( b, a.PointAt ( c, q ));
}

//----------------------------------------------------------------//
float DistanceSegmentSegment2D ( const LineSegment2D& a, const LineSegment2D& b ) {
	return std::sqrt ( DistanceSquaredSegmentSegment2D ( a, b ));
}

//----------------------------------------------------------------//
float DistancePointTriangle2D ( const Triangle2D& triangle, const Vector2D& p, Vector2D* outClosest ) {

	if ( triangle.Contains ( p )) {
		if ( outClosest ) {
			*outClosest = p;
		}
		return 0.0f;
	}

	const Vector2D* corners [ 3 ] = { &triangle.p0, &triangle.p1, &triangle.p2 };
	float fBest = kfFloatMax;
	for ( int i = 0; i < 3; ++i ) {
		Ray2D edge;
		edge.FromPoints ( *corners [ i ], *corners [( i + 1 ) % 3 ]);
		float t;
		float fDistance = DistancePointRay2D ( edge, p, &t );
		if ( fDistance < fBest ) {
			fBest = fDistance;
			if ( outClosest ) {
				Vector2D along;
				// t is a fraction of the edge, hence the multiplication by its length before
				// moving along the unit direction.
				edge.origin.Add ( edge.dir.Scale ( t * edge.length, along ), *outClosest );
			}
		}
	}
	return fBest;
}

//================================================================//
// Rays, lines and planes
//================================================================//

//----------------------------------------------------------------//
void IntersectRayPlane ( const Plane& plane, const LineSegment& s, float& outT, bool& outBehind ) {
	float m = plane.Distance ( s.start );
	Vector3D d;
	// A start on the plane answers 0 without dividing, even for a segment parallel to it.
	// Otherwise the height over the plane is divided by the descent per unit of t: 4 above and
	// falling by 8 gives 0.5.
	outT = m == 0.0f ? 0.0f : -m / plane.normal.Dot ( s.Direction ( d ));
	outBehind = m < 0.0f;
}

//----------------------------------------------------------------//
bool RayCrossesPlane ( const Plane& plane, const Ray& ray ) {
	if ( ray.dir.Dot ( plane.normal ) > EPSILON ) return false;
	float fStart = plane.Distance ( ray.origin );
	float fEnd = plane.Distance ( ray.end );
	if ( fStart > EPSILON && fEnd > EPSILON ) return false;
	if ( fStart < -EPSILON && fEnd < -EPSILON ) return false;
	return true;
}

//----------------------------------------------------------------//
// Moeller and Trumbore: det = dot ( dir, e1 x e2 ) decides the side.
u32 IntersectRayTriangle ( const Triangle& triangle, const Vector3D& vOrigin, const Vector3D& vDir, float fMaxDist, float& outT, Vector2D* outUV ) {

	Vector3D e1;
	Vector3D e2;
	Vector3D p;
	triangle.p1.Sub ( triangle.p0, e1 );
	triangle.p2.Sub ( triangle.p0, e2 );
	vDir.Cross ( e1, p );
	float fDet = p.Dot ( e2 );
	// A ray parallel to the triangle has no usable determinant. The negated comparison also turns
	// a NaN away, as do the ones on v and t.
	if ( !( Abs ( fDet ) >= EPSILON )) return kCONTACT_None;

	Vector3D fromCorner;
	vOrigin.Sub ( triangle.p0, fromCorner );
	// v weighs p2 and u weighs p1: the hit is p0 + u e1 + v e2.
	float v = p.Dot ( fromCorner ) / fDet;
	if ( !( v >= 0.0f && v <= 1.0f )) return kCONTACT_None;

	Vector3D q;
	fromCorner.Cross ( e2, q );
	float u = vDir.Dot ( q ) / fDet;
	if ( u < 0.0f || u + v > 1.0f ) return kCONTACT_None;

	float t = e1.Dot ( q ) / fDet;
	if ( !( t >= 0.0f && t <= fMaxDist )) return kCONTACT_None;

	if ( outUV ) {
		outUV->Set ( u, v );
	}
	outT = t;
	// A ray that travels with e1 x e2 has a positive determinant and reports the face; one against
	// it reports the back.
	return fDet < 0.0f ? kCONTACT_FaceBack : kCONTACT_Face;
}

//----------------------------------------------------------------//
// The bounds are tested on the undivided values, det being positive.
u32 IntersectRayTriangleOneSided ( const Triangle& triangle, const Vector3D& vOrigin, const Vector3D& vDir, float fMaxDist, float& outT, Vector2D* outUV ) {

	Vector3D e1;
	Vector3D e2;
	Vector3D p;
	triangle.p1.Sub ( triangle.p0, e1 );
	triangle.p2.Sub ( triangle.p0, e2 );
	vDir.Cross ( e1, p );
	float fDet = p.Dot ( e2 );
	if ( !( fDet >= EPSILON )) return kCONTACT_None;

	Vector3D fromCorner;
	vOrigin.Sub ( triangle.p0, fromCorner );
	// v, u and t still carry the factor fDet, so v and u are compared with fDet in place of 1 and
	// the division waits for a ray that passed these tests.
	float vDet = p.Dot ( fromCorner );
	if ( vDet < 0.0f || vDet > fDet ) return kCONTACT_None;

	Vector3D q;
	fromCorner.Cross ( e2, q );
	float uDet = vDir.Dot ( q );
	if ( uDet < 0.0f || uDet + vDet > fDet ) return kCONTACT_None;

	float tDet = e1.Dot ( q );
	if ( tDet < 0.0f ) return kCONTACT_None;
	float t = tDet / fDet;
	if ( t > fMaxDist ) return kCONTACT_None;

	if ( outUV ) {
		outUV->Set ( uDet / fDet, vDet / fDet );
	}
	outT = t;
	return kCONTACT_Face;
}

//----------------------------------------------------------------//
bool IntersectRayTriangle ( const Triangle& triangle, const Ray& ray, float& outT, Vector2D* outUV ) {
	return IntersectRayTriangle ( triangle, ray.origin, ray.dir, ray.length, outT, outUV ) != kCONTACT_None;
}

//----------------------------------------------------------------//
bool IntersectRayTriangleOneSided ( const Triangle& triangle, const Ray& ray, float& outT, Vector2D* outUV ) {
	return IntersectRayTriangleOneSided ( triangle, ray.origin, ray.dir, ray.length, outT, outUV ) != kCONTACT_None;
}

//----------------------------------------------------------------//
bool IntersectRayAABB ( const Vector3D& vMin, const Vector3D& vMax, const Vector3D& vOrigin, const Vector3D& vDir, float fMaxT, float& outEnter, float& outExit ) {

	const float aMin [ 3 ] = { vMin.x, vMin.y, vMin.z };
	const float aMax [ 3 ] = { vMax.x, vMax.y, vMax.z };
	const float aOrigin [ 3 ] = { vOrigin.x, vOrigin.y, vOrigin.z };
	const float aDir [ 3 ] = { vDir.x, vDir.y, vDir.z };

	float tNear = -kfFloatMax;
	float tFar = kfFloatMax;
	for ( int i = 0; i < 3; ++i ) {
		// A zero component gives an infinite reciprocal. If the origin is between the two planes,
		// the slab then spans minus to plus infinity and limits nothing; outside them both values
		// have the same sign and the test below rejects the ray.
		float fInverse = 1.0f / aDir [ i ];
		float t1 = fInverse * ( aMin [ i ] - aOrigin [ i ] + kfSmallestNormal );
		float t2 = ( aMax [ i ] - aOrigin [ i ] + kfSmallestNormal ) * fInverse;
		if ( t1 > t2 ) {
			Swap ( t1, t2 );
		}
		tNear = std::max ( tNear, t1 );
		tFar = std::min ( tFar, t2 );
		// The ray misses once the slabs' common stretch is empty, starts after fMaxT or ends
		// behind the origin. For a slab from 2 to 4, a ray from 0 along +x enters at 2 and leaves
		// at 4, or at 3 when fMaxT is 3.
		if ( tFar < tNear || fMaxT < tNear || tFar < 0.0f ) return false;
	}
	outEnter = std::max ( tNear, 0.0f );
	outExit = tFar > fMaxT ? fMaxT : tFar;
	return true;
}

//----------------------------------------------------------------//
bool IntersectRayAABB ( const AABB& box, const Ray& ray, float& outEnter, float& outExit ) {
	return IntersectRayAABB ( Corner3 ( box.min ), Corner3 ( box.max ), ray.origin, ray.dir, ray.length, outEnter, outExit );
}

//----------------------------------------------------------------//
bool IntersectRayAABB ( const AABB& box, const LineSegment& segment, float& outEnter, float& outExit ) {
	Vector3D d;
	// The direction is the whole segment and the limit 1, so enter and exit are fractions of it.
	return IntersectRayAABB ( Corner3 ( box.min ), Corner3 ( box.max ), segment.start, segment.Direction ( d ), 1.0f, outEnter, outExit );
}

//----------------------------------------------------------------//
bool IntersectRaySphere ( const Sphere& sphere, const Ray& ray, float& outT ) {
	return RaySphere ( sphere, ray, false, outT );
}

//----------------------------------------------------------------//
bool IntersectRaySphere ( const Sphere& sphere, const Ray& ray ) {
	float t;
	return RaySphere ( sphere, ray, false, t );
}

//----------------------------------------------------------------//
bool IntersectRaySphereForward ( const Sphere& sphere, const Ray& ray, float& outT ) {
	return RaySphere ( sphere, ray, true, outT );
}

//----------------------------------------------------------------//
// In the segment parameter of origin-end, then scaled to a distance.
bool IntersectRayCylinder ( const LineSegment& axis, float fRadius, const Ray& ray, float& outT ) {

	Vector3D d;
	Vector3D m;
	Vector3D n;
	axis.Direction ( d );
	ray.origin.Sub ( axis.start, m );
	ray.end.Sub ( ray.origin, n );
	// md and md + nd are the positions of the ray's two ends along the axis, multiplied by the
	// axis length: 0 is the start cap and dd the end cap. If both ends are past the same cap,
	// nothing can be hit.
	float md = m.Dot ( d );
	float nd = n.Dot ( d );
	float dd = d.Dot ( d );
	if ( md < 0.0f && md + nd < 0.0f ) return false;
	if ( md > dd && md + nd > dd ) return false;

	float nn = n.Dot ( n );
	float mn = m.Dot ( n );
	// a and c are coefficients of the quadratic multiplied by dd, which avoids normalizing the
	// axis. a falls to 0 for a ray parallel to it, and c > 0 means the origin is outside the
	// infinite cylinder.
	float a = dd * nn - nd * nd;
	float k = m.Dot ( m ) - fRadius * fRadius;
	float c = dd * k - md * md;

	float t;
	if ( Abs ( a ) < EPSILON ) {
		if ( c > 0.0f ) return false;
		// Running parallel within the radius, the ray either comes in through a cap or starts
		// between the caps and hits at 0.
		t = md < 0.0f ? -mn / nn : ( md > dd ? ( nd - mn ) / nn : 0.0f );
	}
	else {
		float b = dd * mn - nd * md;
		float fDisc = b * b - a * c;
		if ( fDisc < 0.0f ) return false;
		t = ( -b - std::sqrt ( fDisc )) / a;
		// The infinite cylinder is entered before the start cap's plane, so the finite one can be
		// reached through that cap at the earliest; a ray that does not advance along the axis
		// cannot get there.
		if ( md + t * nd < 0.0f ) {
			if ( nd <= 0.0f ) return false;
			t = -md / nd;
			if ( !( k + 2.0f * t * ( mn + t * nn ) <= 0.0f )) return false;
		}
		else if ( md + t * nd > dd ) {
			if ( nd >= 0.0f ) return false;
			t = ( dd - md ) / nd;
			// Squared distance of the point at t from the axis end, minus the squared radius; it
			// must not be positive for the point to be on the end cap's disc.
			if ( !( k + dd - 2.0f * md + t * ( 2.0f * ( mn - nd ) + t * nn ) <= 0.0f )) return false;
		}
	}
	outT = t * ray.length;
	return true;
}

//----------------------------------------------------------------//
// Every hit is a distance along the ray.
bool IntersectCapsuleRay ( const LineSegment& axis, float fRadius, const Ray& ray, float& outT ) {

	// A capsule is the cylinder plus a sphere at both ends, and the nearest of their hits wins.
	// The start value is also what outT holds after a miss.
	float fBest = 1000000.0f;
	bool bHit = false;
	float t;
	if ( IntersectRayCylinder ( axis, fRadius, ray, t )) {
		fBest = t;
		bHit = true;
	}
	Ray rebuilt;
	rebuilt.FromPoints ( ray.origin, ray.end );
	for ( const Vector3D* pCenter : { &axis.start, &axis.end }) {
		Sphere cap;
		if ( IntersectRaySphere ( cap.Set ( *pCenter, fRadius ), rebuilt, t ) && t < fBest ) {
			fBest = t;
			bHit = true;
		}
	}
	outT = fBest;
	return bHit;
}

//----------------------------------------------------------------//
bool IntersectRayTorus ( float fRingRadius, float fTubeRadius, const Ray& ray, float& outT ) {

	// Slots that TorusRoots leaves unfilled must not win the minimum below, so they begin at the
	// largest float.
	float aRoots [ 4 ] = { kfFloatMax, kfFloatMax, kfFloatMax, kfFloatMax };
	if ( TorusRoots ( fRingRadius, fTubeRadius, fTubeRadius, ray, aRoots ) <= 0 ) return false;
	outT = std::min ( std::min ( aRoots [ 0 ], aRoots [ 1 ]), std::min ( aRoots [ 2 ], aRoots [ 3 ]));
	return true;
}

//----------------------------------------------------------------//
bool IntersectRayHull ( const Frustum& hull, const Ray& ray, float& outT ) {

	// Two triangles for each of the six faces, by corner index. Their winding is mixed, which does
	// not matter because the two-sided ray test is used.
	static const u8 kTriangles [ 12 ][ 3 ] = {
		{ 4, 5, 6 }, { 5, 6, 7 }, { 0, 1, 2 }, { 1, 2, 3 }, { 0, 1, 4 }, { 1, 4, 5 },
		{ 2, 3, 6 }, { 3, 6, 7 }, { 2, 0, 6 }, { 0, 6, 4 }, { 3, 7, 1 }, { 7, 1, 5 },
	};

	bool bHit = false;
	// Stays at the largest float on a miss. From inside the hull the nearest face is where the ray
	// leaves.
	outT = kfFloatMax;
	for ( const auto& corners : kTriangles ) {
		Triangle face;
		face.Set ( hull.corners [ corners [ 0 ]], hull.corners [ corners [ 1 ]], hull.corners [ corners [ 2 ]]);
		float t;
		if ( IntersectRayTriangle ( face, ray.origin, ray.dir, ray.length, t ) != kCONTACT_None ) {
			bHit = true;
			outT = std::min ( outT, t );
		}
	}
	return bHit;
}

//----------------------------------------------------------------//
bool IntersectSegmentAABB ( const AABB& box, const LineSegment& segment ) {

	Vector3D e;
	Vector3D c;
	Vector3D h;
	Vector3D mid;
	Vector3D m;
	box.HalfExtents ( e );
	box.Center ( c );
	// Direction writes into h and returns it, so the halving applies to h itself: the segment is
	// handled as a midpoint plus and minus h.
	segment.Direction ( h ) *= 0.5f;
	segment.start.Add ( h, mid ).Sub ( c, m );

	// Separating axes: on the three box axes the midpoint may be at most the box's half size plus
	// the segment's reach away.
	if ( Abs ( m.x ) > e.x + Abs ( h.x )) return false;
	if ( Abs ( m.y ) > e.y + Abs ( h.y )) return false;
	if ( Abs ( m.z ) > e.z + Abs ( h.z )) return false;
	// The other three axes are the cross products of h with the box axes. The segment has no
	// extent along them, so its offset from the center is compared with the box's reach alone.
	if ( Abs ( m.y * h.z - m.z * h.y ) > e.y * Abs ( h.z ) + e.z * Abs ( h.y )) return false;
	if ( Abs ( m.x * h.z - m.z * h.x ) > e.x * Abs ( h.z ) + e.z * Abs ( h.x )) return false;
	if ( Abs ( m.x * h.y - m.y * h.x ) > e.x * Abs ( h.y ) + e.y * Abs ( h.x )) return false;
	return true;
}

//----------------------------------------------------------------//
bool IntersectSegmentInflatedAABB ( const LineSegment& segment, float r, const AABB& box ) {
	AABB grown;
	// The box grows instead of the segment. Its corners stay square, so near them the test accepts
	// somewhat more than a sphere of radius r would touch.
	return IntersectSegmentAABB ( box.Inflate ( grown, r ), segment );
}

//----------------------------------------------------------------//
bool IntersectSegmentInflatedAABBSlab ( const LineSegment& segment, float r, const AABB& box, float& outEnter ) {
	AABB grown;
	float fExit;
	return IntersectRayAABB ( box.Inflate ( grown, r ), segment, outEnter, fExit );
}

//----------------------------------------------------------------//
bool IntersectLines2D ( const LineSegment2D& a, const LineSegment2D& b, float& outT ) {
	float fCross = a.m_vDir.Cross ( b.m_vDir );
	if ( !( Abs ( fCross ) > EPSILON )) return false;
	Vector2D offset;
	// Crossing both sides of a.origin + t a.dir = b.origin + s b.dir with b.dir removes s. For a =
	// ( 0, 0 ) by ( 2, 0 ) and b = ( 1, -1 ) by ( 0, 1 ), t is 1 / 2.
	outT = b.m_vOrigin.Sub ( a.m_vOrigin, offset ).Cross ( b.m_vDir ) / fCross;
	return true;
}

//----------------------------------------------------------------//
bool IntersectLineRay2D ( const Vector2D& a0, const Vector2D& a1, const LineSegment2D& b, float& outT ) {
	Vector2D dA;
	a1.Sub ( a0, dA );
	float fCross = dA.Cross ( b.m_vDir );
	if ( !( Abs ( fCross ) > EPSILON )) return false;
	Vector2D offset;
	// Crossing with dA instead of b's direction removes the other unknown, so outT runs along b
	// here, not along the line through a0 and a1.
	outT = b.m_vOrigin.Sub ( a0, offset ).Cross ( dA ) / fCross;
	return true;
}

//================================================================//
// Overlaps and contacts
//================================================================//

//----------------------------------------------------------------//
bool IntersectAABBAABB ( const AABB& a, const AABB& b ) {
	// Inclusive comparisons, so boxes that share just a face, an edge or a corner intersect.
	return
		b.min.x <= a.max.x && b.max.x >= a.min.x &&
		b.min.y <= a.max.y && b.max.y >= a.min.y &&
		b.min.z <= a.max.z && b.max.z >= a.min.z;
}

//----------------------------------------------------------------//
bool IntersectAABBAABBRegion ( const AABB& a, const AABB& b, AABB& out ) {
	if ( !IntersectAABBAABB ( a, b )) return false;
	out.Set (
		{ std::max ( a.min.x, b.min.x ), std::max ( a.min.y, b.min.y ), std::max ( a.min.z, b.min.z )},
		{ std::min ( a.max.x, b.max.x ), std::min ( a.max.y, b.max.y ), std::min ( a.max.z, b.max.z )}
	);
	return true;
}

//----------------------------------------------------------------//
bool IntersectCubeAABB ( const Vector4D& cube, const AABB& box ) {
	AABB cubeBox;
	// x, y, z are the cube's lowest corner and w its edge length.
	cubeBox.Set ({ cube.x, cube.y, cube.z }, { cube.x + cube.w, cube.y + cube.w, cube.z + cube.w });
	return IntersectAABBAABB ( cubeBox, box );
}

//----------------------------------------------------------------//
// Arvo: the squared gaps of the center outside the box, summed axis by
// axis.
bool IntersectSphereAABB ( const AABB& box, const Sphere& sphere ) {

	const float aCenter [ 3 ] = { sphere.center.x, sphere.center.y, sphere.center.z };
	const float aMin [ 3 ] = { box.min.x, box.min.y, box.min.z };
	const float aMax [ 3 ] = { box.max.x, box.max.y, box.max.z };
	float fRadiusSquared = sphere.radius * sphere.radius;
	float fSum = 0.0f;
	for ( int i = 0; i < 3; ++i ) {
		float fGap = aCenter [ i ] < aMin [ i ] ? aCenter [ i ] - aMin [ i ] : ( aCenter [ i ] > aMax [ i ] ? aCenter [ i ] - aMax [ i ] : 0.0f );
		fSum += fGap * fGap;
		// The sum can only grow, so passing the squared radius early settles it.
		if ( fSum > fRadiusSquared ) return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool IntersectCylinderAABB ( const Cylinder& cylinder, const AABB& box ) {

	const Vector3D& c = cylinder.center;
	// The cylinder stands along y, so height is settled by itself and the rest is a circle against
	// a rectangle in x and z.
	if ( box.max.y < c.y - cylinder.halfHeight || box.min.y > c.y + cylinder.halfHeight ) return false;

	Vector3D half;
	Vector3D center;
	box.HalfExtents ( half );
	box.Center ( center );
	float dx = Abs ( c.x - center.x );
	float dz = Abs ( c.z - center.z );
	if ( cylinder.radius + half.x < dx || cylinder.radius + half.z < dz ) return false;
	// On one of the two axes the center lies within the box and the other passed the reach test,
	// so the circle touches a side. What remains is the corner case: radius 5 with gaps 3 and 4
	// gives 25 >= 25, a touch.
	if ( dx - half.x < 0.0f || dz - half.z < 0.0f ) return true;

	float gx = dx - half.x;
	float gz = dz - half.z;
	return cylinder.radius * cylinder.radius >= gx * gx + gz * gz;
}

//----------------------------------------------------------------//
bool IntersectCylinderCylinder ( const Cylinder& a, const Cylinder& b ) {
	float fReach = a.radius + b.radius;
	if ( a.center.DistanceSquared ( b.center ) > fReach * fReach ) return false;
	return a.center.y - a.halfHeight <= b.center.y + b.halfHeight && b.center.y - b.halfHeight <= a.center.y + a.halfHeight;
}

//----------------------------------------------------------------//
bool IntersectSphereTriangle ( const Sphere& sphere, const Vector3D& p0, const Vector3D& p1, const Vector3D& p2 ) {

	const Vector3D& c = sphere.center;
	if ( c.DistanceSquared ( p0 ) < sphere.radius * sphere.radius ) return true;
	if ( sphere.Contains ( p1 ) || sphere.Contains ( p2 )) return true;

	Plane plane;
	plane.FromPoints ( p0, p1, p2 );
	// A triangle without a usable normal has no face to test; its corners were tried above.
	if ( !( plane.normal.LengthSquared () >= EPSILON )) return false;
	if ( Abs ( plane.Distance ( c )) > sphere.radius ) return false;

	const Vector3D* corners [ 3 ] = { &p0, &p1, &p2 };
	for ( int i = 0; i < 3; ++i ) {
		LineSegment edge;
		if ( DistancePointSegment ( edge.Set ( *corners [ i ], *corners [( i + 1 ) % 3 ]), c ) <= sphere.radius ) return true;
	}
	for ( int i = 0; i < 3; ++i ) {
		Plane side;
		Vector3D lifted;
		// A plane through the edge and parallel to the normal. A center in front of one of the
		// three projects outside the triangle, where the edges have already been ruled out.
		side.FromPoints ( *corners [ i ], *corners [( i + 1 ) % 3 ], corners [ i ]->Add ( plane.normal, lifted ));
		if ( side.Distance ( c ) > 0.0f ) return false;
	}
	return true;
}

//----------------------------------------------------------------//
u32 SphereTriangleContact ( const Sphere& sphere, const Triangle& triangle, float* outDistSq, float* outS, float* outT ) {

	float s;
	float t;
	float fDistSq = DistanceSquaredPointTriangle ( triangle, sphere.center, &s, &t );
	if ( fDistSq > sphere.radius * sphere.radius ) return kCONTACT_None;

	WriteIf ( outDistSq, fDistSq );
	WriteIf ( outS, s );
	WriteIf ( outT, t );

	// s weighs p1 and t weighs p2, and the distance call sets them to exactly 0 on the two edges
	// at p0, which is why plain comparisons work. s = 0 is the edge from p2 to p0, number 2, with
	// p0 and p2 at its ends.
	if ( s == 0.0f ) {
		if ( t == 0.0f ) return kCONTACT_Vertex;
		return t >= 1.0f ? kCONTACT_Vertex + 2 : kCONTACT_Edge + 2;
	}
	if ( s >= 1.0f ) return kCONTACT_Vertex + 1;
	if ( t == 0.0f ) return kCONTACT_Edge;
	// Within EPSILON of s + t = 1 the point lies on edge 1, not the face.
	return s + t + EPSILON < 1.0f ? kCONTACT_Face : kCONTACT_Edge + 1;
}

//----------------------------------------------------------------//
bool IntersectAABBTriangle ( const AABB& box, const Triangle& triangle ) {

	const Vector3D* corners [ 3 ] = { &triangle.p0, &triangle.p1, &triangle.p2 };
	for ( const Vector3D* p : corners ) {
		if ( box.Contains ( *p )) return true;
	}

	const float aMin [ 3 ] = { box.min.x, box.min.y, box.min.z };
	const float aMax [ 3 ] = { box.max.x, box.max.y, box.max.z };
	// If the three corners are beyond the same side of the box, that side separates them.
	for ( int axis = 0; axis < 3; ++axis ) {
		bool bAllBelow = true;
		bool bAllAbove = true;
		for ( const Vector3D* p : corners ) {
			const float aP [ 3 ] = { p->x, p->y, p->z };
			bAllBelow = bAllBelow && aP [ axis ] < aMin [ axis ];
			bAllAbove = bAllAbove && aP [ axis ] > aMax [ axis ];
		}
		if ( bAllBelow || bAllAbove ) return false;
	}

	for ( int i = 0; i < 3; ++i ) {
		LineSegment edge;
		if ( IntersectSegmentAABB ( box, edge.Set ( *corners [ i ], *corners [( i + 1 ) % 3 ]))) return true;
	}

	// The last case is a box that pokes through the middle of the triangle without touching its
	// edges. The triangle then cuts right across the box, and one of the four corner-to-corner
	// diagonals has to pass through it.
	const Vector3D lo = Corner3 ( box.min );
	const Vector3D hi = Corner3 ( box.max );
	const Vector3D diagonals [ 4 ][ 2 ] = {
		{ lo, hi },
		{{ hi.x, lo.y, lo.z }, { lo.x, hi.y, hi.z }},
		{{ lo.x, hi.y, lo.z }, { hi.x, lo.y, hi.z }},
		{{ hi.x, hi.y, lo.z }, { lo.x, lo.y, hi.z }},
	};
	for ( const auto& diagonal : diagonals ) {
		Ray ray;
		ray.FromPoints ( diagonal [ 0 ], diagonal [ 1 ]);
		float t;
		if ( IntersectRayTriangle ( triangle, ray, t )) return true;
	}
	return false;
}

//----------------------------------------------------------------//
bool IntersectAABBTriangleSAT ( const AABB& box, const Vector3D& p0, const Vector3D& p1, const Vector3D& p2 ) {

	KGE_ASSERT(false);

	Vector3D center;
	Vector3D half;
	box.Center ( center );
	box.HalfExtents ( half );
	Vector3D corners [ 3 ];
	// Relative to the box center the box's interval on an axis is symmetric, as
	// SeparatesBoxTriangle expects.
	p0.Sub ( center, corners [ 0 ]);
	p1.Sub ( center, corners [ 1 ]);
	p2.Sub ( center, corners [ 2 ]);

	Vector3D edges [ 3 ];
	corners [ 1 ].Sub ( corners [ 0 ], edges [ 0 ]);
	corners [ 2 ].Sub ( corners [ 1 ], edges [ 1 ]);
	corners [ 0 ].Sub ( corners [ 2 ], edges [ 2 ]);

	const Vector3D boxAxes [ 3 ] = {{ 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { 0.0f, 0.0f, 1.0f }};
	for ( const Vector3D& boxAxis : boxAxes ) {
		for ( const Vector3D& edge : edges ) {
			Vector3D axis;
			if ( SeparatesBoxTriangle ( boxAxis.Cross ( edge, axis ), half, corners )) return false;
		}
	}
	for ( const Vector3D& boxAxis : boxAxes ) {
		if ( SeparatesBoxTriangle ( boxAxis, half, corners )) return false;
	}
	Vector3D normal;
	// Last of the thirteen axes: nine cross products, three box axes and the triangle's normal.
	return !SeparatesBoxTriangle ( edges [ 0 ].Cross ( edges [ 1 ], normal ), half, corners );
}

//----------------------------------------------------------------//
bool IntersectTriangleTriangle ( const Triangle& a, const Triangle& b ) {

	Vector3D edgesA [ 3 ];
	Vector3D edgesB [ 3 ];
	a.p1.Sub ( a.p0, edgesA [ 0 ]);
	a.p2.Sub ( a.p1, edgesA [ 1 ]);
	a.p0.Sub ( a.p2, edgesA [ 2 ]);
	b.p1.Sub ( b.p0, edgesB [ 0 ]);
	b.p2.Sub ( b.p1, edgesB [ 1 ]);
	b.p0.Sub ( b.p2, edgesB [ 2 ]);
	Vector3D nA;
	Vector3D nB;
	edgesA [ 0 ].Cross ( edgesA [ 1 ], nA );
	edgesB [ 0 ].Cross ( edgesB [ 1 ], nB );

	if ( MissesPlane ( nA, a, b )) return false;

	Vector3D axis;
	// Compares the squared sine of the angle between the planes with EPSILON; multiplying by both
	// squared lengths keeps the test independent of the triangles' sizes.
	if ( nA.Cross ( nB, axis ).LengthSquared () >= EPSILON * nA.LengthSquared () * nB.LengthSquared ()) {
		if ( MissesPlane ( nB, b, a )) return false;
		for ( const Vector3D& eA : edgesA ) {
			for ( const Vector3D& eB : edgesB ) {
				if ( SeparatesTriangles ( eA.Cross ( eB, axis ), a, b )) return false;
			}
		}
		return true;
	}

	// Planes that are nearly parallel and passed the first test practically coincide, so the
	// question is flat: the axes are the in-plane perpendiculars of the six edges.
	for ( const Vector3D& eA : edgesA ) {
		if ( SeparatesTriangles ( nA.Cross ( eA, axis ), a, b )) return false;
	}
	for ( const Vector3D& eB : edgesB ) {
		if ( SeparatesTriangles ( nB.Cross ( eB, axis ), a, b )) return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool IntersectCapsuleFrustumPlanes ( const Plane planes [ 6 ], const Capsule& capsule ) {
	for ( int i = 0; i < 6; ++i ) {
		float d1 = planes [ i ].Distance ( capsule.start );
		float d2 = planes [ i ].Distance ( capsule.end );
		// Positive distances are outside. The capsule is rejected when both ends are farther out
		// than its radius; an end on or behind the plane makes v too small for that.
		float v = d1 > 0.0f ? std::min ( d1, d2 ) : 0.0f;
		if ( v > capsule.radius ) return false;
	}
	return true;
}

//----------------------------------------------------------------//
// Against the edge's line through the quadratic of the sweep time, then,
// before the edge's start, against that point.
u32 SweptSphereSegment ( const LineSegment& sweep, const LineSegment& edge, float r2, float& ioT, float& outU ) {

	Vector3D d;
	Vector3D v;
	Vector3D w;
	edge.Direction ( d );
	sweep.Direction ( v );
	// From the sweep's start to the edge's start, so the center at time t, seen from the edge's
	// start, is v t - w.
	edge.start.Sub ( sweep.start, w );
	float dd = d.Dot ( d );
	float ww = w.Dot ( w );
	float fKss = v.Dot ( v );
	KGE_ASSERT(fKss > 0);
	float wd = w.Dot ( d );
	float wv = w.Dot ( v );
	float vd = v.Dot ( d );
	float fDet = dd * fKss - vd * vd;

	// fDet is the squared length of d x v. Comparing it with dd fKss tests the angle alone,
	// whatever the lengths.
	if ( Abs ( fDet ) >= dd * fKss * 0.00001f ) {
		float t0;
		float t1;
		// The roots are the times at which the center is exactly the radius away from the edge's
		// infinite line.
		if ( !OrderedRoots ( fDet, 2.0f * ( wd * vd - wv * dd ), dd * ( ww - r2 ) - wd * wd, t0, t1 )) return kCONTACT_None;
		if ( t0 >= 0.0f && t0 > ioT ) return kCONTACT_None;
		if ( t0 < 0.0f ) {
			// The sphere already touches the line at time 0. The closest approach is midway
			// between the roots: -0.2 and 0.6 put it at 0.2, still ahead, while -0.2 and 0.1 put
			// it in the past, so the sphere is leaving.
			if ( t1 < -t0 ) return kCONTACT_None;
			t0 = 0.0f;
		}
		Vector3D moved;
		Vector3D rel;
		float u = v.Scale ( t0, moved ).Sub ( w, rel ).Dot ( d ) / dd;
		// Past the edge's end nothing is reported: SweptSphereTriangle walks the edges round the
		// triangle, so that corner is the start of the next one.
		if ( u > 1.0f ) return kCONTACT_None;
		if ( u >= 0.0f ) {
			ioT = t0;
			outU = u;
			return kCONTACT_Edge;
		}

		float q0;
		float q1;
		// The same idea against a point: | v t - w |^2 = r2. outU is not written for a corner.
		if ( !OrderedRoots ( fKss, -2.0f * wv, ww - r2, q0, q1 )) return kCONTACT_None;
		if ( q0 >= 0.0f && q0 <= ioT ) {
			ioT = q0;
			return kCONTACT_Vertex;
		}
		if ( q0 < 0.0f && q1 >= 0.0f && q1 >= -q0 ) {
			ioT = 0.0f;
			return kCONTACT_Vertex;
		}
		return kCONTACT_None;
	}

	// Sweep and edge are parallel, so the distance between their lines is fixed. u is the place of
	// the sweep's start along the edge.
	float u = -wd / dd;
	Vector3D onLine;
	Vector3D gap;
	d.Scale ( -u, onLine ).Sub ( w, gap );
	float f = gap.LengthSquared ();
	if ( f > r2 ) return kCONTACT_None;
	if ( u >= 0.0f && u <= 1.0f ) {
		ioT = 0.0f;
		outU = u;
		return kCONTACT_Edge;
	}
	if ( wv < 0.0f ) return kCONTACT_None;
	if ( ww < r2 ) {
		ioT = 0.0f;
		return kCONTACT_Vertex;
	}
	// Time of closest approach to the edge's start minus the half chord. With a sweep of length
	// 10, the corner 5 ahead, radius 1 and f = 0: 50 / 100 - sqrt ( 1 / 100 ) = 0.4.
	float t = wv / fKss - std::sqrt (( r2 - f ) / fKss );
	if ( t <= ioT ) {
		ioT = t;
		return kCONTACT_Vertex;
	}
	return kCONTACT_None;
}

//----------------------------------------------------------------//
u32 SweptSphereTriangle ( const LineSegment& sweep, float fRadius, const Triangle& triangle, const Plane& plane, bool bTwoSided, float& ioT, float& outU ) {

	float d = plane.Distance ( sweep.start );
	float e = plane.Distance ( sweep.end );
	float fSide = 1.0f;
	// A start behind a two-sided plane is mirrored to the front, so the rest handles one side;
	// fSide undoes the mirroring when the contact point is built.
	if ( bTwoSided && d < 0.0f ) {
		fSide = -1.0f;
		d = -d;
		e = -e;
	}
	// The center has to come closer to the plane by more than EPSILON, which also keeps the
	// divisor below from being zero.
	if ( !( d - e > EPSILON )) return kCONTACT_None;
	if ( d < -fRadius ) return kCONTACT_None;

	float t = 0.0f;
	if ( d >= fRadius ) {
		if ( e > fRadius ) return kCONTACT_None;
		// The time at which the center is one radius above the plane: from 5 to -1 with radius 2,
		// ( 5 - 2 ) / 6 = 0.5.
		t = ( d - fRadius ) / ( d - e );
	}
	// The triangle lies in the plane, so no part of it can be touched before this time; a t later
	// than the one already held ends the search.
	if ( t > ioT ) return kCONTACT_None;

	Vector3D contact;
	Vector3D drop;
	if ( t == 0.0f ) {
		// Already within the radius: the contact is the center dropped straight onto the plane. d
		// times fSide is the signed distance from before the mirroring.
		sweep.start.Sub ( plane.normal.Scale ( d * fSide, drop ), contact );
	}
	else {
		Vector3D center;
		sweep.PointAt ( t, center ).Sub ( plane.normal.Scale ( fRadius * fSide, drop ), contact );
	}
	if ( triangle.ContainsProjected ( contact, plane.normal, -1 )) {
		ioT = t;
		return fSide < 0.0f ? kCONTACT_FaceBack : kCONTACT_Face;
	}

	const Vector3D* corners [ 3 ] = { &triangle.p0, &triangle.p1, &triangle.p2 };
	float r2 = fRadius * fRadius;
	u32 uCode = kCONTACT_None;
	for ( u32 i = 0; i < 3; ++i ) {
		LineSegment edge;
		// ioT is lowered by a hit and limits the edges after it, so the last code kept belongs to
		// the earliest contact. Edge i starts at corner i, so adding i numbers both edge and
		// vertex codes.
		u32 uEdgeCode = SweptSphereSegment ( sweep, edge.Set ( *corners [ i ], *corners [( i + 1 ) % 3 ]), r2, ioT, outU );
		if ( uEdgeCode != kCONTACT_None ) {
			uCode = uEdgeCode + i;
		}
	}
	return uCode;
}

//================================================================//
// Frustum tests
//================================================================//

//----------------------------------------------------------------//
bool FrustumIntersectsSphere ( const Vector4D planes [ 6 ], const Vector3D& vCenter, float fRadius ) {
	const Vector4D center = SimdSet ( vCenter.x, vCenter.y, vCenter.z, 1.0f );
	const Vector4D radius = SimdSplat ( fRadius );
	for ( int i = 0; i < 6; ++i ) {
		// Normals point out of the frustum. The sphere is dropped only when it is wholly in front
		// of one plane, so one near a frustum corner can pass without touching it.
		if ( SimdAllGt ( SimdDot4 ( planes [ i ], center ), radius )) return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool FrustumIntersectsSphereTransformed ( const Vector4D planes [ 6 ], const Sphere& sphere, const Matrix4x4& m ) {
	Vector3D center;
	Vector3D t;
	m.TransformDirection ( center, sphere.center ) += m.GetTranslation ( t );
	const Vector4D xAxis = SimdSet ( m.m [ 0 ], m.m [ 1 ], m.m [ 2 ], 0.0f );
	// The length of one axis of m stands for its scale, so m has to scale the three axes alike for
	// the radius to fit.
	float fScale = SimdSqrt ( SimdDot4 ( xAxis, xAxis )).x;
	return FrustumIntersectsSphere ( planes, center, sphere.radius * fScale );
}

//----------------------------------------------------------------//
bool FrustumIntersectsAABB ( const Vector4D planes [ 6 ], const AABB& box ) {
	const Vector4D zero = SimdSplat ( 0.0f );
	for ( int i = 0; i < 6; ++i ) {
		// If the corner deepest toward the inside is still outside, the whole box is. Exactly 0
		// counts as touching.
		if ( SimdAllGt ( NearestCornerDistance ( planes [ i ], box.min, box.max ), zero )) return false;
	}
	return true;
}

//----------------------------------------------------------------//
// Corners off their 16-byte boundary are copied out before the lanes read
// them.
bool FrustumIntersectsAABBTransformed ( const Vector4D planes [ 6 ], const Vector4D* bboxMin, const Vector4D* bboxMax, const Matrix4x4& m ) {

	KGE_ASSERT(IS_ALIGNED(bboxMin, 16) && IS_ALIGNED(bboxMax, 16));

	AABB box;
	memcpy ( &box.min, bboxMin, sizeof ( Vector4D ));
	memcpy ( &box.max, bboxMax, sizeof ( Vector4D ));
	AABB moved;
	return FrustumIntersectsAABB ( planes, box.TransformSIMD ( moved, m ));
}

//----------------------------------------------------------------//
bool FrustumIntersectsAABBExact ( const Frustum& frustum, const AABB& box ) {

	Vector4D planes [ 6 ];
	for ( int i = 0; i < 6; ++i ) {
		planes [ i ] = PlaneLanes ( frustum.planes [ i ]);
	}
	if ( !FrustumIntersectsAABB ( planes, box )) return false;

	const float aMin [ 3 ] = { box.min.x, box.min.y, box.min.z };
	const float aMax [ 3 ] = { box.max.x, box.max.y, box.max.z };
	// The planes alone let a large box pass that lies beyond a frustum corner. Here the roles are
	// exchanged: the box is clear when the eight frustum corners are beyond one of its sides.
	for ( int axis = 0; axis < 3; ++axis ) {
		bool bAllAbove = true;
		bool bAllBelow = true;
		for ( const Vector3D& corner : frustum.corners ) {
			const float aCorner [ 3 ] = { corner.x, corner.y, corner.z };
			bAllAbove = bAllAbove && aCorner [ axis ] > aMax [ axis ];
			bAllBelow = bAllBelow && aCorner [ axis ] < aMin [ axis ];
		}
		if ( bAllAbove || bAllBelow ) return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool FrustumIntersectsFrustum ( const Frustum& a, const Frustum& b ) {
	// The order changes just how soon a separated pair is found, not the answer.
	static const int kOrder [ 6 ] = { 4, 5, 3, 2, 1, 0 };
	for ( int i : kOrder ) {
		if ( SmallestCornerDistance ( PlaneLanes ( a.planes [ i ]), b.corners ) > 0.0f ) return false;
		if ( SmallestCornerDistance ( PlaneLanes ( b.planes [ i ]), a.corners ) > 0.0f ) return false;
	}
	return true;
}

//================================================================//
// Overlaps in 2-D
//================================================================//

//----------------------------------------------------------------//
bool IntersectHorizontalSegment2D ( const LineSegment2D& hor, const LineSegment2D& other ) {
	KGE_ASSERT(Equal(hor.m_vDir.y, 0.f, 0.00001f));
	return CrossesHorizontal ( hor, other );
}

//----------------------------------------------------------------//
bool IntersectVerticalSegment2D ( const LineSegment2D& vert, const LineSegment2D& other ) {
	KGE_ASSERT(Equal(vert.m_vDir.x, 0.f, 0.00001f));
	return CrossesHorizontal ( SwapAxes ( vert ), SwapAxes ( other ));
}

//----------------------------------------------------------------//
bool IntersectTriangleAABB2D ( const Triangle2D& triangle, const AABB2D& box ) {

	const Vector2D* corners [ 3 ] = { &triangle.p0, &triangle.p1, &triangle.p2 };
	for ( const Vector2D* p : corners ) {
		if ( box.Contains ( *p )) return true;
	}
	// With no corner inside the box, the triangle can still contain the whole box, in which case
	// its min corner is inside as well.
	if ( triangle.Contains ( box.min )) return true;

	float fWidth = box.max.x - box.min.x;
	float fHeight = box.max.y - box.min.y;
	// The sides as origin and direction, with the cross component exactly 0 as the tests on them
	// assert.
	const LineSegment2D bottom { box.min, { fWidth, 0.0f }};
	const LineSegment2D top {{ box.min.x, box.max.y }, { fWidth, 0.0f }};
	const LineSegment2D left { box.min, { 0.0f, fHeight }};
	const LineSegment2D right {{ box.max.x, box.min.y }, { 0.0f, fHeight }};
	for ( int i = 0; i < 3; ++i ) {
		LineSegment2D edge;
		edge.FromPoints ( *corners [ i ], *corners [( i + 1 ) % 3 ]);
		// What is left is an overlap in which a triangle edge crosses a side of the box.
		if ( IntersectHorizontalSegment2D ( bottom, edge ) || IntersectHorizontalSegment2D ( top, edge )) return true;
		if ( IntersectVerticalSegment2D ( left, edge ) || IntersectVerticalSegment2D ( right, edge )) return true;
	}
	return false;
}
