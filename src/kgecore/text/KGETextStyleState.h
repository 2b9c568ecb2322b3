#ifndef KGE_TEXT_STYLE_STATE_H
#define KGE_TEXT_STYLE_STATE_H

#include "zlcore/zl_types.h"

class KGEFont;

//================================================================//
// KGETextStyleState
//================================================================//
// How a run of text looks: font (not owned here), size asked of the font,
// extra scale and packed colour (red in the low byte). Text boxes keep a
// copy beside each style they use to notice changes that need a layout.
class KGETextStyleState {
public:

	KGEFont*        mFont = nullptr;
	float           mSize = 0.0f;
	float           mScale = 1.0f;
	u32             mColor = 0xFFFFFFFF;

	//----------------------------------------------------------------//
	// Only the font and the size move glyphs.
	bool NeedsLayout ( const KGETextStyleState& other ) const {
		return ( this->mFont != other.mFont ) || ( this->mSize != other.mSize );
	}
};

#endif
