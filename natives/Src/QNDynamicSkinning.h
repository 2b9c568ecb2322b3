#ifndef QN_DYNAMIC_SKINNING_H
#define QN_DYNAMIC_SKINNING_H

#include "uslscore/math/USAffine3D.h"
#include "uslscore/util/USLeanArray.h"

//================================================================//
// QNDynamicSkinning
//================================================================//
// The draw of meshes skinned by more joints than a shader's palette holds:
// a batch's vertices are copied into one client-memory buffer with their
// joint numbers renumbered into a palette of their own, in the order the
// batch first uses them. A vertex is nine floats: position and UV (copied
// as they are), two joint numbers and their two weights. A batch ends
// before the triangle that would need a 51st joint. Joint numbers are read
// with saturation; an influence whose joint is not a number, negative or
// not one of the mesh's joints is dropped (slot 0, weight 0), as is one
// whose weight is not above 0 (slot 0, weight kept). One process-wide
// instance, used by the render thread only.
class QNDynamicSkinning {
public:

	static constexpr u32 MAX_PALETTE    = 50;
	static constexpr u32 VERTEX_FLOATS  = 9;
	static constexpr u32 VERTEX_SIZE    = VERTEX_FLOATS * sizeof ( float );
	static constexpr u16 NOT_MAPPED     = 0xFFFF;

private:

	USLeanArray < float >   mVertices;          // the copies, at the source's positions
	USLeanArray < u32 >     mWritten;           // one bit a vertex: copied in this batch
	USLeanArray < u16 >     mJointMap;          // skin joint -> palette slot
	USAffine3D              mPalette [ MAX_PALETTE ];
	u32                     mBoneCount = 0;
	bool                    mActive = false;

	const float*            mSource = nullptr;
	u32                     mSourceVertices = 0;
	const USAffine3D*       mSkinMatrices = nullptr;
	u32                     mSkinJointCount = 0;

	//----------------------------------------------------------------//
	u32             CountNewJoints          ( const u16* indices, u32 count, u32* joints ) const;
	s32             JointOf                 ( const float* vertex, u32 influence ) const;
	void            WriteVertex             ( u32 vertex );

public:

	static QNDynamicSkinning& Get           ();

	//----------------------------------------------------------------//
	// Copies the subset's vertices for the indices in whole triangles, up to
	// the first triangle whose new joints would not fit the palette; answers
	// the indices taken. An index beyond the source's vertices is skipped.
	u32             Add                     ( const u16* indices, u32 count );
	// Starts a batch over a mesh's vertices (source: vertexCount vertices of
	// VERTEX_FLOATS floats) and skin matrices.
	void            Begin                   ( const float* source, u32 vertexCount, const USAffine3D* skinMatrices, u32 skinJointCount );
	void            End                     () { this->mActive = false; }
	u32             GetBoneCount            () const { return this->mBoneCount; }
	const USAffine3D* GetPalette            () const { return this->mPalette; }
	const float*    GetVertices             () const { return this->mVertices.Data (); }
	bool            IsActive                () const { return this->mActive; }
	// Starts the next batch over the same mesh.
	void            Restart                 ();
	// Frees the buffers (the GL context went).
	void            Release                 ();
};

#endif
