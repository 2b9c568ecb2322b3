#ifndef KGE_FONT_H
#define KGE_FONT_H

#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/text/KGEFontReader.h"
#include "kgecore/text/KGEGlyphCacheBase.h"
#include "kgecore/text/KGEGlyphSet.h"

#include <memory>
#include <string>
#include <vector>

//================================================================//
// KGEFont
//================================================================//
// A font: glyph sets by size, a reader that renders glyphs and a glyph
// cache that holds their textures (both retained members). With a dynamic
// cache, glyphs are asked for as text needs them and rendered in one pass.
class KGEFont :
	public KGELuaObject {
private:

	std::string         mFilename;
	std::vector < std::unique_ptr < KGEGlyphSet >> mGlyphSets;    // in order of making
	float               mDefaultSize = 0.0f;
	KGELuaSharedPtr < KGEFontReader > mReader;
	KGELuaSharedPtr < KGEGlyphCacheBase > mCache;

	//----------------------------------------------------------------//
	void                RenderPending       ( KGEFontReader& reader, KGEGlyphSet& glyphSet, KGEGlyph* pending );

public:

	KGE_LUA_FACTORY_CLASS ( KGEFont )

	//----------------------------------------------------------------//
	// Dynamic caches only: the set of the size (the first size ever asked
	// becomes the default) marks the code as wanted.
	void                AffirmGlyphs        ( float size, u32 code );
	// The set of exactly that size, made when missing.
	KGEGlyphSet&        AffirmGlyphSet      ( float size );
	KGEGlyphCacheBase*  GetCache            () const { return this->mCache.Get (); }
	float               GetDefaultSize      () const { return this->mDefaultSize; }
	// The font file's path; the debug name of the textures caches make.
	const char*         GetFilename         () const { return this->mFilename.c_str (); }
	// The set of exactly the size when there is one and the size is above 0,
	// else the set of the nearest size (the first made on ties); null when
	// the font has no sets.
	KGEGlyphSet*        GetGlyphSet         ( float size );
	std::vector < KGEGlyphSet* > GetGlyphSets ();
	KGETextureBase*     GetGlyphTexture     ( const KGEGlyph& glyph );
	KGEFontReader*      GetReader           () const { return this->mReader.Get (); }
	// Renders every pending glyph through the reader, in one pass; nothing
	// without a reader.
	void                ProcessGlyphs       ();
	void                SetCache            ( KGEGlyphCacheBase* cache ) { this->mCache.Set ( *this, cache ); }
	void                SetDefaultSize      ( float size ) { this->mDefaultSize = size; }
	void                SetReader           ( KGEFontReader* reader ) { this->mReader.Set ( *this, reader ); }

	                    KGEFont             ();
	                    ~KGEFont            () override;
};

#endif
