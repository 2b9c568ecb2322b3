#ifndef KGE_GLYPH_H
#define KGE_GLYPH_H

#include "uslscore/math/USMetaVec2D.h"
#include "zlcore/zl_types.h"

#include <vector>

class KGETextureBase;

//================================================================//
// KGEGlyph
//================================================================//
// One character of a glyph set: its metrics, where it lies on its cache page
// and the kerning against the characters that may follow it.
class KGEGlyph {
public:

	struct Kerning {
		u32                     mNextCode;
		USMetaVec2D < float >   mOffset;
	};

	u32                 mCode = 0;
	float               mWidth = 0.0f;
	float               mHeight = 0.0f;
	float               mAdvanceX = 0.0f;
	float               mBearingX = 0.0f;
	float               mBearingY = 0.0f;
	float               mSrcX = 0.0f;       // on the page, in texels
	float               mSrcY = 0.0f;
	u32                 mPageID = 0;
	std::vector < Kerning > mKernings;

	//----------------------------------------------------------------//
	// One quad with its top left at the pen less the bearings, the texture
	// bound on unit 0.
	void                    Draw            ( KGETextureBase& texture, float x, float y, float scale ) const;
	USMetaVec2D < float >   GetKerning      ( u32 nextCode ) const;
};

#endif
