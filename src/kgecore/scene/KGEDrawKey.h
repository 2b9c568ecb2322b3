#ifndef KGE_DRAW_KEY_H
#define KGE_DRAW_KEY_H

#include "kgecore/gfx/KGEBlendFactors.h"

class KGEGfxState;
class KGEMaterial;
class KGEShader;

//================================================================//
// KGEDrawKey
//================================================================//
// What a prop's graphics state is loaded from, resolved (the prop's
// material, shader and texture over its deck's) and compared whole: a layer
// draws consecutive props with equal keys that join runs over the state the
// first of them loaded. Colour, transform and index are no part of it: they
// go into each prop's vertices. The scissor rectangle is keyed by what
// chooses it, the prop's own rectangle and the layer it stands in. The prop
// builds its key again only after one of these inputs changed.
struct KGEDrawKey {

	const KGEMaterial*  mMaterial = nullptr;
	const KGEShader*    mShader = nullptr;
	const KGEGfxState*  mTexture = nullptr;
	const void*         mScissorRect = nullptr;
	const void*         mLayer = nullptr;
	KGEBlendFactors     mBlendMode;
	s32                 mCullMode = 0;
	s32                 mDepthTest = 0;
	bool                mDepthMask = true;
	// the prop's deck writes its items into a run (only quads, no UV
	// transform, grid or secondary UVs, a class that draws as a prop does);
	// a prop whose key does not join runs draws alone
	bool                mJoinsRuns = false;

	//----------------------------------------------------------------//
	bool operator == ( const KGEDrawKey& other ) const {
		return ( this->mTexture == other.mTexture )
			&& ( this->mShader == other.mShader )
			&& ( this->mMaterial == other.mMaterial )
			&& ( this->mScissorRect == other.mScissorRect )
			&& ( this->mLayer == other.mLayer )
			&& ( this->mBlendMode == other.mBlendMode )
			&& ( this->mCullMode == other.mCullMode )
			&& ( this->mDepthTest == other.mDepthTest )
			&& ( this->mDepthMask == other.mDepthMask )
			&& ( this->mJoinsRuns == other.mJoinsRuns );
	}
	bool operator != ( const KGEDrawKey& other ) const { return !( *this == other ); }
};

#endif
