/*
 * Keeps a list of finished textures indexed by page id and answers a glyph's texture from it. The
 * list is sized first by ReserveTextures and then filled through SetTexture, which refuses an
 * index outside it; SetImage does both from one stacked image. The entries are plain pointers, so
 * the list is emptied through ClearTextures, which releases the textures before the entries go.
 */
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEStaticGlyphCache.h"

//================================================================//
// KGEStaticGlyphCache
//================================================================//

//----------------------------------------------------------------//
void KGEStaticGlyphCache::ClearTextures () {

	for ( u32 i = 0; i < this->mTextures.Size (); ++i ) {
		this->ReleaseMember ( this->mTextures [ i ]);
	}
	this->mTextures.Clear ();
}

//----------------------------------------------------------------//
// Nothing is ever written into a static cache.
KGEImage* KGEStaticGlyphCache::GetGlyphImage ( const KGEGlyph& ) {
	return nullptr;
}

//----------------------------------------------------------------//
KGETextureBase* KGEStaticGlyphCache::GetGlyphTexture ( const KGEGlyph& glyph ) {
	// A page id at or past the list's length, or an entry not yet filled, gives null.
	return this->GetTexture ( glyph.mPageID );
}

//----------------------------------------------------------------//
KGEImage* KGEStaticGlyphCache::GetImage () {
	return nullptr;
}

//----------------------------------------------------------------//
KGEStaticGlyphCache::KGEStaticGlyphCache () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEGlyphCacheBase )
	RTTI_END
}

//----------------------------------------------------------------//
KGEStaticGlyphCache::~KGEStaticGlyphCache () {
	this->ClearTextures ();
}

//----------------------------------------------------------------//
// Glyphs come with their places.
void KGEStaticGlyphCache::PlaceGlyph ( KGEFont&, KGEGlyph& ) {
}

//----------------------------------------------------------------//
void KGEStaticGlyphCache::ReserveTextures ( u32 count ) {

	this->ClearTextures ();
	this->mTextures.Init ( count );
	for ( u32 i = 0; i < count; ++i ) {
		// SetTexture and ClearTextures release whatever an entry holds, so each must start as
		// null.
		this->mTextures [ i ] = nullptr;
	}
}

//----------------------------------------------------------------//
// The band count follows the cut that the stacked image of a dynamic cache
// needs: height / width + 1 bands, so an image whose height is a multiple
// of its width ends in a band without rows.
void KGEStaticGlyphCache::SetImage ( KGEFont& font, const KGEImage& image ) {

	// Cleared ahead of the size test, so an image without width or height leaves the cache with no
	// pages.
	this->ClearTextures ();
	u32 width = image.GetWidth ();
	u32 height = image.GetHeight ();
	if ( !width || !height ) return;

	u32 bands = height / width + 1;
	this->ReserveTextures ( bands );
	for ( u32 i = 0; i < bands; ++i ) {
		u32 top = i * width;
		// The last top is at most the height, so the unsigned subtraction cannot wrap. An image
		// 256 wide and 600 high gives three bands, of 256, 256 and 88 rows.
		u32 rows = height - top < width ? height - top : width;
		KGETexture* texture = new KGETexture ();
		texture->InitFromImageRect ( image, 0, ( int )top, ( int )width, ( int )rows, font.GetFilename ());
		texture->SetMinMagFilter ( GL_LINEAR, GL_LINEAR );
		this->SetTexture ( i, texture );
	}
}

//----------------------------------------------------------------//
bool KGEStaticGlyphCache::SetTexture ( u32 index, KGETexture* texture ) {

	if ( index >= this->mTextures.Size ()) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEStaticGlyphCache: page %u is beyond the %u pages reserved; its texture is not kept", index, this->mTextures.Size ());
		return false;
	}
	// Setting the texture an entry already holds changes nothing, so it is not retained a second
	// time.
	if ( this->mTextures [ index ] == texture ) return true;

	this->RetainMember ( texture );
	this->ReleaseMember ( this->mTextures [ index ]);
	this->mTextures [ index ] = texture;
	return true;
}
