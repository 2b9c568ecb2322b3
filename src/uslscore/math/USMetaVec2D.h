/*
 * Does two-component arithmetic for any numeric TYPE. The void methods and the two normalizing
 * ones change the object in place, while the operators build a new value and the measuring methods
 * only read. Length and both normalizing methods rest on Dot by way of LengthSquared, so a change
 * to Dot reaches them all. There is no constructor: a plain declaration leaves the members unset
 * until Init or an assignment.
 */
#ifndef US_META_VEC_2D_H
#define US_META_VEC_2D_H

#include <cmath>

//================================================================//
// USMetaVec2D
//================================================================//
// A 2-D vector or point. Plain value record: callers copy it as two TYPEs.
template < typename TYPE >
class USMetaVec2D {
public:

	// The operators return brace lists that fill the members in declaration order, so mX must stay
	// ahead of mY.
	TYPE    mX;
	TYPE    mY;

	//----------------------------------------------------------------//
	void Init ( TYPE x, TYPE y ) {
		this->mX = x;
		this->mY = y;
	}

	//----------------------------------------------------------------//
	void Add ( const USMetaVec2D& v ) {
		this->mX += v.mX;
		this->mY += v.mY;
	}

	//----------------------------------------------------------------//
	void Sub ( const USMetaVec2D& v ) {
		this->mX -= v.mX;
		this->mY -= v.mY;
	}

	//----------------------------------------------------------------//
	void Scale ( TYPE s ) {
		this->mX *= s;
		this->mY *= s;
	}

	//----------------------------------------------------------------//
	TYPE Dot ( const USMetaVec2D& v ) const {
		// Zero for perpendicular vectors, positive when they lean the same way and negative when
		// they oppose.
		return ( this->mX * v.mX ) + ( this->mY * v.mY );
	}

	//----------------------------------------------------------------//
	TYPE Cross ( const USMetaVec2D& v ) const {
		// A single number, the z of the 3-D cross product, and the object is left alone. (1, 0)
		// with (0, 1) gives 1, and swapping the two gives -1.
		return ( this->mX * v.mY ) - ( this->mY * v.mX );
	}

	//----------------------------------------------------------------//
	TYPE LengthSquared () const {
		// Takes no root, which is enough for comparing two lengths.
		return this->Dot ( *this );
	}

	//----------------------------------------------------------------//
	TYPE Length () const {
		// For (3, 4) this is the root of 25, which is 5.
		return std::sqrt ( this->LengthSquared ());
	}

	//----------------------------------------------------------------//
	// No zero test: a zero vector becomes not-a-number. Returns the old length.
	TYPE Normalize () {
		// The length must be taken before mX changes, as both divisions need the old one. (3, 4)
		// becomes (0.6, 0.8) and 5 is returned.
		TYPE length = this->Length ();
		this->mX = this->mX / length;
		this->mY = this->mY / length;
		return length;
	}

	//----------------------------------------------------------------//
	// A zero vector is left as it is. Returns the old length.
	TYPE NormalizeSafe () {
		TYPE length = this->Length ();
		// Only a length of exactly 0 skips the division; the 0 returned then tells the caller that
		// there was no direction.
		if ( length != 0 ) {
			this->mX = this->mX / length;
			this->mY = this->mY / length;
		}
		return length;
	}

	//----------------------------------------------------------------//
	void Reverse () {
		this->mX = -this->mX;
		this->mY = -this->mY;
	}

	//----------------------------------------------------------------//
	void Rotate90 () {
		// The old x is saved because mX is overwritten first. (1, 0) becomes (0, -1), a clockwise
		// quarter turn with y pointing up.
		TYPE x = this->mX;
		this->mX = this->mY;
		this->mY = -x;
	}

	//----------------------------------------------------------------//
	void Lerp ( const USMetaVec2D& v, TYPE t ) {
		// t is not clamped: 0 keeps this value, 1 moves to v, and anything outside goes beyond the
		// ends. From 2 towards 6 at 0.25 gives 2 + 4 * 0.25 = 3.
		this->mX = this->mX + (( v.mX - this->mX ) * t );
		this->mY = this->mY + (( v.mY - this->mY ) * t );
	}

	//----------------------------------------------------------------//
	USMetaVec2D operator + ( const USMetaVec2D& v ) const { return { this->mX + v.mX, this->mY + v.mY }; }
	USMetaVec2D operator - ( const USMetaVec2D& v ) const { return { this->mX - v.mX, this->mY - v.mY }; }
	USMetaVec2D operator - () const { return { -this->mX, -this->mY }; }
	// The scalar can only stand on the right of the vector.
	USMetaVec2D operator * ( TYPE s ) const { return { this->mX * s, this->mY * s }; }
	// Exact comparison with no tolerance; a not-a-number component makes a vector unequal even to
	// itself.
	bool operator == ( const USMetaVec2D& v ) const { return ( this->mX == v.mX ) && ( this->mY == v.mY ); }
	bool operator != ( const USMetaVec2D& v ) const { return !( *this == v ); }
};

#endif
