#ifndef US_SURFACE_2D_H
#define US_SURFACE_2D_H

#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USPlaneEquation2D.h"

class USSurfaceProbe2D;
struct USSurfaceFloorHit2D;
struct USSurfaceSweepHit2D;

//================================================================//
// USSurface2D
//================================================================//
// A line segment in a y-up plane: its line (the unit normal is the right-hand
// perpendicular of the direction from the first point to the second), a unit
// tangent (normal y, -normal x), the endpoints' tangent coordinates and their
// x coordinates, each pair ascending. The queries are those a body of unit
// radius asks of one surface while it moves; each carries a small margin.
class USSurface2D :
	public USPlaneEquation2D {
public:

	USMetaVec2D < float >   mTangent;
	float                   mTMin;
	float                   mTMax;
	float                   mXMin;
	float                   mXMax;

	void            Init            ( const USMetaVec2D < float >& p0, const USMetaVec2D < float >& p1 );

	bool            IsInXRange      ( float x ) const;
	bool            IsLeaving       ( float x, float dx ) const;
	bool            IsOnSurface     ( const USMetaVec2D < float >& p ) const;
	bool            IsOnSurfaceAt   ( const USMetaVec2D < float >& p, const USMetaVec2D < float >& offset ) const;

	// Moves p to the segment point nearest to its foot on the line.
	void            ClampPoint      ( USMetaVec2D < float >& p ) const;
	bool            CastRay         ( const USMetaVec2D < float >& origin, const USMetaVec2D < float >& dir, float pad, float& t ) const;
	bool            GetContact      ( const USMetaVec2D < float >& p, USMetaVec2D < float >& contact, USMetaVec2D < float >& normal ) const;
	float           GetCircleEntry  ( const USMetaVec2D < float >& p, const USMetaVec2D < float >& dir ) const;
	bool            SweepCircle     ( const USMetaVec2D < float >& p, const USMetaVec2D < float >& move, USSurfaceSweepHit2D& hit ) const;
	bool            Probe           ( const USMetaVec2D < float >& p, USSurfaceProbe2D& probe ) const;

	static USMetaVec2D < float >    EdgeNormal  ( const USMetaVec2D < float >& p1, const USMetaVec2D < float >& p0 );
	static void     FindFloor       ( const USSurface2D& surface, const USMetaVec2D < float >& p, float maxHeight, const USMetaVec2D < float >& dir, USSurfaceFloorHit2D& floor );
};

#endif
