#include "kgecore/text/KGEBitmapFontPage.h"
#include "kgecore/text/UTF8.h"

//================================================================//
// KGEBitmapFontPage
//================================================================//

//----------------------------------------------------------------//
// The cell a marker pixel at (x, y) opens: to the next marker pixel on the
// row, between the nearest marker pixels above and below in the cell's
// first column (row 0 is never a top border). False when a border is
// missing or the cell has no columns or rows.
bool KGEBitmapFontPage::FindCell ( u32 x, u32 y, u32 marker, Cell& cell ) const {

	u32 width = this->mImage.GetWidth ();
	u32 height = this->mImage.GetHeight ();

	u32 right = x + 1;
	while (( right < width ) && ( this->RGB ( right, y ) != marker )) ++right;
	if (( right >= width ) || ( right == x + 1 )) return false;

	u32 column = x + 1;
	u32 top = y;
	while (( top >= 1 ) && ( this->RGB ( column, top ) != marker )) --top;
	if ( top < 1 ) return false;

	u32 bottom = y;
	while (( bottom < height ) && ( this->RGB ( column, bottom ) != marker )) ++bottom;
	if (( bottom >= height ) || ( bottom <= top + 1 )) return false;

	cell = Cell {( s32 )column, ( s32 )right, ( s32 )top + 1, ( s32 )bottom };
	return true;
}

//----------------------------------------------------------------//
void KGEBitmapFontPage::Load ( const char* filename, const char* codes ) {

	this->mGlyphs.clear ();
	this->mImage.Load ( filename, 0 );
	if ( !this->mImage.IsOK ()) return;
	this->Scan ( codes );
}

//----------------------------------------------------------------//
// The box shrinks to the content pixels of the cell, if it has any.
void KGEBitmapFontPage::Measure ( KGEBitmapGlyph& glyph, const Cell& cell, s32 baseline ) const {

	glyph = KGEBitmapGlyph { true, cell.mX1, cell.mX0, cell.mY1, cell.mY0, 0 };
	for ( s32 y = cell.mY0; y < cell.mY1; ++y ) {
		for ( s32 x = cell.mX0; x < cell.mX1; ++x ) {
			if ( !( this->mImage.GetColor (( u32 )x, ( u32 )y ) >> 24 )) continue;
			glyph.mBlank = false;
			glyph.mX0 = x < glyph.mX0 ? x : glyph.mX0;
			glyph.mX1 = x + 1 > glyph.mX1 ? x + 1 : glyph.mX1;
			glyph.mY0 = y < glyph.mY0 ? y : glyph.mY0;
			glyph.mY1 = y + 1 > glyph.mY1 ? y + 1 : glyph.mY1;
		}
	}
	if ( glyph.mBlank ) {
		glyph = KGEBitmapGlyph { true, cell.mX0, cell.mX1, cell.mY0, cell.mY1, 0 };
	}
	glyph.mBaseline = baseline - glyph.mY0;
}

//----------------------------------------------------------------//
// The marker pixel that closes one cell opens the next; the scan ends when
// the codes are used up. A code met again takes the later cell.
void KGEBitmapFontPage::Scan ( const char* codes ) {

	this->mGlyphs.clear ();
	this->mAscent = 0;
	this->mHeight = 0;
	this->mCells = 0;
	if ( !this->mImage.IsOK ()) return;

	const char* text = codes ? codes : "";
	s32 index = 0;
	u32 background = this->RGB ( 0, 0 );
	u32 width = this->mImage.GetWidth ();
	u32 height = this->mImage.GetHeight ();

	for ( u32 y = 0; y < height; ++y ) {
		u32 marker = this->RGB ( 0, y );
		if ( marker == background ) continue;

		for ( u32 x = 1; x < width; ++x ) {
			Cell cell;
			if (( this->RGB ( x, y ) != marker ) || !this->FindCell ( x, y, marker, cell )) continue;

			u32 code = UTF8NextChar ( text, index );
			if ( !code ) return;
			++this->mCells;

			KGEBitmapGlyph& glyph = this->mGlyphs [ code ];
			this->Measure ( glyph, cell, ( s32 )y );
			if ( glyph.mBlank ) continue;
			this->mHeight = glyph.mY1 - glyph.mY0 > this->mHeight ? glyph.mY1 - glyph.mY0 : this->mHeight;
			this->mAscent = glyph.mBaseline > this->mAscent ? glyph.mBaseline : this->mAscent;
		}
	}
}
