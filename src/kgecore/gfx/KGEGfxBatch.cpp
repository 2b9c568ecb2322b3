#include "kgecore/gfx/KGEGfxBatch.h"
#include "kgecore/gfx/KGEGLFuncs.h"
#include "kgecore/gfx/KGEGfxTransforms.h"
#include "kgecore/core/KGELogMgr.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The two triangles of a quad, as corner indices.
const u32 QUAD_TRIANGLES [ 2 ][ 3 ] = {{ 0, 3, 2 }, { 0, 2, 1 }};

const u32 QUAD_VERTEX_BYTES = sizeof ( KGEGfxBatch::QuadVertex );
const u32 QUAD_TRIANGLE_BYTES = 3 * QUAD_VERTEX_BYTES;
static_assert ( QUAD_VERTEX_BYTES == 28, "the quad vertex format reads 28 packed bytes" );

//----------------------------------------------------------------//
u32 PrimSize ( u32 primType ) {
	switch ( primType ) {
		case GL_POINTS:     return 1;
		case GL_LINES:      return 2;
		case GL_TRIANGLES:  return 3;
	}
	return 0;
}

//----------------------------------------------------------------//
USMetaVec2D < float > TransformUV ( const USMatrix4x4& mtx, const USMetaVec2D < float >& uv ) {
	USMetaVec2D < float > out;
	out.Init ( mtx.m [ 0 ] * uv.mX + mtx.m [ 4 ] * uv.mY + mtx.m [ 12 ], mtx.m [ 1 ] * uv.mX + mtx.m [ 5 ] * uv.mY + mtx.m [ 13 ]);
	return out;
}

} // namespace

//================================================================//
// KGEGfxBatch: primitives
//================================================================//

//----------------------------------------------------------------//
void KGEGfxBatch::BeginPrim ( u32 primType ) {
	this->SetPrimType ( primType );
	this->RestartPrimBatch ();
}

//----------------------------------------------------------------//
// A write that would pass the end of the open primitive (of a sized type) or
// of the batch is refused; the primitive is dropped when it closes. The
// batch may fill exactly to its last byte.
bool KGEGfxBatch::CheckWrite ( u32 bytes ) {

	if ( this->mPrimOverflow ) return false;
	u32 limit = this->mPrimSize ? std::min ( this->mPrimTop, SIZE ) : SIZE;
	if (( bytes <= limit ) && ( this->mTop <= limit - bytes )) return true;

	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGfxDevice: a primitive does not fit into the vertex batch (%u bytes written, %u more refused, room for %u)", this->mTop - this->mPrimBase, bytes, limit - this->mPrimBase );
	this->mPrimOverflow = true;
	return false;
}

//----------------------------------------------------------------//
void KGEGfxBatch::Drop () {
	this->mTop = 0;
	this->mPrimTop = 0;
	this->mPrimBase = 0;
	this->mPrimCount = 0;
}

//----------------------------------------------------------------//
// Sized primitives flush when the batch holds as many as fit; strips, fans
// and loops draw at every end.
void KGEGfxBatch::EndPrim () {

	if ( this->mPrimOverflow ) {
		this->mTop = this->mPrimBase;
		this->mPrimOverflow = false;
		return;
	}
	if ( this->mPrimSize ) {
		this->mTop = this->mPrimTop;
	}
	++this->mPrimCount;
	if (( this->mPrimSize == 0 ) || ( this->mPrimCount >= this->mMaxPrims )) {
		this->Flush ();
	}
}

//----------------------------------------------------------------//
void KGEGfxBatch::DrawPrims () {

	if (( this->mPrimType != NO_PRIM_TYPE ) && this->mVertexSize ) {
		u32 count = this->mPrimSize ? this->mPrimCount * this->mPrimSize : this->mTop / this->mVertexSize;
		if ( count ) {
			this->mDrawer.DrawBatch ( this->mPrimType, count );
		}
	}
}

//----------------------------------------------------------------//
void KGEGfxBatch::Flush () {
	this->DrawPrims ();
	this->Drop ();
}

//----------------------------------------------------------------//
// Capacity and the end of the next primitive, for the current type and
// vertex size. Without a vertex format no sized primitive can be written.
void KGEGfxBatch::RestartPrimBatch () {

	this->mPrimBase = this->mTop;
	this->mPrimTop = this->mTop;
	this->mPrimOverflow = false;
	if ( !this->mPrimSize ) return;

	if ( !this->mVertexSize ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGfxDevice: a primitive was begun without a vertex format" );
		this->mMaxPrims = 0;
		return;
	}
	u32 bytes = this->mPrimSize * this->mVertexSize;
	this->mMaxPrims = SIZE / bytes;
	this->mPrimTop = this->mTop + bytes;
}

//----------------------------------------------------------------//
u32 KGEGfxBatch::SetPrimType ( u32 primType ) {

	if ( this->mPrimType != primType ) {
		this->Flush ();
		this->mPrimType = primType;
		this->mPrimSize = PrimSize ( primType );
		this->UpdateQuadRoom ();
	}
	return this->mPrimSize;
}

