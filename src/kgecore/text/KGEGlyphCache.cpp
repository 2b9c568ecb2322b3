#include "kgecore/gfx/KGEImageTexture.h"
#include "kgecore/text/KGEGlyph.h"
#include "kgecore/text/KGEGlyphCache.h"
#include "kgecore/text/KGEGlyphCachePage.h"

//================================================================//
// KGEGlyphCache
//================================================================//

//----------------------------------------------------------------//
// The page of the glyph's page id; null for an id beyond the pages, an
// unplaced glyph's among them.
KGEGlyphCachePage* KGEGlyphCache::FindPage ( const KGEGlyph& glyph ) const {
	return this->GetPage ( glyph.mPageID );
}

//----------------------------------------------------------------//
KGEImage* KGEGlyphCache::GetGlyphImage ( const KGEGlyph& glyph ) {
	KGEGlyphCachePage* page = this->FindPage ( glyph );
	return page ? page->mImageTexture : nullptr;
}

//----------------------------------------------------------------//
KGETextureBase* KGEGlyphCache::GetGlyphTexture ( const KGEGlyph& glyph ) {
	KGEGlyphCachePage* page = this->FindPage ( glyph );
	return page ? page->mImageTexture : nullptr;
}

//----------------------------------------------------------------//
// Pages without a texture (one a glyph too tall for it was tried on) add
// nothing. The copies only take place between equal formats. Pages that
// stack beyond the largest image give none (logged).
KGEImage* KGEGlyphCache::GetImage () {

	const KGEImage* first = nullptr;
	u64 height = 0;
	for ( u32 i = 0; i < this->mPages.Size (); ++i ) {
		const KGEImage* image = this->mPages [ i ]->mImageTexture;
		if ( !image ) continue;
		first = first ? first : image;
		height += image->GetHeight ();
	}
	if ( !first || !KGEImage::CheckSize ( first->GetWidth (), height, first->GetColorFormat (), first->GetPixelFormat (), "KGEGlyphCache" )) return nullptr;

	KGEImage* stacked = new KGEImage ();
	if ( !stacked->Init ( first->GetWidth (), ( u32 )height, first->GetColorFormat (), first->GetPixelFormat ())) {
		delete stacked;
		return nullptr;
	}

	int y = 0;
	for ( u32 i = 0; i < this->mPages.Size (); ++i ) {
		const KGEImage* image = this->mPages [ i ]->mImageTexture;
		if ( !image ) continue;
		stacked->CopyBits ( *image, 0, 0, 0, y, ( int )image->GetWidth (), ( int )image->GetHeight ());
		y += ( int )image->GetHeight ();
	}
	return stacked;
}

//----------------------------------------------------------------//
KGEGlyphCache::KGEGlyphCache () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEGlyphCacheBase )
	RTTI_END
}

//----------------------------------------------------------------//
KGEGlyphCache::~KGEGlyphCache () {

	for ( u32 i = 0; i < this->mPages.Size (); ++i ) {
		delete this->mPages [ i ];
	}
}

//----------------------------------------------------------------//
// The page the glyph lands on is invalidated whole: the reader writes the
// glyph's pixels into its image next.
void KGEGlyphCache::PlaceGlyph ( KGEFont& font, KGEGlyph& glyph ) {

	for ( u32 i = 0; i < this->mPages.Size (); ++i ) {
		KGEGlyphCachePage& page = *this->mPages [ i ];
		if ( page.Alloc ( font, glyph )) {
			page.mImageTexture->Invalidate ();
			glyph.mPageID = i;
			return;
		}
	}

	u32 index = this->mPages.Size ();
	this->mPages.Resize ( index + 1 );
	this->mPages [ index ] = new KGEGlyphCachePage ( this->mColorFormat );
	if ( this->mPages [ index ]->Alloc ( font, glyph )) {
		glyph.mPageID = index;
	}
}

//----------------------------------------------------------------//
// Pages are only ever made by placing glyphs.
void KGEGlyphCache::SetImage ( KGEFont&, const KGEImage& ) {
}
