#ifndef KGE_BITMAP_FONT_PAGE_H
#define KGE_BITMAP_FONT_PAGE_H

#include "kgecore/image/KGEImage.h"

#include <map>

//================================================================//
// KGEBitmapGlyph
//================================================================//
// What a page scan found for one code: the pixel box of its content (of
// the whole cell when it has none) and how far the box's top lies above the
// cell's baseline row. A record the map makes fresh is all zero.
struct KGEBitmapGlyph {
	bool        mBlank = false;
	s32         mX0 = 0;
	s32         mX1 = 0;        // one past the right column
	s32         mY0 = 0;
	s32         mY1 = 0;        // one past the bottom row
	s32         mBaseline = 0;  // the baseline row minus mY0
};

//================================================================//
// KGEBitmapFontPage
//================================================================//
// The characters of one font size drawn in marked cells of an image. Pixel
// (0, 0) gives the background; a row whose first pixel has another colour
// is a baseline row, and pixels of that marker colour along it delimit the
// cells, whose top and bottom borders are marker pixels in the cell's first
// column. Cells take their codes from a UTF-8 string in scan order (rows
// from the top, cells from the left); content is any pixel with alpha.
class KGEBitmapFontPage {
public:

	std::map < u32, KGEBitmapGlyph > mGlyphs;
	KGEImage    mImage;             // kept for copying glyph pixels
	s32         mAscent = 0;        // the largest baseline offset of a non-blank glyph
	s32         mHeight = 0;        // the tallest non-blank box
	u32         mCells = 0;         // cells the last scan gave a code

	//----------------------------------------------------------------//
	// Loads the image and scans it; an image that cannot be read leaves the
	// page without glyphs and with its former metrics.
	void        Load            ( const char* filename, const char* codes );
	// Scans mImage afresh.
	void        Scan            ( const char* codes );

private:

	struct Cell {
		s32     mX0, mX1, mY0, mY1;
	};

	//----------------------------------------------------------------//
	bool        FindCell        ( u32 x, u32 y, u32 marker, Cell& cell ) const;
	u32         RGB             ( u32 x, u32 y ) const { return this->mImage.GetColor ( x, y ) & 0x00FFFFFF; }
	void        Measure         ( KGEBitmapGlyph& glyph, const Cell& cell, s32 baseline ) const;
};

#endif