//----------------------------------------------------------------//
void KGEGfxBatch::SetVertexSize ( u32 vertexSize ) {

	this->mVertexSize = vertexSize;
	this->UpdateQuadRoom ();
}

//----------------------------------------------------------------//
// WriteQuadTriangles's limits: a quad fits while mPrimCount + 1 is below
// the batch's count of quad triangles and mTop + both triangles' bytes
// is within the batch.
void KGEGfxBatch::UpdateQuadRoom () {

	const u32 maxPrims = SIZE / QUAD_TRIANGLE_BYTES;
	const bool quads = ( this->mPrimSize == 3 ) && ( this->mVertexSize == QUAD_VERTEX_BYTES );
	this->mQuadMaxPrims = maxPrims;
	this->mQuadPrimLimit = quads ? maxPrims - 1 : 0;
	this->mQuadTopMax = quads ? SIZE - 2 * QUAD_TRIANGLE_BYTES : 0;
}

//----------------------------------------------------------------//
void KGEGfxBatch::Write ( const void* value, u32 bytes ) {

	if ( !this->CheckWrite ( bytes )) return;
	memcpy ( this->mBuffer.get () + this->mTop, value, bytes );
	this->mTop += bytes;
}

//----------------------------------------------------------------//
void KGEGfxBatch::WriteVertex ( float x, float y, float z ) {

	USMetaVec4D < float > vertex;
	vertex.Init ( x, y, z, 1.0f );
	if ( this->mTransforms.IsCPUVertexTransformOn ()) {
		this->mTransforms.GetCPUVertexMatrix ().Transform ( vertex );
	}
	this->Write ( vertex );
}

//================================================================//
// KGEGfxBatch: quads
//================================================================//

//----------------------------------------------------------------//
// Each point as a 4-vector through the CPU vertex matrix when it is on, as
// USMatrix4x4::Transform takes it.
inline void KGEGfxBatch::CornerPoints ( const USMetaVec4D < float >* corners, USFloat4 points [ 4 ]) const {

	const bool transform = this->mTransforms.IsCPUVertexTransformOn ();
	const USMatrix4x4& mtx = this->mTransforms.GetCPUVertexMatrix ();
	for ( u32 i = 0; i < 4; ++i ) {
		const USFloat4 point = USFloat4::Load ( &corners [ i ].mX );
		points [ i ] = transform ? mtx.Apply ( point.Lane < 0 >(), point.Lane < 1 >(), point.Lane < 2 >(), point.Lane < 3 >()) : point;
	}
}

//----------------------------------------------------------------//
// The corners scaled, offset and lifted to 4-D points, through the CPU
// vertex matrix when it is on.
inline void KGEGfxBatch::QuadPoints ( const Quad& quad, USFloat4 points [ 4 ]) const {

	// x * xScale + xOff and y * yScale + yOff of corners 0 and 1, then 2 and 3
	const float scale [ 4 ] = { quad.mXScale, quad.mYScale, quad.mXScale, quad.mYScale };
	const float offset [ 4 ] = { quad.mXOff, quad.mYOff, quad.mXOff, quad.mYOff };
	const USFloat4 pairs [ 2 ] = {
		( USFloat4::Load ( &quad.mCorners [ 0 ].mX ) * USFloat4::Load ( scale )) + USFloat4::Load ( offset ),
		( USFloat4::Load ( &quad.mCorners [ 2 ].mX ) * USFloat4::Load ( scale )) + USFloat4::Load ( offset ),
	};
	if ( this->mTransforms.IsCPUVertexTransformOn ()) {
		const USMatrix4x4& mtx = this->mTransforms.GetCPUVertexMatrix ();
		const USFloat4 z = USFloat4::Splat ( quad.mZOff );
		const USFloat4 one = USFloat4::Splat ( 1.0f );
		points [ 0 ] = mtx.Apply ( pairs [ 0 ].Lane < 0 >(), pairs [ 0 ].Lane < 1 >(), z, one );
		points [ 1 ] = mtx.Apply ( pairs [ 0 ].Lane < 2 >(), pairs [ 0 ].Lane < 3 >(), z, one );
		points [ 2 ] = mtx.Apply ( pairs [ 1 ].Lane < 0 >(), pairs [ 1 ].Lane < 1 >(), z, one );
		points [ 3 ] = mtx.Apply ( pairs [ 1 ].Lane < 2 >(), pairs [ 1 ].Lane < 3 >(), z, one );
		return;
	}
	const float zw [ 4 ] = { quad.mZOff, 1.0f, quad.mZOff, 1.0f };
	const USFloat4 tail = USFloat4::Load ( zw );
	points [ 0 ] = USFloat4::Pick < 0, 1, 0, 1 >( pairs [ 0 ], tail );
	points [ 1 ] = USFloat4::Pick < 2, 3, 0, 1 >( pairs [ 0 ], tail );
	points [ 2 ] = USFloat4::Pick < 0, 1, 0, 1 >( pairs [ 1 ], tail );
	points [ 3 ] = USFloat4::Pick < 2, 3, 0, 1 >( pairs [ 1 ], tail );
}

