#ifndef KGE_GLYPH_CACHE_H
#define KGE_GLYPH_CACHE_H

#include "kgecore/text/KGEGlyphCacheBase.h"
#include "uslscore/util/USLeanArray.h"

class KGEGlyphCachePage;

//================================================================//
// KGEGlyphCache
//================================================================//
// The dynamic glyph cache: packs glyphs into pages (KGEGlyphCachePage)
// that grow in height as glyphs arrive, and adds a page when none has room.
// A glyph's page id indexes the pages; pages are never freed or reused
// while the cache lives.
class KGEGlyphCache :
	public KGEGlyphCacheBase {
private:

	USLeanArray < KGEGlyphCachePage* > mPages;     // owned, in order of making

	//----------------------------------------------------------------//
	KGEGlyphCachePage*      FindPage            ( const KGEGlyph& glyph ) const;

public:

	KGE_LUA_FACTORY_CLASS ( KGEGlyphCache )

	//----------------------------------------------------------------//
	u32                     CountPages          () const { return this->mPages.Size (); }
	KGEGlyphCachePage*      GetPage             ( u32 index ) const { return index < this->mPages.Size () ? this->mPages [ index ] : nullptr; }

	KGEImage*               GetGlyphImage       ( const KGEGlyph& glyph ) override;
	KGETextureBase*         GetGlyphTexture     ( const KGEGlyph& glyph ) override;
	// The page images stacked from the top in page order.
	KGEImage*               GetImage            () override;
	bool                    IsDynamic           () const override { return true; }
	// The first page with room; a new page when none has. A glyph too big for
	// an empty page keeps no page (the new page stays).
	void                    PlaceGlyph          ( KGEFont& font, KGEGlyph& glyph ) override;
	void                    SetImage            ( KGEFont& font, const KGEImage& image ) override;

	                        KGEGlyphCache       ();
	                        ~KGEGlyphCache      () override;
};

#endif
