#include "QNEffects/Src/Math/Vector.h"

namespace {

//----------------------------------------------------------------//
// v without its part along the unit axis.
Vector3D WithoutAxisPart ( const Vector3D& v, const Vector3D& axis ) {
	Vector3D along;
	Vector3D rest;
	return v.Sub ( axis.Scale ( v.Dot ( axis ), along ), rest );
}

} // namespace

//================================================================//
// Vector3D
//================================================================//

//----------------------------------------------------------------//
Vector3D& Vector3D::CrossUnit ( Vector3D& out, const Vector3D& v ) const {

	Vector3D product;
	if ( this->Cross ( v, product ).Normalize () < EPSILON ) {
		this->Cross ( AxisAwayFrom ( v ), product ).Normalize ();
	}
	return out.Copy ( product );
}

//----------------------------------------------------------------//
Vector3D& Vector3D::GetNormalized ( Vector3D& out, float* outLength ) const {

	float fLength = out.Copy ( *this ).Normalize ();
	if ( outLength ) {
		*outLength = fLength;
	}
	return out;
}

//----------------------------------------------------------------//
float Vector3D::Normalize () {

	float fLength = this->Length ();
	if ( fLength >= EPSILON ) {
		*this *= 1.0f / fLength;
	}
	return fLength;
}

//----------------------------------------------------------------//
Vector3D& Vector3D::NormalizeOr ( Vector3D& out, float* outLength ) const {

	float fLength = this->Length ();
	if ( outLength ) {
		*outLength = fLength;
	}
	if ( fLength < EPSILON ) {
		return out.Set ( 0.0f, 0.0f, -1.0f );
	}
	return this->Scale ( 1.0f / fLength, out );
}

//----------------------------------------------------------------//
Vector3D& Vector3D::PerpendicularUnit ( Vector3D& out, const Vector3D& vTestNormal ) const {

	KGE_ASSERT(Equal(this->LengthSquared(), 1.f, LARGE_EPSILON));
	KGE_ASSERT(Equal(vTestNormal.LengthSquared(), 1.f, LARGE_EPSILON));

	Vector3D v = vTestNormal;
	float d = this->Dot ( v );
	if ( 1.0f - ( Abs ( d ) + EPSILON ) < 0.0f ) {
		v = AxisAwayFrom ( v );
		d = this->Dot ( v );
	}

	Vector3D along;
	Vector3D perpendicular;
	v.Sub ( this->Scale ( d, along ), perpendicular );
	perpendicular /= perpendicular.Length ();
	return out.Copy ( perpendicular );
}

//================================================================//
// Direction and angle functions
//================================================================//

//----------------------------------------------------------------//
Vector3D& DirectionToEuler ( const Vector3D& v, Vector3D& out ) {

	float fFlatSquared = v.x * v.x + v.z * v.z;
	float fFlat = fFlatSquared < EPSILON ? 0.0f : fFlatSquared * FastInvSqrt ( fFlatSquared );
	return out.Set ( Atan2Deg ( -v.y, fFlat ), Atan2Deg ( v.x, v.z ), 0.0f );
}

//----------------------------------------------------------------//
float SignedAngleAbout ( const Vector3D& a, const Vector3D& b, const Vector3D& axis ) {

	const Vector3D aFlat = WithoutAxisPart ( a, axis );
	const Vector3D bFlat = WithoutAxisPart ( b, axis );
	float fScale = std::sqrt ( aFlat.LengthSquared () * bFlat.LengthSquared ());
	if ( fScale < EPSILON ) return 0.0f;

	Vector3D normal;
	float fAngle = AsinDeg ( aFlat.Cross ( bFlat, normal ).Dot ( axis ) / fScale );
	return aFlat.Dot ( bFlat ) < 0.0f ? WrapAngle180 ( 180.0f - fAngle ) : fAngle;
}
