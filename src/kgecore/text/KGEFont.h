#ifndef KGE_FONT_H
#define KGE_FONT_H

#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/text/KGEGlyphCacheBase.h"
#include "kgecore/text/KGEGlyphSet.h"

#include <memory>
#include <vector>

//================================================================//
// KGEFont
//================================================================//
// A font: glyph sets by size over one glyph cache. With a dynamic cache,
// glyphs are asked for as text needs them and rendered in one go.
class KGEFont :
	public KGELuaObject {
private:

	std::vector < std::unique_ptr < KGEGlyphSet >> mGlyphSets;    // in order of making
	float               mDefaultSize = 0.0f;
	std::unique_ptr < KGEGlyphCacheBase > mCache;

public:

	KGE_LUA_FACTORY_CLASS ( KGEFont )

	//----------------------------------------------------------------//
	// Dynamic caches only: the set of the size (the first size ever asked
	// becomes the default) marks the code as wanted.
	void                AffirmGlyphs        ( float size, u32 code );
	// The set of exactly that size, made when missing.
	KGEGlyphSet&        AffirmGlyphSet      ( float size );
	KGEGlyphCacheBase*  GetCache            () const { return this->mCache.get (); }
	float               GetDefaultSize      () const { return this->mDefaultSize; }
	// The set of exactly the size when there is one and the size is above 0,
	// else the set of the nearest size (the first made on ties); null when
	// the font has no sets.
	KGEGlyphSet*        GetGlyphSet         ( float size );
	std::vector < KGEGlyphSet* > GetGlyphSets ();
	KGETextureBase*     GetGlyphTexture     ( const KGEGlyph& glyph );
	void                ProcessGlyphs       ();
	void                SetCache            ( std::unique_ptr < KGEGlyphCacheBase > cache ) { this->mCache = std::move ( cache ); }
	void                SetDefaultSize      ( float size ) { this->mDefaultSize = size; }

	                    KGEFont             ();
	                    ~KGEFont            () override;
};

#endif
