#ifndef US_PRISM_H
#define US_PRISM_H

#include "uslscore/math/USMetaVec3D.h"

class USAffine3D;
class USBox;
class USMatrix4x4;

//================================================================//
// USPrism
//================================================================//
// A parallelepiped: an origin and three edges, a box after an affine transform.
class USPrism {
public:

	USMetaVec3D < float >   mLoc;
	USMetaVec3D < float >   mXAxis;
	USMetaVec3D < float >   mYAxis;
	USMetaVec3D < float >   mZAxis;

	void                    Init                ( const USBox& box );
	USMetaVec3D < float >   GetCenter           () const;
	void                    Transform           ( const USAffine3D& mtx );
	// The translation column applies to the origin only; no perspective divide.
	void                    TransformByMtx4x4   ( const USMatrix4x4& mtx );
};

#endif
