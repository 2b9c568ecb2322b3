#ifndef KGE_SURFACE_SAMPLER_2D_H
#define KGE_SURFACE_SAMPLER_2D_H

#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USRect.h"
#include "uslscore/math/USSurface2D.h"

class KGETransformBase;

//================================================================//
// KGESurfaceSampler2D
//================================================================//
// Collects up to 256 collision segments lying in a world rectangle, each
// converted into the sampler's own frame and tagged with the object it came
// from. A source's segments come in its model coordinates and are tested
// against the rectangle as the source sees it. Meant to live for one query:
// Init, then per source SetSourcePrim and its segments. Allocates nothing.
class KGESurfaceSampler2D {
public:

	static constexpr u32 MAX_SURFACES = 256;

	struct Entry {
		USSurface2D         mSurface;
		KGETransformBase*   mSource;
	};

private:

	USRect              mWorldRect;
	USRect              mLocalRect;
	USAffine3D          mWorldToSampler;
	USAffine3D          mSourceToSampler;
	KGETransformBase*   mSource = nullptr;
	Entry               mSurfaces [ MAX_SURFACES ];
	u32                 mCount = 0;

	//----------------------------------------------------------------//
	void            AddSurface              ( const USRect& rect, const USAffine3D& mtx, float x0, float y0, float x1, float y1 );

public:

	//----------------------------------------------------------------//
	void            AddSurfaceFromLocal     ( float x0, float y0, float x1, float y1 );
	void            AddSurfaceFromWorld     ( float x0, float y0, float x1, float y1 );
	u32             GetCount                () const { return this->mCount; }
	const USRect&   GetLocalRect            () const { return this->mLocalRect; }
	const Entry&    GetSurface              ( u32 i ) const { return this->mSurfaces [ i ]; }
	void            Init                    ( const USAffine3D& worldToSampler, const USRect& worldRect );
	void            Reset                   () { this->mCount = 0; }
	// Back to world coordinates for the next segments; the source stays.
	void            ResetSourceFrame        ();
	void            SetSourcePrim           ( KGETransformBase* source );

	                KGESurfaceSampler2D     ();
};

#endif
