#ifndef KGE_GLYPH_CACHE_PAGE_H
#define KGE_GLYPH_CACHE_PAGE_H

#include "kgecore/text/KGESpanList.h"

class KGEFont;
class KGEGlyph;
class KGEImageTexture;

//================================================================//
// KGEGlyphCachePage
//================================================================//
// One texture page of a dynamic glyph cache, WIDTH pixels wide: horizontal
// rows, each cut into columns that hold one glyph apiece with two empty
// pixels to its right and below it. The page grows by doubling its height,
// from 8 rows to at most WIDTH, as glyphs need rows; its texture (made with
// the first glyph) holds the CPU image that readers write glyphs into.
class KGEGlyphCachePage {
public:

	static constexpr u32 WIDTH = 1024;
	static constexpr u32 MAX_HEIGHT = 1024;
	static constexpr u32 FIRST_HEIGHT = 8;
	// The pixels left empty right of and below each glyph.
	static constexpr u32 PADDING = 2;

	typedef KGESpanList <> ColumnList;
	typedef KGESpanList < ColumnList > RowList;

	RowList             mRows;
	KGEImageTexture*    mImageTexture = nullptr;    // retained
	u32                 mColorFormat;
	// A row taller than a glyph by more than this ratio is avoided.
	float               mThreshold = 0.8f;

private:

	//----------------------------------------------------------------//
	RowList::Span*      FindBestRow         ( u32 width, u32 height ) const;
	RowList::Span*      OpenRow             ( u32 height );

public:

	//----------------------------------------------------------------//
	// Places the glyph (its source location) in a row that suits it, growing
	// the page as needed; the column span, or null when the page has no
	// room for it.
	ColumnList::Span*   Alloc               ( KGEFont& font, KGEGlyph& glyph );
	// Makes the texture, or grows its image to the rows' height.
	void                AffirmCanvas        ( KGEFont& font );

	explicit            KGEGlyphCachePage   ( u32 colorFormat );
	                    KGEGlyphCachePage   ( const KGEGlyphCachePage& ) = delete;
	KGEGlyphCachePage&  operator =          ( const KGEGlyphCachePage& ) = delete;
	                    ~KGEGlyphCachePage  ();
};

#endif
