#ifndef US_FRUSTUM_H
#define US_FRUSTUM_H

#include "uslscore/math/USBox.h"
#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USPlaneEquation3D.h"

class USAffine3D;
class USMatrix4x4;
class USParallelogram3D;
class USPrism;
class USRect;

//================================================================//
// USFrustum
//================================================================//
// The view volume: the images of the clip cube's corners, their bounds and the
// six side planes, oriented so the inside is on their negative side.
class USFrustum {
public:

	// Corners: the near face (clip z = -1) then the far face (z = +1), each as
	// clip (x, y) = (-1, 1), (1, 1), (1, -1), (-1, -1).
	enum {
		NEAR_LT, NEAR_RT, NEAR_RB, NEAR_LB,
		FAR_LT, FAR_RT, FAR_RB, FAR_LB,
		TOTAL_POINTS,
	};

	enum {
		LEFT_PLANE, RIGHT_PLANE, TOP_PLANE, BOTTOM_PLANE, NEAR_PLANE, FAR_PLANE,
		TOTAL_PLANES,
	};

	USBox                   mAABB;
	USMetaVec3D < float >   mPoints [ TOTAL_POINTS ];
	USPlaneEquation3D       mPlanes [ TOTAL_PLANES ];
	bool                    mUsePlanes;     // false: only the bounds are tested

	// From the inverse of view × projection.
	void            Init                ( const USMatrix4x4& invViewProj );

	bool            Cull                ( const USBox& box ) const;
	bool            CullPoint           ( const USMetaVec3D < float >& point ) const;
	bool            CullPrism           ( const USPrism& prism ) const;
	bool            CullParallelogram   ( const USParallelogram3D& shape ) const;

	float           GetVolume           () const;
	// The part of the plane z = 0 of the affine's frame that the frustum covers;
	// false when no edge crosses it.
	bool            GetPlaneFootprint   ( const USAffine3D& mtx, USRect& footprint ) const;
	// What of that plane shows on screen, seen from the frame: the footprint.
	bool            GetScreenRect       ( const USAffine3D& mtx, USRect& rect ) const { return this->GetPlaneFootprint ( mtx, rect ); }

	// Area of a planar quad with corners in cyclic order.
	static float    QuadArea            ( const USMetaVec3D < float >& a, const USMetaVec3D < float >& b, const USMetaVec3D < float >& c, const USMetaVec3D < float >& d );
	static bool     ClipEdgeToXYPlane   ( const USMetaVec3D < float >& a, const USMetaVec3D < float >& b, USMetaVec2D < float >& point );
};

#endif
