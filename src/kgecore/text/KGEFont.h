#ifndef KGE_FONT_H
#define KGE_FONT_H

#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/text/KGEFontReader.h"
#include "kgecore/text/KGEGlyphCacheBase.h"
#include "kgecore/text/KGEGlyphSet.h"

#include <map>
#include <string>
#include <vector>

class KGETexture;

//================================================================//
// KGEFont
//================================================================//
// A font: glyph sets by size, a reader that renders glyphs and a glyph
// cache that holds their textures (both retained members). With a dynamic
// cache, glyphs are asked for as text needs them and rendered in one pass,
// building kerning for the new ones; a font loaded from a BMFont
// description draws from the description's pages through a static cache.
class KGEFont :
	public KGELuaObject {
public:

	enum {
		FONT_AUTOLOAD_KERNING   = 1 << 0,
		DEFAULT_FLAGS           = FONT_AUTOLOAD_KERNING,
	};

	// A BMFont description reserves at most this many pages; each is a
	// texture slot, and a damaged count must not reserve gigabytes.
	static constexpr u32 MAX_BMFONT_PAGES = 4096;

private:

	std::string         mFilename;
	u32                 mFlags = DEFAULT_FLAGS;
	KGELuaSharedPtr < KGEFontReader > mReader;
	KGELuaSharedPtr < KGEGlyphCacheBase > mCache;
	std::map < float, KGEGlyphSet > mGlyphSets;     // by size, ascending
	// The sizes whose sets have pending glyphs, each once: a pass renders
	// those without walking every size the font was ever asked for.
	std::vector < float > mPendingSizes;
	float               mDefaultSize = 0.0f;
	bool                mNoGlyphSetReported = false;

	//----------------------------------------------------------------//
	KGEGlyphSet*        FindGlyphSet        ( float size );
	void                RebuildKerning      ( KGEFontReader& reader, KGEGlyphSet& glyphSet );
	void                RenderPending       ( KGEFontReader& reader, KGEGlyphSet& glyphSet, KGEGlyph* pending );
	static bool         ReadPointSizeArg    ( KGELuaState& state, int index, float fallback, float& value );

	//----------------------------------------------------------------//
	static int          _getDefaultSize         ( lua_State* L );
	static int          _getFilename            ( lua_State* L );
	static int          _getFlags               ( lua_State* L );
	static int          _getImage               ( lua_State* L );
	static int          _load                   ( lua_State* L );
	static int          _loadFromBMFont         ( lua_State* L );
	static int          _preloadGlyphs          ( lua_State* L );
	static int          _rebuildKerningTables   ( lua_State* L );
	static int          _setCache               ( lua_State* L );
	static int          _setDefaultSize         ( lua_State* L );
	static int          _setFlags               ( lua_State* L );
	static int          _setImage               ( lua_State* L );
	static int          _setReader              ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEFont )

	//----------------------------------------------------------------//
	// Dynamic caches only: the set of the size (made when missing) marks the
	// code as wanted; a font without a default size takes this one.
	void                AffirmGlyphs        ( float size, u32 code );
	// The set of exactly the size, made when missing; a font without a
	// default size takes this one.
	KGEGlyphSet&        AffirmGlyphSet      ( float size );
	// The size of a script's points [, dpi] at the index: points * dpi / 72,
	// points 0 and dpi 72 when missing, or of another type while type checks
	// are off. False (logged, the size untouched) for arguments that are no
	// finite numbers or a size that is not finite.
	static bool         ReadPointSize       ( KGELuaState& state, int index, float& size );
	// The pairs new glyphs make with the rendered ones and each other, at
	// most MAX_KERN_TABLE_SIZE per glyph and pass; old glyphs keep their
	// entries and gain those for new codes, new ones get what was found.
	void                BuildKerning        ( KGEGlyph* oldGlyphs, KGEGlyph* newGlyphs );
	KGEGlyphCacheBase*  GetCache            () const { return this->mCache.Get (); }
	float               GetDefaultSize      () const { return this->mDefaultSize; }
	// The font file's path; the debug name of the textures caches make.
	const char*         GetFilename         () const { return this->mFilename.c_str (); }
	u32                 GetFlags            () const { return this->mFlags; }
	// The set of exactly the size when the size is above 0, else the set of
	// the nearest size (the smaller on ties); null when the font has none.
	KGEGlyphSet*        GetGlyphSet         ( float size );
	const std::map < float, KGEGlyphSet >& GetGlyphSets () const { return this->mGlyphSets; }
	KGETextureBase*     GetGlyphTexture     ( const KGEGlyph& glyph );
	KGEFontReader*      GetReader           () const { return this->mReader.Get (); }
	// Reads a BMFont description file: its size's glyphs and kerning, its
	// pages (the textures given, or loaded from the files it names) in a
	// new static cache; the font has no reader afterwards. A file that
	// cannot be opened leaves the font as it was.
	void                InitWithBMFont      ( const char* filename, u32 textureCount, KGETexture** textures );
	// The description read from text that ends at its length or first NUL;
	// what is wrong with it is logged under the name. Answers whether the
	// text held any line of a description.
	bool                InitWithBMFontText  ( const char* name, const char* text, size_t length, u32 textureCount, KGETexture** textures );
	// Renders every pending glyph through the reader, in one pass; nothing
	// without a reader. Glyphs are pending when asked for through the font
	// (AffirmGlyphs) or read back unplaced from a serialized set.
	void                ProcessGlyphs       ();
	// Each rendered glyph's kerning asked afresh of the reader, for every
	// size or for one size that has a set.
	void                RebuildKerning      ();
	void                RebuildKerning      ( float size );
	// True the first time only: text drawn every frame with a font that has
	// no glyph set tells so once, not every frame.
	bool                ReportNoGlyphSet    ();
	void                SetCache            ( KGEGlyphCacheBase* cache ) { this->mCache.Set ( *this, cache ); }
	void                SetDefaultSize      ( float size ) { this->mDefaultSize = size; }
	void                SetFilename         ( const char* filename ) { this->mFilename = filename; }
	void                SetFlags            ( u32 flags ) { this->mFlags = flags; }
	void                SetReader           ( KGEFontReader* reader ) { this->mReader.Set ( *this, reader ); }

	void                RegisterClassTable      ( KGELuaState& state ) override;
	void                RegisterInterfaceTable  ( KGELuaState& state ) override;
	void                ReadSerialized          ( KGELuaState& state, KGEDeserializer& deserializer ) override;
	void                WriteSerialized         ( KGELuaState& state, KGESerializer& serializer ) override;

	                    KGEFont             ();
	                    ~KGEFont            () override;
};

#endif
