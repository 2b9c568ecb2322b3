#include "QNEffects/Src/Math/Matrix.h"
#include "QNEffects/Src/Math/Shape.h"

#include <algorithm>
#include <cstring>

//================================================================//
// Plane
//================================================================//

//----------------------------------------------------------------//
Plane& Plane::FromPoints ( const Vector3D& p0, const Vector3D& p1, const Vector3D& p2 ) {
	Vector3D e2;
	Vector3D e1;
	p2.Sub ( p0, e2 ).Cross ( p1.Sub ( p0, e1 ), this->normal ).Normalize ();
	this->d = -this->normal.Dot ( p0 );
	return *this;
}

//----------------------------------------------------------------//
// The normal through the rotation part, unscaled again; d moves with the
// scale and the translation.
Plane& Plane::Transform ( Plane& out, const Matrix4x4& m ) const {

	float fD = this->d;
	Vector3D turned;
	m.TransformDirection ( turned, this->normal );
	float fScale = turned.Length ();
	turned /= fScale;

	Vector3D t;
	out.normal = turned;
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
	this->min.Set ( 0.0f, 0.0f, 0.0f, 0.0f );
	this->max.Set ( 0.0f, 0.0f, 0.0f, 0.0f );
	return *this;
}

//----------------------------------------------------------------//
bool AABB::Contains ( const Vector3D& p ) const {
	return
		this->min.x <= p.x && p.x <= this->max.x &&
		this->min.y <= p.y && p.y <= this->max.y &&
		this->min.z <= p.z && p.z <= this->max.z;
}

//----------------------------------------------------------------//
AABB& AABB::Extend ( const Vector3D& p ) {
	return this->Set (
		{ std::min ( this->min.x, p.x ), std::min ( this->min.y, p.y ), std::min ( this->min.z, p.z )},
		{ std::max ( this->max.x, p.x ), std::max ( this->max.y, p.y ), std::max ( this->max.z, p.z )}
	);
}

//----------------------------------------------------------------//
AABB& AABB::ExtendSphere ( const Vector3D& p, float r ) {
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
	for ( int k = 0; k < 3; ++k ) {
		magnitudes [ k ] = ToLanes ( SimdAbs ( FromLanes ( columns [ k ])));
	}

	const USFloat4 center = ((( columns [ 0 ] * c.Lane < 0 >()) + ( columns [ 1 ] * c.Lane < 1 >())) + ( columns [ 2 ] * c.Lane < 2 >())) + columns [ 3 ];
	const USFloat4 extent = (( magnitudes [ 0 ] * e.Lane < 0 >()) + ( magnitudes [ 1 ] * e.Lane < 1 >())) + ( magnitudes [ 2 ] * e.Lane < 2 >());

	const Vector4D one = SimdSplat ( 1.0f );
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
	return p.Sub ( this->ClampPoint ( clamped, p ), gap ).LengthSquared ();
}

//================================================================//
// Sphere
//================================================================//

//----------------------------------------------------------------//
// Points are copied out, as a stride need not keep them aligned.
Sphere& BoundingSphereOfPoints ( const Vector3D* pPoints, u32 uCount, u32 uStride, Sphere& out ) {

	if ( uCount == 0 ) {
		return out.Set ({ 0.0f, 0.0f, 0.0f }, 0.0f );
	}

	const char* pBytes = reinterpret_cast < const char* >( pPoints );
	Vector3D p;
	memcpy ( &p, pBytes, sizeof ( p ));
	AABB box;
	box.Set ( p, p );
	for ( u32 i = 1; i < uCount; ++i ) {
		pBytes += uStride;
		memcpy ( &p, pBytes, sizeof ( p ));
		box.Extend ( p );
	}
	return box.BoundingSphere ( out );
}
