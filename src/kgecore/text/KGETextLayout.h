#ifndef KGE_TEXT_LAYOUT_H
#define KGE_TEXT_LAYOUT_H

#include "uslscore/math/USRect.h"
#include "zlcore/zl_types.h"

#include <string>
#include <vector>

class KGEAnimCurve;
class KGEGlyph;
class KGETextStyle;
class KGETextureBase;

//================================================================//
// KGETextSpanRecord
//================================================================//
// A byte range of the text drawn in one style; tag bytes belong to none.
struct KGETextSpanRecord {
	u32             mBase;      // the first byte
	u32             mTop;       // one past the last byte
	KGETextStyle*   mStyle;
};

//================================================================//
// KGETextSpriteRecord
//================================================================//
// One glyph of the page: after layout x is its origin and y its baseline.
struct KGETextSpriteRecord {
	const KGEGlyph*     mGlyph;
	KGETextStyle*       mStyle;
	KGETextureBase*     mTexture;   // of the glyph, from the style's font
	u32                 mIndex;     // of the character in the string
	float               mX;
	float               mY;
	float               mScale;
	u32                 mColor;     // packed, red in the low byte
	u32                 mFlags;
};

//================================================================//
// KGETextLineRecord
//================================================================//
// One line of the page: its sprites and its box (from the line's left edge
// to the right edge of its last glyph), moved by the alignment.
struct KGETextLineRecord {
	u32                 mStart;
	u32                 mSize;
	USRect              mRect;
	float               mAscent;
};

//================================================================//
// KGETextLayout
//================================================================//
// One page of styled text as a value: what the designer reads (the text,
// its style spans, the frame, the settings and the byte where the page
// begins) and what it writes (the page's sprites and lines, where the next
// page begins and whether text remains after it). It holds nothing of its
// own: the styles of its spans and its curves are kept alive by whoever
// fills it, and its sprites point at glyphs of those styles' fonts.
class KGETextLayout {
public:

	enum {
		LEFT_JUSTIFY,
		CENTER_JUSTIFY,
		RIGHT_JUSTIFY,
	};

	enum {
		WORD_BREAK_NONE,
		WORD_BREAK_CHAR,
	};

	// What is laid out.
	std::string     mText;                  // UTF-8, with its mark-up
	std::vector < KGETextSpanRecord > mSpans;
	USRect          mFrame = { 0.0f, 0.0f, 0.0f, 0.0f };     // as set, not ordered
	u32             mHAlign = LEFT_JUSTIFY;
	u32             mVAlign = LEFT_JUSTIFY;     // the same values: top, centre, bottom
	float           mLineSpacing = 0.0f;    // extra space below every line
	float           mGlyphScale = 1.0f;
	u32             mWordBreak = WORD_BREAK_NONE;
	std::vector < KGEAnimCurve* > mCurves;  // line i bends along slot i modulo the count; slots may be empty
	u32             mCurrentPage = 0;       // byte index of the page's start

	// What the layout made of it.
	std::vector < KGETextSpriteRecord > mSprites;
	std::vector < KGETextLineRecord > mLines;
	u32             mNextPage = 0;
	bool            mMore = false;          // text remains after the page

	//----------------------------------------------------------------//
	void            AddLine                 ( u32 start, u32 size, const USRect& rect, float ascent );
	void            AddSpan                 ( u32 base, u32 top, KGETextStyle& style );
	// The sprite takes the style's colour as it is now.
	void            AddSprite               ( u32 index, const KGEGlyph& glyph, KGETextStyle& style, float x, float y, float scale );
	// No sprites, no lines, no more text: before a page is laid out.
	void            ClearResults            ();
};

#endif
