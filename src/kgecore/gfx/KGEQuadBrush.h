#ifndef KGE_QUAD_BRUSH_H
#define KGE_QUAD_BRUSH_H

#include "kgecore/gfx/KGEGfxBatch.h"
#include "uslscore/math/USQuad.h"

class USAffine3D;

//================================================================//
// KGEQuadBrush
//================================================================//
// One textured quadrilateral: four vertex corners and the UV corners of the
// same points. The rectangle setters fill corners 0 to 3 as (x0, y1),
// (x1, y1), (x1, y0), (x0, y0) and keep the given order, so a rectangle
// passed right to left mirrors the quad. The owner initialises it. The draw
// operations only write six vertices into the device's batch: the caller
// binds the vertex format (one of the two binds), texture and transforms.
// A null colour means the device's final pen colour.
class KGEQuadBrush {
public:

	USQuad          mVtx;
	USQuad          mUV;

	//----------------------------------------------------------------//
	// position, UV, colour as triangles
	static void     BindVertexFormat        ();
	// the same with a second UV set
	static void     BindVertexFormatTwoUV   ();
	// A quad of no corners yet, each corner to be scaled and offset so.
	static KGEGfxBatch::Quad PlacedQuad     ( float xOff, float yOff, float zOff, float xScale, float yScale ) {
		KGEGfxBatch::Quad quad;
		quad.mXOff = xOff;
		quad.mYOff = yOff;
		quad.mZOff = zOff;
		quad.mXScale = xScale;
		quad.mYScale = yScale;
		return quad;
	}
	// The same with its corners and UVs.
	static KGEGfxBatch::Quad PlacedQuad     ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, float xScale, float yScale ) {
		KGEGfxBatch::Quad quad = PlacedQuad ( xOff, yOff, zOff, xScale, yScale );
		quad.mCorners = corners;
		quad.mUVs = uvs;
		return quad;
	}
	// The rectangle as a second UV set: corner 0 (xMin, yMin), 1 (xMax, yMin),
	// 2 (xMax, yMax), 3 (xMin, yMax).
	static void     RectUVs                 ( const USRect& rect, USMetaVec2D < float > uvs [ 4 ]);
	// The four UVs scaled and offset: ( u * uScale + uOff, v * vScale + vOff ).
	static void     ScaledUVs               ( const USMetaVec2D < float >* uvs, float uOff, float vOff, float uScale, float vScale, USMetaVec2D < float > scaled [ 4 ]);

	//----------------------------------------------------------------//
	void            Draw                    () const;
	void            DrawOffset              ( float xOff, float yOff, float zOff, const u32* color ) const;
	void            DrawScaled              ( float xOff, float yOff, float zOff, float xScale, float yScale, const u32* color ) const;
	void            DrawScaledCornerColors  ( float xOff, float yOff, float zOff, float xScale, float yScale, const u32* colors ) const;
	void            DrawScaledTwoUV         ( float xOff, float yOff, float zOff, float xScale, float yScale, u32 color, const USMetaVec2D < float >* uv0, const USMetaVec2D < float >* uv1, const USMetaVec2D < float >* uv2, const USMetaVec2D < float >* uv3 ) const;
	// The UVs are scaled and offset too.
	void            DrawScaledUV            ( float xOff, float yOff, float zOff, float xScale, float yScale, float uOff, float vOff, float uScale, float vScale, const u32* color ) const;
	// The rectangle gives the second UV set; nothing without one.
	void            DrawScaledWithRect      ( float xOff, float yOff, float zOff, float xScale, float yScale, const u32* color, const USRect* rect ) const;

	//----------------------------------------------------------------//
	void            GetUVQuad               ( USMetaVec2D < float >& v0, USMetaVec2D < float >& v1, USMetaVec2D < float >& v2, USMetaVec2D < float >& v3 ) const;
	void            GetVertsBounds          ( USRect& bounds ) const;
	// The UV quad or the vertex quad.
	USQuad&         QuadOf                  ( bool uv ) { return uv ? this->mUV : this->mVtx; }
	void            SetUVQuad               ( const USMetaVec2D < float >* v0, const USMetaVec2D < float >* v1, const USMetaVec2D < float >* v2, const USMetaVec2D < float >* v3 );
	void            SetUVs                  ( float u0, float v0, float u1, float v1 );
	void            SetVertQuad             ( const USMetaVec2D < float >* v0, const USMetaVec2D < float >* v1, const USMetaVec2D < float >* v2, const USMetaVec2D < float >* v3 );
	void            SetVerts                ( float x0, float y0, float x1, float y1 );
	// The 2-D part of the matrix applied once to the stored corners.
	void            TransformUVs            ( const USAffine3D& mtx );
	void            TransformVerts          ( const USAffine3D& mtx );
};

#endif
