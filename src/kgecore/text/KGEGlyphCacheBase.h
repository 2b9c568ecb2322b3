#ifndef KGE_GLYPH_CACHE_BASE_H
#define KGE_GLYPH_CACHE_BASE_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/math/USColor.h"

class KGEFont;
class KGEGlyph;
class KGEImage;
class KGETextureBase;

//================================================================//
// KGEGlyphCacheBase
//================================================================//
// Where a font's glyphs are drawn from: textures, and which one and which
// pixels belong to each glyph (its page id and source location). A dynamic
// cache places the glyphs a reader renders and holds the images they are
// written into; a static one holds textures made elsewhere. Scripts set the
// colour format of the page images a cache makes from then on.
class KGEGlyphCacheBase :
	public virtual KGELuaObject {
protected:

	u32             mColorFormat = USColor::A_8;

	//----------------------------------------------------------------//
	static int      _setColorFormat         ( lua_State* L );

public:

	const char*     TypeName                () const override { return "KGEGlyphCacheBase"; }

	//----------------------------------------------------------------//
	// in slot order
	// The CPU image holding the glyph's pixels, for a reader to write into.
	virtual KGEImage*       GetGlyphImage       ( const KGEGlyph& glyph ) = 0;
	// The texture to draw the glyph with; null when its page has none.
	virtual KGETextureBase* GetGlyphTexture     ( const KGEGlyph& glyph ) = 0;
	// A new image of everything the cache holds, owned by the caller
	// (retained, or handed to a script); null when there is nothing.
	virtual KGEImage*       GetImage            () = 0;
	virtual bool            IsDynamic           () const = 0;
	// Finds room for the glyph: its page id and source location.
	virtual void            PlaceGlyph          ( KGEFont& font, KGEGlyph& glyph ) = 0;
	// Takes the cache's textures from one image.
	virtual void            SetImage            ( KGEFont& font, const KGEImage& image ) = 0;

	//----------------------------------------------------------------//
	u32             GetColorFormat          () const { return this->mColorFormat; }
	void            SetColorFormat          ( u32 format ) { this->mColorFormat = format; }

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEGlyphCacheBase       ();
	                ~KGEGlyphCacheBase      () override;
};

#endif
