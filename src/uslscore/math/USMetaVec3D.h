/*
 * Does three-component arithmetic for any numeric TYPE, for points and directions alike. Methods
 * without a result, and the two normalizing ones, overwrite the object; the operators return a new
 * value and can be chained. Length and normalization go through LengthSquared to Dot. Cross also
 * works in place, unlike its 2-D namesake, so a caller that still needs the left operand must copy
 * it first. Nothing sets the members on a plain declaration.
 */
#ifndef US_META_VEC_3D_H
#define US_META_VEC_3D_H

#include <cmath>

//================================================================//
// USMetaVec3D
//================================================================//
// A 3-D vector or point. Plain value record: callers copy it as three TYPEs.
template < typename TYPE >
class USMetaVec3D {
public:

	// Brace lists such as those in the operators fill the members in this order, so reordering
	// them would swap components without a compile error.
	TYPE    mX;
	TYPE    mY;
	TYPE    mZ;

	//----------------------------------------------------------------//
	void Init ( TYPE x, TYPE y, TYPE z ) {
		this->mX = x;
		this->mY = y;
		this->mZ = z;
	}

	//----------------------------------------------------------------//
	void Add ( const USMetaVec3D& v ) {
		this->mX += v.mX;
		this->mY += v.mY;
		this->mZ += v.mZ;
	}

	//----------------------------------------------------------------//
	void Sub ( const USMetaVec3D& v ) {
		this->mX -= v.mX;
		this->mY -= v.mY;
		this->mZ -= v.mZ;
	}

	//----------------------------------------------------------------//
	void Scale ( TYPE s ) {
		this->mX *= s;
		this->mY *= s;
		this->mZ *= s;
	}

	//----------------------------------------------------------------//
	TYPE Dot ( const USMetaVec3D& v ) const {
		// Equals the product of both lengths and the cosine of the angle between them, so against
		// a unit vector it is the signed length along that vector.
		return ( this->mX * v.mX ) + ( this->mY * v.mY ) + ( this->mZ * v.mZ );
	}

	//----------------------------------------------------------------//
	// This becomes this × v.
	void Cross ( const USMetaVec3D& v ) {
		// All three results are formed before Init stores them, since each old component is used
		// twice. (1, 0, 0) × (0, 1, 0) gives (0, 0, 1); swapping the operands flips the sign, and
		// parallel ones give zero.
		TYPE x = ( this->mY * v.mZ ) - ( this->mZ * v.mY );
		TYPE y = ( this->mZ * v.mX ) - ( this->mX * v.mZ );
		TYPE z = ( this->mX * v.mY ) - ( this->mY * v.mX );
		this->Init ( x, y, z );
	}

	//----------------------------------------------------------------//
	TYPE LengthSquared () const {
		// Cheaper than Length where only the order of two lengths matters.
		return this->Dot ( *this );
	}

	//----------------------------------------------------------------//
	TYPE Length () const {
		// For (2, 3, 6) this is the root of 4 + 9 + 36 = 49, which is 7.
		return std::sqrt ( this->LengthSquared ());
	}

	//----------------------------------------------------------------//
	// No zero test: a zero vector becomes not-a-number. Returns the old length.
	TYPE Normalize () {
		// One length serves all three divisions, so it is read before any component changes. A
		// caller that cannot rule out a zero vector needs NormalizeSafe.
		TYPE length = this->Length ();
		this->mX = this->mX / length;
		this->mY = this->mY / length;
		this->mZ = this->mZ / length;
		return length;
	}

	//----------------------------------------------------------------//
	// A zero vector is left as it is. Returns the old length.
	TYPE NormalizeSafe () {
		TYPE length = this->Length ();
		// Guards against an exact zero only; a very short vector is still scaled up to unit
		// length.
		if ( length != 0 ) {
			this->mX = this->mX / length;
			this->mY = this->mY / length;
			this->mZ = this->mZ / length;
		}
		return length;
	}

	//----------------------------------------------------------------//
	void Reverse () {
		// Flips the direction in place and keeps the length; the unary minus does the same on a
		// new value.
		this->mX = -this->mX;
		this->mY = -this->mY;
		this->mZ = -this->mZ;
	}

	//----------------------------------------------------------------//
	void Lerp ( const USMetaVec3D& v, TYPE t ) {
		// Each component moves by the fraction t of its own distance to v, with no clamping. From
		// (0, 0, 0) to (4, 8, 2), t = 0.5 gives (2, 4, 1). The result is not normalized, so
		// blended unit directions come out shorter unless they are equal.
		this->mX = this->mX + (( v.mX - this->mX ) * t );
		this->mY = this->mY + (( v.mY - this->mY ) * t );
		this->mZ = this->mZ + (( v.mZ - this->mZ ) * t );
	}

	//----------------------------------------------------------------//
	USMetaVec3D operator + ( const USMetaVec3D& v ) const { return { this->mX + v.mX, this->mY + v.mY, this->mZ + v.mZ }; }
	USMetaVec3D operator - ( const USMetaVec3D& v ) const { return { this->mX - v.mX, this->mY - v.mY, this->mZ - v.mZ }; }
	USMetaVec3D operator - () const { return { -this->mX, -this->mY, -this->mZ }; }
	// Written vector first, then scalar; there is no form with the scalar on the left.
	USMetaVec3D operator * ( TYPE s ) const { return { this->mX * s, this->mY * s, this->mZ * s }; }
	// Exact on all three components, so values that differ only by rounding are unequal, while -0
	// equals 0.
	bool operator == ( const USMetaVec3D& v ) const { return ( this->mX == v.mX ) && ( this->mY == v.mY ) && ( this->mZ == v.mZ ); }
	// Defined through the equality above so that the two cannot disagree.
	bool operator != ( const USMetaVec3D& v ) const { return !( *this == v ); }
};

#endif
