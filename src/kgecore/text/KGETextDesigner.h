#ifndef KGE_TEXT_DESIGNER_H
#define KGE_TEXT_DESIGNER_H

#include "uslscore/math/USRect.h"
#include "zlcore/zl_types.h"

class KGEGlyph;
class KGEGlyphSet;
class KGETextLayout;
class KGETextStyle;

//================================================================//
// KGETextDesigner
//================================================================//
// Lays out one page of a layout record from its spans: glyph sprites on
// lines that break at spaces (or anywhere, with WORD_BREAK_CHAR), until a
// line no longer fits the frame; then the lines are aligned and bent along
// the record's curves. A word wider than the frame is broken where it
// overruns, and a page always keeps its first line, so every page makes
// progress. The record's inputs alone decide its results.
class KGETextDesigner {
public:

	static bool     IsControlChar           ( u32 c ) { return ( c == 0 ) || ( c == '\t' ) || ( c == '\n' ) || ( c == '\r' ); }
	static bool     IsSpaceChar             ( u32 c ) { return c == ' '; }

	// The record's results afresh: its current page laid out.
	static void     LayOutPage              ( KGETextLayout& layout );

	// Prepares a layout of the record's current page, into results that
	// are empty; nothing without spans.
	void            Start                   ( KGETextLayout& layout );
	// Lays the page out and aligns it.
	void            Run                     ();

	                KGETextDesigner         () = default;
	virtual         ~KGETextDesigner        () {}

private:

	// The line being filled or the word being read.
	struct Stretch {
		s32         mStartIndex = 0;
		u32         mSpriteStart = 0;
		u32         mSize = 0;
		float       mAscent = 0.0f;
		USRect      mBox = { 0.0f, 0.0f, 0.0f, 0.0f };
	};

	KGETextLayout*      mLayout = nullptr;
	const char*         mString = nullptr;
	s32                 mSpanIndex = -1;
	KGETextStyle*       mStyle = nullptr;
	KGEGlyphSet*        mGlyphSet = nullptr;
	float               mSetScale = 1.0f;
	s32                 mIndex = 0;
	s32                 mPrevIndex = 0;
	USRect              mFrame = { 0.0f, 0.0f, 0.0f, 0.0f };     // the record's, ordered
	float               mWidth = 0.0f;
	float               mHeight = 0.0f;
	Stretch             mLine;
	Stretch             mToken;
	float               mPenX = 0.0f;
	float               mPenY = 0.0f;
	const KGEGlyph*     mPrevGlyph = nullptr;

	//----------------------------------------------------------------//
	void            CloseLine               ();
	void            CloseToken              ();
	bool            IsPageFull              ();
	void            PlaceGlyph              ( const KGEGlyph& glyph, float scale );
	void            PlaceLines              ();
	u32             ReadChar                ();
	void            StartToken              ( float scale );
	void            TakeSpan                ( u32 spanIndex );
};

#endif
