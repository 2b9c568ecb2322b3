#ifndef KGE_STATIC_GLYPH_CACHE_H
#define KGE_STATIC_GLYPH_CACHE_H

#include "kgecore/text/KGEGlyphCacheBase.h"
#include "uslscore/util/USLeanArray.h"

class KGETexture;

//================================================================//
// KGEStaticGlyphCache
//================================================================//
// Textures made elsewhere, one per page id: cut from one image, loaded with
// a BMFont description or handed over by a script. Glyphs already know
// their page and source location; nothing is placed or written here. Each
// texture in the list is retained as a member of the cache.
class KGEStaticGlyphCache :
	public KGEGlyphCacheBase {
private:

	USLeanArray < KGETexture* > mTextures;     // entries may be null

public:

	KGE_LUA_FACTORY_CLASS ( KGEStaticGlyphCache )

	//----------------------------------------------------------------//
	// Releases every texture and empties the list.
	void                    ClearTextures       ();
	u32                     CountTextures       () const { return this->mTextures.Size (); }
	KGETexture*             GetTexture          ( u32 index ) const { return index < this->mTextures.Size () ? this->mTextures [ index ] : nullptr; }
	// Clears the list, then makes it count entries long, all null.
	void                    ReserveTextures     ( u32 count );
	// Stores and retains the texture at an index below the list's length
	// (releasing the one there); refuses, logged, an index beyond it.
	bool                    SetTexture          ( u32 index, KGETexture* texture );

	KGEImage*               GetGlyphImage       ( const KGEGlyph& glyph ) override;
	KGETextureBase*         GetGlyphTexture     ( const KGEGlyph& glyph ) override;
	KGEImage*               GetImage            () override;
	bool                    IsDynamic           () const override { return false; }
	void                    PlaceGlyph          ( KGEFont& font, KGEGlyph& glyph ) override;
	// Cuts the image into bands as tall as it is wide, one texture a page:
	// what a dynamic cache's stacked image was made from.
	void                    SetImage            ( KGEFont& font, const KGEImage& image ) override;

	                        KGEStaticGlyphCache     ();
	                        ~KGEStaticGlyphCache    () override;
};

#endif
