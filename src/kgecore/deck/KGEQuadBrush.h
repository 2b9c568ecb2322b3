#ifndef KGE_QUAD_BRUSH_H
#define KGE_QUAD_BRUSH_H

#include "uslscore/math/USQuad.h"

class KGEGfxDevice;
class USAffine3D;

//================================================================//
// KGEQuadBrush
//================================================================//
// One textured quadrilateral: four vertex corners and the UV corners of the
// same points. The rectangle setters fill corners 0 to 3 as (x0, y1),
// (x1, y1), (x1, y0), (x0, y0) and keep the given order, so a rectangle
// passed right to left mirrors the quad. The owner initialises it.
class KGEQuadBrush {
public:

	USQuad          mVtx;
	USQuad          mUV;

	//----------------------------------------------------------------//
	// Position, one UV set and colour; triangles.
	static void     BindVertexFormat        ( KGEGfxDevice& device );
	// Two triangles in the device's final colour.
	void            Draw                    () const;
	void            GetUVQuad               ( USMetaVec2D < float >& v0, USMetaVec2D < float >& v1, USMetaVec2D < float >& v2, USMetaVec2D < float >& v3 ) const;
	void            GetVertsBounds          ( USRect& bounds ) const;
	void            SetUVQuad               ( const USMetaVec2D < float >* v0, const USMetaVec2D < float >* v1, const USMetaVec2D < float >* v2, const USMetaVec2D < float >* v3 );
	void            SetUVs                  ( float u0, float v0, float u1, float v1 );
	void            SetVertQuad             ( const USMetaVec2D < float >* v0, const USMetaVec2D < float >* v1, const USMetaVec2D < float >* v2, const USMetaVec2D < float >* v3 );
	void            SetVerts                ( float x0, float y0, float x1, float y1 );
	// The 2-D part of the matrix applied once to the stored corners.
	void            TransformUVs            ( const USAffine3D& mtx );
	void            TransformVerts          ( const USAffine3D& mtx );
};

#endif
