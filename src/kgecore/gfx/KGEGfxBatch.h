#ifndef KGE_GFX_BATCH_H
#define KGE_GFX_BATCH_H

#include "uslscore/math/USFloat4.h"
#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USMetaVec4D.h"

#include <memory>

class KGEGfxTransforms;

//================================================================//
// KGEGfxBatch
//================================================================//
// The vertex batch: one 32768-byte client-memory buffer that callers fill
// primitive by primitive and that its drawer draws with one call per flush.
// Sized primitives (points, lines, triangles) are drawn when the batch
// holds as many as fit, strips, fans and loops at every end. A write that
// would pass the end of its primitive or of the batch drops the primitive,
// logged. Quads go in through one writer, as two triangles of the quad
// vertex (QuadVertex), through the CPU vertex and UV transforms of the
// transform frames the batch was made with when they are on. The device
// owns it, tells it the vertex size of the current format and draws it.
// Main thread only.
class KGEGfxBatch {
public:

	static constexpr u32 SIZE = 32768;
	static constexpr u32 NO_PRIM_TYPE = 0xffffffff;

	// What draws the batch's vertices: count of them, as primitives of the type.
	class Drawer {
	public:
		virtual void    DrawBatch               ( u32 primType, u32 count ) = 0;
	protected:
		                ~Drawer                 () = default;
	};

	// The quad writer's vertex, as the quad vertex format reads it; the
	// two-UV format appends a second UV pair.
	struct QuadVertex {
		USMetaVec4D < float >   mPoint;
		USMetaVec2D < float >   mUV;
		u32                     mColor;
	};

	// A quad: corners 0 to 3 of a 2-D quad, each scaled and offset to
	// ( x * xScale + xOff, y * yScale + yOff, zOff, 1 ), with their UVs and
	// one colour or a colour a corner, and a second UV set for the two-UV
	// vertex format.
	struct Quad {
		const USMetaVec2D < float >*    mCorners        = nullptr;
		const USMetaVec2D < float >*    mUVs            = nullptr;
		const USMetaVec2D < float >*    mSecondUVs      = nullptr;
		const u32*                      mCornerColors   = nullptr;  // null: mColor at every corner
		u32                             mColor          = 0xffffffff;
		float                           mXOff           = 0.0f;
		float                           mYOff           = 0.0f;
		float                           mZOff           = 0.0f;
		float                           mXScale         = 1.0f;
		float                           mYScale         = 1.0f;
	};

private:

	std::unique_ptr < u8 [] > mBuffer;
	u32                 mTop = 0;
	u32                 mPrimTop = 0;
	u32                 mPrimBase = 0;              // where the open primitive starts
	bool                mPrimOverflow = false;      // a write of the open primitive was refused
	u32                 mPrimCount = 0;
	u32                 mPrimSize = 0;              // vertices a primitive; 0: strips, fans, loops
	u32                 mPrimType = NO_PRIM_TYPE;
	u32                 mMaxPrims = 0;
	u32                 mVertexSize = 0;            // the current format's; 0 without one
	// The quad writer's room, kept ready by every setter of what it depends
	// on (primitive type, vertex size; UpdateQuadRoom): both triangles of a
	// quad go into the batch at once while mPrimCount is below the limit (0
	// when the primitives are not triangles of quad vertices) and mTop at
	// most mQuadTopMax.
	u32                 mQuadPrimLimit = 0;
	u32                 mQuadTopMax = 0;
	u32                 mQuadMaxPrims = 0;          // triangles of quad vertices the batch holds

	const KGEGfxTransforms& mTransforms;
	Drawer&             mDrawer;

	//----------------------------------------------------------------//
	bool            CheckWrite              ( u32 bytes );
	// The points are inlined where they are written, so they stay in
	// registers. Corners given as 4-D points stand in for the quad's own,
	// placed ones, wherever corners are taken (null: the quad's).
	__attribute__ (( always_inline ))
	inline void     CornerPoints            ( const USMetaVec4D < float >* corners, USFloat4 points [ 4 ]) const;
	__attribute__ (( always_inline ))
	inline void     Points                  ( const Quad& quad, const USMetaVec4D < float >* corners, USFloat4 points [ 4 ]) const;
	__attribute__ (( always_inline ))
	inline void     QuadPoints              ( const Quad& quad, USFloat4 points [ 4 ]) const;
	void            UpdateQuadRoom          ();
	__attribute__ (( always_inline ))
	inline void     WriteQuadAt             ( const Quad& quad, const USMetaVec4D < float >* corners );
	// The quad's triangles a primitive at a time.
	void            WriteQuadPrims          ( const Quad& quad, const USMetaVec4D < float >* corners );
	// Both triangles of a quad of one colour and no second UVs straight into
	// the batch, when they both fit and UVs skip the CPU; false otherwise.
	__attribute__ (( always_inline ))
	inline bool     WriteQuadTriangles      ( const Quad& quad, const USMetaVec4D < float >* corners );

public:

	//----------------------------------------------------------------//
	void            BeginPrim               ( u32 primType );
	// Drawn, and kept: nothing without a primitive type or a vertex format.
	void            DrawPrims               ();
	// Drawn and emptied.
	void            Flush                   ();
	// Emptied without drawing.
	void            Drop                    ();
	void            EndPrim                 ();
	u32             GetPrimCount            () const { return this->mPrimCount; }
	u32             GetPrimType             () const { return this->mPrimType; }
	const void*     GetVertices             () const { return this->mBuffer.get (); }
	u32             GetVertexTop            () const { return this->mTop; }
	void            RestartPrimBatch        ();
	// The primitive size of the type; a change of type draws the batch first.
	u32             SetPrimType             ( u32 primType );
	// The current vertex format's size: the device draws the batch before
	// it changes the format.
	void            SetVertexSize           ( u32 vertexSize );
	void            Write                   ( const void* value, u32 bytes );
	template < typename TYPE >
	void            Write                   ( const TYPE& value ) { this->Write ( &value, sizeof ( TYPE )); }
	// A point ( x, y, z, 1 ), through the CPU vertex matrix when it is on.
	void            WriteVertex             ( float x, float y, float z );
	// Triangles ( 0, 3, 2 ) and ( 0, 2, 1 ) of the quad, each in its own
	// primitive of the current type (triangles of the quad vertex format,
	// or of the two-UV one for a quad with second UVs).
	void            WriteQuad               ( const Quad& quad );
	// The same with corners given as 4-D points, taken as they are (through
	// the CPU vertex matrix when it is on): the look's corners, offsets and
	// scales are not read.
	void            WriteQuadPoints         ( const USMetaVec4D < float >* corners, const Quad& look );

	                KGEGfxBatch             ( const KGEGfxTransforms& transforms, Drawer& drawer );
	                KGEGfxBatch             ( const KGEGfxBatch& ) = delete;
	KGEGfxBatch&    operator =              ( const KGEGfxBatch& ) = delete;
};

#endif
