#include "kgecore/gfx/KGEImageTexture.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEGlyphCachePage.h"

#include <cmath>

namespace {

//----------------------------------------------------------------//
// A glyph's width or height truncated toward zero, plus the padding. A
// metric that gives no size (negative, not a number) or more than 32 bits
// hold gives a cell no page can take.
u32 CellSize ( float metric ) {
	double cell = std::trunc (( double )metric ) + KGEGlyphCachePage::PADDING;
	if ( !( cell >= 0.0 ) || ( cell > ( double )UINT32_MAX )) return UINT32_MAX;
	return ( u32 )cell;
}

//----------------------------------------------------------------//
bool HasFreeColumn ( const KGEGlyphCachePage::ColumnList& columns, u32 width ) {
	for ( const KGEGlyphCachePage::ColumnList::Span* column = columns.GetHead (); column; column = column->mNext ) {
		if ( !column->mOccupied && ( column->mSize >= width )) return true;
	}
	return false;
}

} // namespace

//================================================================//
// KGEGlyphCachePage
//================================================================//

//----------------------------------------------------------------//
// A row much taller than the glyph is passed over for a new row of the
// glyph's own height while the page has room for one.
KGEGlyphCachePage::ColumnList::Span* KGEGlyphCachePage::Alloc ( KGEFont& font, KGEGlyph& glyph ) {

	u32 width = CellSize ( glyph.mWidth );
	u32 height = CellSize ( glyph.mHeight );

	RowList::Span* best = this->FindBestRow ( width, height );
	RowList::Span* row = nullptr;
	if ( best && (( u32 )(( float )best->mSize * this->mThreshold ) <= height )) {
		row = best;
	}
	else {
		row = this->OpenRow ( height );
		row = row ? row : best;
	}
	if ( !row ) return nullptr;

	ColumnList::Span* column = row->mData.Alloc ( width );
	if ( column ) {
		glyph.SetSourceLoc ( column->mBase, row->mBase );
	}
	this->AffirmCanvas ( font );
	return column;
}

//----------------------------------------------------------------//
void KGEGlyphCachePage::AffirmCanvas ( KGEFont& font ) {

	u32 height = this->mRows.GetTotal ();

	if ( !this->mImageTexture ) {
		this->mImageTexture = new KGEImageTexture ();
		this->mImageTexture->Retain ();
		this->mImageTexture->KGEImage::Init ( WIDTH, height, this->mColorFormat, USPixel::TRUECOLOR );
		this->mImageTexture->SetDebugName ( font.GetFilename ());
		this->mImageTexture->SetMinMagFilter ( GL_LINEAR, GL_LINEAR );
		this->mImageTexture->ClearBitmap ();
		return;
	}

	if ( this->mImageTexture->KGEImage::GetHeight () < height ) {
		this->mImageTexture->ResizeCanvas ( *this->mImageTexture, KGEIntRect { 0, ( int )WIDTH, 0, ( int )height });
		this->mImageTexture->Invalidate ();
	}
}

//----------------------------------------------------------------//
// The lowest occupied row that is tall enough and has a free stretch wide
// enough; the first of equal heights.
KGEGlyphCachePage::RowList::Span* KGEGlyphCachePage::FindBestRow ( u32 width, u32 height ) const {

	RowList::Span* best = nullptr;
	for ( RowList::Span* row = this->mRows.GetHead (); row; row = row->mNext ) {
		if ( !row->mOccupied || ( row->mSize < height ) || ( best && ( row->mSize >= best->mSize ))) continue;
		if ( HasFreeColumn ( row->mData, width )) {
			best = row;
		}
	}
	return best;
}

//----------------------------------------------------------------//
KGEGlyphCachePage::KGEGlyphCachePage ( u32 colorFormat ) :
	mColorFormat ( colorFormat ) {
}

//----------------------------------------------------------------//
// The texture goes first, then the rows with their columns.
KGEGlyphCachePage::~KGEGlyphCachePage () {

	if ( this->mImageTexture ) {
		this->mImageTexture->Release ();
	}
}

//----------------------------------------------------------------//
// A row of exactly the height, the page doubling its height (from
// FIRST_HEIGHT) until one fits or the page is as tall as it gets.
KGEGlyphCachePage::RowList::Span* KGEGlyphCachePage::OpenRow ( u32 height ) {

	RowList::Span* row = this->mRows.Alloc ( height );
	while ( !row && ( this->mRows.GetTotal () < MAX_HEIGHT )) {
		u32 total = this->mRows.GetTotal ();
		this->mRows.Expand ( total ? total * 2 : FIRST_HEIGHT );
		row = this->mRows.Alloc ( height );
	}
	if ( row ) {
		row->mData.Expand ( WIDTH );
	}
	return row;
}
