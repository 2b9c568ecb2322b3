#ifndef KGE_GLYPH_CACHE_BASE_H
#define KGE_GLYPH_CACHE_BASE_H

#include "zlcore/zl_types.h"

class KGEFont;
class KGEGlyph;
class KGETextureBase;

//================================================================//
// KGEGlyphCacheBase
//================================================================//
// Where a font's glyphs live: pages of texture. A dynamic cache renders the
// glyphs a font is asked for; a static one holds a fixed set.
class KGEGlyphCacheBase {
public:

	// The texture of the page holding the glyph; null when there is none.
	virtual KGETextureBase* GetGlyphTexture     ( const KGEGlyph& glyph ) = 0;
	virtual bool            IsDynamic           () const = 0;
	// Renders the pending glyphs of every glyph set of the font.
	virtual void            ProcessGlyphs       ( KGEFont& font ) = 0;

	virtual                 ~KGEGlyphCacheBase  () = default;
};

#endif
