#ifndef KGE_GLYPH_SET_H
#define KGE_GLYPH_SET_H

#include "kgecore/text/KGEGlyph.h"

#include <map>

//================================================================//
// KGEGlyphSet
//================================================================//
// The glyphs of one font at one size, with the line metrics of that size.
// Codes asked for but not yet rendered wait as pending until the font's
// cache renders them.
class KGEGlyphSet {
private:

	std::map < u32, KGEGlyph >  mGlyphs;
	std::vector < u32 >         mPending;

public:

	float               mSize = 0.0f;
	float               mHeight = 0.0f;     // line height
	float               mAscent = 0.0f;

	//----------------------------------------------------------------//
	void                AffirmGlyph         ( u32 code );
	KGEGlyph&           EditGlyph           ( u32 code );
	const KGEGlyph*     GetGlyph            ( u32 code ) const;
	// The codes waiting to be rendered; the caller renders them.
	std::vector < u32 > TakePending         ();
};

#endif
