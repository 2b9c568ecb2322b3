#ifndef KGE_GFX_TRANSFORMS_H
#define KGE_GFX_TRANSFORMS_H

#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USFloat4.h"
#include "uslscore/math/USFrustum.h"
#include "uslscore/math/USMatrix4x4.h"

//================================================================//
// KGEGfxTransforms
//================================================================//
// The device's transform frames: the world, view and projection matrices,
// the range of frames the CPU takes vertices through and their product
// (with the partial products it is formed from, kept while valid), the UV
// transform and the frames it applies between, the cached inverse view, the
// billboard matrix and the view volume. It only computes: the device sends
// what changed to the shader. Main thread only.
class KGEGfxTransforms {
public:

	enum {
		VTX_WORLD,
		VTX_VIEW,
		VTX_PROJ,
		TOTAL_VTX_TRANSFORMS,
	};

	// vertex frames: transform i maps frame i to frame i + 1
	enum {
		VTX_FRAME_MODEL,
		VTX_FRAME_WORLD,
		VTX_FRAME_VIEW,
		VTX_FRAME_CLIP,
	};

private:

	USMatrix4x4         mVertexTransforms [ TOTAL_VTX_TRANSFORMS ];
	USMatrix4x4         mPartialProducts [ TOTAL_VTX_TRANSFORMS ];
	bool                mPartialValid [ TOTAL_VTX_TRANSFORMS ] = { false, false, false };
	u32                 mVertexInputFrame = 0;
	u32                 mVertexOutputFrame = 0;
	USMatrix4x4         mCpuVertexTransformMtx;
	bool                mCpuVertexTransform = false;
	USMatrix4x4         mUVTransform;
	u32                 mUVInputFrame = 0;
	u32                 mUVOutputFrame = 0;
	bool                mCpuUVTransform = false;
	USMatrix4x4         mInverseView;
	bool                mInverseViewValid = false;
	USMatrix4x4         mBillboardMtx;
	USFrustum           mViewVolume;

	//----------------------------------------------------------------//
	// AFFINE: the columns' last lanes are 0, 0, 0, 1 (an affine world).
	template < bool AFFINE >
	bool            SetWorldColumns         ( USFloat4 c0, USFloat4 c1, USFloat4 c2, USFloat4 c3 );
	// The world through the general setter, out of the way of the common path.
	__attribute__ (( noinline ))
	void            SetWorldMatrix          ( USFloat4 c0, USFloat4 c1, USFloat4 c2, USFloat4 c3 );
	void            SetVertexTransformChecked ( u32 id, const USMatrix4x4& mtx );
	void            UpdateCPUVertexMatrix   ();

public:

	//----------------------------------------------------------------//
	void            ForgetInverseView       () { this->mInverseViewValid = false; }
	const USMatrix4x4& GetBillboardMatrix   () const { return this->mBillboardMtx; }
	void            GetCPUUVFrames          ( u32& input, u32& output ) const;
	void            GetCPUVertexFrames      ( u32& input, u32& output ) const;
	const USMatrix4x4& GetCPUVertexMatrix   () const { return this->mCpuVertexTransformMtx; }
	const USMatrix4x4& GetInverseViewMatrix ();
	const USMatrix4x4& GetUVTransform       () const { return this->mUVTransform; }
	const USMatrix4x4& GetVertexTransform   ( u32 id ) const;
	USMatrix4x4     GetViewProjMatrix       () const;
	const USFrustum& GetViewVolume          () const { return this->mViewVolume; }
	bool            IsCPUVertexTransformOn  () const { return this->mCpuVertexTransform; }
	bool            IsCPUUVTransformOn      () const { return this->mCpuUVTransform; }
	void            RebuildFrustum          ();
	// World and view the identity, the projection given, the UV, CPU vertex
	// and billboard matrices the identity and no CPU vertex frames; the
	// flags and partial products keep their state until the next setter.
	void            ResetForDefaultView     ( const USMatrix4x4& proj );
	void            ResetBillboardMatrix    () { this->mBillboardMtx.Ident (); }
	void            SetBillboardMatrix      ( const USMatrix4x4& mtx ) { this->mBillboardMtx = mtx; }
	// True when the frames changed (UpdateUVTransform is then due).
	bool            SetCPUUVFrames          ( u32 input, u32 output );
	void            SetCPUVertexFrames      ( u32 input, u32 output );
	// True when the matrix changed (UpdateUVTransform is then due).
	bool            SetUVTransform          ( const USMatrix4x4& mtx );
	// False for an id beyond the table, which is logged and ignored.
	bool            SetVertexTransform      ( u32 id, const USMatrix4x4& mtx );
	// SetVertexTransform ( VTX_WORLD, world ), with only the world's product
	// with the view and projection formed again when that is valid. True
	// when the general setter took it (the shader is then due its transforms).
	bool            SetWorldTransform       ( const USMatrix4x4& world );
	// The affine world with the row 0, 0, 0, 1 below it, as the matrix form.
	bool            SetWorldTransform       ( const USAffine3D& world );
	void            UpdateUVTransform       ();

	                KGEGfxTransforms        ();
};

#endif
