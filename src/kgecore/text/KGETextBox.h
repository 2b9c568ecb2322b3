#ifndef KGE_TEXT_BOX_H
#define KGE_TEXT_BOX_H

#include "kgecore/node/KGENode.h"
#include "kgecore/text/KGETextStyleRef.h"
#include "uslscore/math/USRect.h"

#include <map>
#include <string>
#include <vector>

class KGEAnimCurve;
class KGEGlyph;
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
// KGETextBox
//================================================================//
// Text with its style mark-up, the styles it names, the spans styling cut
// it into, and the sprites and lines of its current page's layout inside
// the frame; scripts reach none of it yet. Every style the box holds, named
// or made for a colour tag, is a retained member and a node the box depends
// on, so that a style's change reaches the box.
class KGETextBox :
	public virtual KGENode {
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

	USRect          mFrame = { 0.0f, 0.0f, 0.0f, 0.0f };     // as set, not ordered
	float           mLineSpacing = 0.0f;
	float           mGlyphScale = 1.0f;
	u32             mHAlign = LEFT_JUSTIFY;
	u32             mVAlign = LEFT_JUSTIFY;
	u32             mWordBreak = WORD_BREAK_NONE;
	u32             mCurrentPage = 0;       // byte index of the page's start
	u32             mNextPage = 0;
	bool            mMore = false;          // text remains after the page

private:

	std::vector < KGEAnimCurve* > mCurves;  // retained members; slots may be empty
	std::vector < KGETextSpriteRecord > mSprites;
	std::vector < KGETextLineRecord > mLines;

	std::string     mText;
	std::map < std::string, KGETextStyleRef > mStyleTable;     // the empty name holds the default
	std::vector < KGETextStyleRef > mColoredStyles;
	std::vector < KGETextSpanRecord > mSpans;

	//----------------------------------------------------------------//
	void            HoldStyle               ( KGETextStyle& style );
	void            LetGoOfStyle            ( KGETextStyle& style );

public:

	KGE_LUA_FACTORY_CLASS ( KGETextBox )

	//----------------------------------------------------------------//
	void            AddLine                 ( u32 start, u32 size, const USRect& rect, float ascent );
	void            AddSpan                 ( u32 base, u32 top, KGETextStyle& style );
	void            AddSprite               ( u32 index, const KGEGlyph& glyph, KGETextStyle& style, float x, float y, float scale );
	void            BindCurve               ( u32 slot, KGEAnimCurve* curve );
	void            ClearLayout             ();
	void            ClearSpans              () { this->mSpans.clear (); }
	// A copy of the text; the styling is reset.
	void            AssignText              ( const char* text );
	// The name (null: the empty name) holds the style; null removes it.
	void            BindStyle               ( const char* name, KGETextStyle* style );
	void            BindDefaultStyle        ( KGETextStyle* style ) { this->BindStyle ( "", style ); }
	// A new style copied from the given one, held as a coloured style.
	KGETextStyle&   CopyStyle               ( KGETextStyle& style );
	KGETextStyle*   DefaultStyle            () { return this->FindStyle ( "" ); }
	// The style of the name, else the default style; null without one.
	KGETextStyle*   FindStyle               ( const char* name );
	const std::vector < KGEAnimCurve* >& GetCurves () const { return this->mCurves; }
	std::vector < KGETextLineRecord >& GetLines () { return this->mLines; }
	const std::vector < KGETextSpanRecord >& GetSpans () const { return this->mSpans; }
	std::vector < KGETextSpriteRecord >& GetSprites () { return this->mSprites; }
	const char*     GetText                 () const { return this->mText.c_str (); }
	// Lets go of every curve and makes count empty slots.
	void            ReserveCurveSlots       ( u32 count );
	// Lets go of the coloured styles and the spans.
	void            ResetStyling            ();

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGETextBox              ();
	                ~KGETextBox             () override;
};

#endif