//----------------------------------------------------------------//
// The quad's corners placed, or the 4-D points given in their stead.
inline void KGEGfxBatch::Points ( const Quad& quad, const USMetaVec4D < float >* corners, USFloat4 points [ 4 ]) const {
	if ( corners ) {
		this->CornerPoints ( corners, points );
	}
	else {
		this->QuadPoints ( quad, points );
	}
}

//----------------------------------------------------------------//
void KGEGfxBatch::WriteQuad ( const Quad& quad ) {
	this->WriteQuadAt ( quad, nullptr );
}

//----------------------------------------------------------------//
// Straight into the batch when both triangles fit there; else a primitive
// at a time. Each works its points out where it writes them, so that they
// stay in registers.
inline void KGEGfxBatch::WriteQuadAt ( const Quad& quad, const USMetaVec4D < float >* corners ) {
	if ( !this->WriteQuadTriangles ( quad, corners )) {
		this->WriteQuadPrims ( quad, corners );
	}
}

//----------------------------------------------------------------//
void KGEGfxBatch::WriteQuadPoints ( const USMetaVec4D < float >* corners, const Quad& look ) {
	this->WriteQuadAt ( look, corners );
}

//----------------------------------------------------------------//
// Takes the second UVs and the corner colours, transforms the UVs on the CPU
// and refuses what does not fit the current type and format.
void KGEGfxBatch::WriteQuadPrims ( const Quad& quad, const USMetaVec4D < float >* corners ) {

	USFloat4 points [ 4 ];
	this->Points ( quad, corners, points );
	const bool uvTransform = this->mTransforms.IsCPUUVTransformOn ();

	for ( const u32* triangle : QUAD_TRIANGLES ) {
		this->RestartPrimBatch ();
		for ( u32 k = 0; k < 3; ++k ) {
			const u32 corner = triangle [ k ];
			float point [ 4 ];
			points [ corner ].Store ( point );
			this->Write ( point );
			this->Write ( uvTransform ? TransformUV ( this->mTransforms.GetUVTransform (), quad.mUVs [ corner ]) : quad.mUVs [ corner ]);
			this->Write ( quad.mCornerColors ? quad.mCornerColors [ corner ] : quad.mColor );
			if ( quad.mSecondUVs ) {
				this->Write ( quad.mSecondUVs [ corner ]);
			}
		}
		this->EndPrim ();
	}
}

//----------------------------------------------------------------//
// The bytes, counts and flush of the two primitives written one by one.
inline bool KGEGfxBatch::WriteQuadTriangles ( const Quad& quad, const USMetaVec4D < float >* corners ) {

	const u32 top = this->mTop;
	const u32 primCount = this->mPrimCount;
	if (( primCount >= this->mQuadPrimLimit ) || ( top > this->mQuadTopMax )) return false;
	if ( quad.mSecondUVs || quad.mCornerColors || this->mTransforms.IsCPUUVTransformOn ()) return false;

	USFloat4 points [ 4 ];
	this->Points ( quad, corners, points );
	// read once: the byte stores below may alias anything, the quad and the
	// batch too
	const USMetaVec2D < float >* uvs = quad.mUVs;
	const u32 color = quad.mColor;
	const u32 maxPrims = this->mQuadMaxPrims;
	u8* out = this->mBuffer.get () + top;
	for ( const u32* triangle : QUAD_TRIANGLES ) {
		for ( u32 k = 0; k < 3; ++k ) {
			const u32 corner = triangle [ k ];
			points [ corner ].Store ( out + offsetof ( QuadVertex, mPoint ));
			memcpy ( out + offsetof ( QuadVertex, mUV ), &uvs [ corner ], sizeof ( uvs [ corner ]));
			memcpy ( out + offsetof ( QuadVertex, mColor ), &color, sizeof ( u32 ));
			out += QUAD_VERTEX_BYTES;
		}
	}

	this->mPrimBase = top + QUAD_TRIANGLE_BYTES;
	this->mTop = top + 2 * QUAD_TRIANGLE_BYTES;
	this->mPrimTop = this->mTop;
	this->mPrimOverflow = false;
	this->mMaxPrims = maxPrims;
	this->mPrimCount = primCount + 2;
	if ( primCount + 2 >= maxPrims ) {
		this->Flush ();
	}
	return true;
}

//================================================================//
// KGEGfxBatch: construction
//================================================================//

//----------------------------------------------------------------//
KGEGfxBatch::KGEGfxBatch ( const KGEGfxTransforms& transforms, Drawer& drawer ) :
	mBuffer ( new u8 [ SIZE ]),
	mTransforms ( transforms ),
	mDrawer ( drawer ) {
}
