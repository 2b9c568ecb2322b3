/*
 * Does four-component arithmetic in which w is treated like the other three: no method here
 * divides by it or gives it a special meaning. Add and Scale work in place, and a plain
 * declaration leaves the members unset.
 */
#ifndef US_META_VEC_4D_H
#define US_META_VEC_4D_H

//================================================================//
// USMetaVec4D
//================================================================//
// A 4-D vector: homogeneous points and shader values.
template < typename TYPE >
class USMetaVec4D {
public:

	TYPE    mX;
	TYPE    mY;
	TYPE    mZ;
	TYPE    mW;

	//----------------------------------------------------------------//
	void Init ( TYPE x, TYPE y, TYPE z, TYPE w ) {
		this->mX = x;
		this->mY = y;
		this->mZ = z;
		this->mW = w;
	}

	//----------------------------------------------------------------//
	void Add ( const USMetaVec4D& v ) {
		// Adding a direction with w 0 to a point with w 1 keeps w at 1.
		this->mX += v.mX;
		this->mY += v.mY;
		this->mZ += v.mZ;
		this->mW += v.mW;
	}

	//----------------------------------------------------------------//
	void Scale ( TYPE s ) {
		// Scaling w too means that (1, 2, 3, 1) times 2, (2, 4, 6, 2), still divides down to the
		// same point.
		this->mX *= s;
		this->mY *= s;
		this->mZ *= s;
		this->mW *= s;
	}

	//----------------------------------------------------------------//
	TYPE Dot ( const USMetaVec4D& v ) const {
		return ( this->mX * v.mX ) + ( this->mY * v.mY ) + ( this->mZ * v.mZ ) + ( this->mW * v.mW );
	}

	//----------------------------------------------------------------//
	bool operator == ( const USMetaVec4D& v ) const {
		// Compares the raw components, so (1, 2, 3, 1) and (2, 4, 6, 2) are unequal.
		return ( this->mX == v.mX ) && ( this->mY == v.mY ) && ( this->mZ == v.mZ ) && ( this->mW == v.mW );
	}
};

#endif
