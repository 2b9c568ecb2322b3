#include "kgecore/core/KGELogMgr.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/lua/KGENumberArgs.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEStaticGlyphCache.h"
#include "kgecore/text/UTF8.h"
#include "uslscore/system/USFileOps.h"
#include "zlcore/ZLAssert.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

//================================================================//
// KernGather
//================================================================//
// The entries one glyph gathers in one pass, at most MAX_KERN_TABLE_SIZE.
struct KernGather {

	KGEGlyphKern    mEntries [ KGEGlyph::MAX_KERN_TABLE_SIZE ];
	u32             mCount = 0;

	//----------------------------------------------------------------//
	void Ask ( KGEFontReader& reader, const KGEGlyph& glyph, const KGEGlyph& next ) {
		if ( this->mCount >= KGEGlyph::MAX_KERN_TABLE_SIZE ) return;
		KGEGlyphKern kern { 0.0f, 0.0f, next.mCode };
		if ( reader.GetKernVec ( glyph, next, kern )) {
			this->mEntries [ this->mCount++ ] = kern;
		}
	}

	//----------------------------------------------------------------//
	void AskAll ( KGEFontReader& reader, const KGEGlyph& glyph, const KGEGlyph* list ) {
		for ( ; list; list = list->mNext ) {
			this->Ask ( reader, glyph, *list );
		}
	}

	//----------------------------------------------------------------//
	// The gathered entries after the first keep entries of the table.
	void CopyInto ( USLeanArray < KGEGlyphKern >& table, u32 keep ) const {
		table.Resize ( keep + this->mCount );
		for ( u32 i = 0; i < this->mCount; ++i ) {
			table [ keep + i ] = this->mEntries [ i ];
		}
	}
};

//----------------------------------------------------------------//
bool HasKernFor ( const KGEGlyph& glyph, u32 count, u32 code ) {
	for ( u32 i = 0; i < count; ++i ) {
		if ( glyph.mKernTable [ i ].mName == code ) return true;
	}
	return false;
}

} // namespace

//================================================================//
// KGEFont
//================================================================//

//----------------------------------------------------------------//
// A size that is not a number names no set.
void KGEFont::AffirmGlyphs ( float size, u32 code ) {

	KGEGlyphCacheBase* cache = this->mCache.Get ();
	if ( !cache || !cache->IsDynamic () || std::isnan ( size )) return;
	KGEGlyphSet& glyphSet = this->AffirmGlyphSet ( size );
	bool listed = glyphSet.mPending != nullptr;
	glyphSet.AffirmGlyph ( code );
	if ( !listed && glyphSet.mPending ) {
		this->mPendingSizes.push_back ( size );
	}
}

//----------------------------------------------------------------//
// Sizes are map keys: one that is not a number is kept apart as 0.
KGEGlyphSet& KGEFont::AffirmGlyphSet ( float size ) {

	KGE_ASSERT ( !std::isnan ( size ));
	size = std::isnan ( size ) ? 0.0f : size;

	KGEGlyphSet& glyphSet = this->mGlyphSets [ size ];
	glyphSet.mSize = size;
	if ( !( this->mDefaultSize > 0.0f )) {
		this->mDefaultSize = size;
	}
	return glyphSet;
}

//----------------------------------------------------------------//
// Old glyphs ask only for new codes they have no entry for yet.
void KGEFont::BuildKerning ( KGEGlyph* oldGlyphs, KGEGlyph* newGlyphs ) {

	KGEFontReader* reader = this->mReader.Get ();
	if ( !reader || !reader->HasKerning ()) return;

	std::unique_ptr < KernGather > gather ( new KernGather ());
	for ( KGEGlyph* glyph = oldGlyphs; glyph; glyph = glyph->mNext ) {
		gather->mCount = 0;
		u32 existing = glyph->mKernTable.Size ();
		for ( const KGEGlyph* next = newGlyphs; next; next = next->mNext ) {
			if ( !HasKernFor ( *glyph, existing, next->mCode )) {
				gather->Ask ( *reader, *glyph, *next );
			}
		}
		gather->CopyInto ( glyph->mKernTable, existing );
	}
	for ( KGEGlyph* glyph = newGlyphs; glyph; glyph = glyph->mNext ) {
		gather->mCount = 0;
		gather->AskAll ( *reader, *glyph, oldGlyphs );
		gather->AskAll ( *reader, *glyph, newGlyphs );
		if ( gather->mCount ) {
			gather->CopyInto ( glyph->mKernTable, 0 );
		}
	}
}

//----------------------------------------------------------------//
KGEGlyphSet* KGEFont::FindGlyphSet ( float size ) {

	auto found = this->mGlyphSets.find ( size );
	return (( found != this->mGlyphSets.end ()) && ( found->first == size )) ? &found->second : nullptr;
}

//----------------------------------------------------------------//
KGEGlyphSet* KGEFont::GetGlyphSet ( float size ) {

	KGEGlyphSet* exact = size > 0.0f ? this->FindGlyphSet ( size ) : nullptr;
	if ( exact ) return exact;

	KGEGlyphSet* nearest = nullptr;
	float nearestDistance = 0.0f;
	for ( auto& entry : this->mGlyphSets ) {
		float distance = std::fabs ( size - entry.second.mSize );
		if ( !nearest || ( distance < nearestDistance )) {
			nearest = &entry.second;
			nearestDistance = distance;
		}
	}
	return nearest;
}

//----------------------------------------------------------------//
KGETextureBase* KGEFont::GetGlyphTexture ( const KGEGlyph& glyph ) {

	KGEGlyphCacheBase* cache = this->mCache.Get ();
	return cache ? cache->GetGlyphTexture ( glyph ) : nullptr;
}

//----------------------------------------------------------------//
// With type checks off a value of another type reads as missing, as the
// type letters would have let it through; numbers that are not finite are
// refused either way.
bool KGEFont::ReadPointSizeArg ( KGELuaState& state, int index, float fallback, float& value ) {

	KGELogMgr* logMgr = KGEGlobals::Find < KGELogMgr >();
	bool checked = !logMgr || logMgr->IsTypeCheckLuaParams ();
	if ( !checked && !state.IsOfType ( index, LUA_TNUMBER )) {
		value = fallback;
		return true;
	}
	if ( !KGENumberArgs::AreFinite ( state, index, index )) return false;
	value = state.ValueOr < float >( index, fallback );
	return true;
}

//----------------------------------------------------------------//
// A size too large for a float is no size either.
bool KGEFont::ReadPointSize ( KGELuaState& state, int index, float& size ) {

	float points = 0.0f;
	float dpi = 72.0f;
	if ( !ReadPointSizeArg ( state, index, 0.0f, points ) || !ReadPointSizeArg ( state, index + 1, 72.0f, dpi )) return false;
	float scaled = points * dpi / 72.0f;
	if ( std::isfinite ( scaled )) {
		size = scaled;
		return true;
	}
	KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "A size of %g points at %g dpi is not a finite size", points, dpi );
	return false;
}

//----------------------------------------------------------------//
KGEFont::KGEFont () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
// The reader goes first, then the cache, then the glyph sets.
KGEFont::~KGEFont () {

	this->mReader.Set ( *this, nullptr );
	this->mCache.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
// The sets with pending glyphs in ascending size; the reader is opened
// once, before the first, and closed after the last.
void KGEFont::ProcessGlyphs () {

	KGEFontReader* reader = this->mReader.Get ();
	if ( !reader ) return;

	std::vector < float > sizes;
	sizes.swap ( this->mPendingSizes );
	std::sort ( sizes.begin (), sizes.end ());

	bool opened = false;
	for ( float size : sizes ) {
		KGEGlyphSet* glyphSet = this->FindGlyphSet ( size );
		KGEGlyph* pending = glyphSet ? glyphSet->mPending : nullptr;
		if ( !pending ) continue;
		glyphSet->mPending = nullptr;

		if ( !opened ) {
			reader->OpenFont ( *this );
			opened = true;
		}
		this->RenderPending ( *reader, *glyphSet, pending );
	}
	if ( opened ) {
		reader->CloseFont ();
	}
}

//----------------------------------------------------------------//
void KGEFont::RebuildKerning () {

	KGEFontReader* reader = this->mReader.Get ();
	if ( !reader || this->mGlyphSets.empty ()) return;

	reader->OpenFont ( *this );
	if ( reader->HasKerning ()) {
		for ( auto& entry : this->mGlyphSets ) {
			this->RebuildKerning ( *reader, entry.second );
		}
	}
	reader->CloseFont ();
}

//----------------------------------------------------------------//
void KGEFont::RebuildKerning ( float size ) {

	KGEFontReader* reader = this->mReader.Get ();
	KGEGlyphSet* glyphSet = this->FindGlyphSet ( size );
	if ( !reader || !glyphSet || !reader->HasKerning ()) return;

	reader->OpenFont ( *this );
	this->RebuildKerning ( *reader, *glyphSet );
	reader->CloseFont ();
}

//----------------------------------------------------------------//
// Pending glyphs take no part.
void KGEFont::RebuildKerning ( KGEFontReader& reader, KGEGlyphSet& glyphSet ) {

	reader.SetFaceSize ( glyphSet.mSize );
	std::unique_ptr < KernGather > gather ( new KernGather ());
	for ( KGEGlyph* glyph = glyphSet.mGlyphs; glyph; glyph = glyph->mNext ) {
		gather->mCount = 0;
		gather->AskAll ( reader, *glyph, glyphSet.mGlyphs );
		gather->CopyInto ( glyph->mKernTable, 0 );
	}
}

//----------------------------------------------------------------//
// Kerning first, while the old glyphs are still apart from the new; then
// the most recently asked for first: each glyph moves to the front of the
// rendered list and the reader renders it.
void KGEFont::RenderPending ( KGEFontReader& reader, KGEGlyphSet& glyphSet, KGEGlyph* pending ) {

	reader.SetFaceSize ( glyphSet.mSize );
	reader.GetFaceMetrics ( glyphSet );

	if ( this->mFlags & FONT_AUTOLOAD_KERNING ) {
		this->BuildKerning ( glyphSet.mGlyphs, pending );
	}

	while ( pending ) {
		KGEGlyph& glyph = *pending;
		pending = glyph.mNext;
		glyph.mNext = glyphSet.mGlyphs;
		glyphSet.mGlyphs = &glyph;
		reader.RenderGlyph ( *this, glyph );
	}
}

//----------------------------------------------------------------//
bool KGEFont::ReportNoGlyphSet () {

	bool first = !this->mNoGlyphSetReported;
	this->mNoGlyphSetReported = true;
	return first;
}

//================================================================//
// KGEFont: serialization
//================================================================//

//----------------------------------------------------------------//
// A set new to the font takes its size from its own table.
void KGEFont::ReadSerialized ( KGELuaState& state, KGEDeserializer& ) {

	if ( !state.IsTableOrUserdata ( -1 )) return;

	this->mFilename = state.FieldAsStringOr ( -1, "mFilename", this->mFilename );
	this->mFlags = state.FieldValueOr < u32 >( -1, "mFlags", this->mFlags );
	this->mDefaultSize = state.FieldValueOr < float >( -1, "mDefaultSize", this->mDefaultSize );

	if ( !state.PushFieldOfType ( -1, "mGlyphSets", LUA_TTABLE )) return;
	int table = state.BeginTableIteration ( -1 );
	while ( state.NextTableEntry ( table )) {
		float size = state.ValueOr < float >( -2, 0.0f );
		this->mGlyphSets [ std::isnan ( size ) ? 0.0f : size ].SerializeIn ( state );
	}
	state.PopValues ( 1 );

	this->mPendingSizes.clear ();
	for ( const auto& entry : this->mGlyphSets ) {
		if ( entry.second.mPending ) {
			this->mPendingSizes.push_back ( entry.first );
		}
	}
}

//----------------------------------------------------------------//
// Reader and cache are not written: a restored font is given the stacked
// image of its old pages through setImage.
void KGEFont::WriteSerialized ( KGELuaState& state, KGESerializer& ) {

	if ( !state.IsTableOrUserdata ( -1 )) return;

	state.PushString ( this->mFilename.c_str ());
	lua_setfield ( state, -2, "mFilename" );
	state.PushU32 ( this->mFlags );
	lua_setfield ( state, -2, "mFlags" );
	state.PushFloat ( this->mDefaultSize );
	lua_setfield ( state, -2, "mDefaultSize" );

	lua_newtable ( state );
	for ( const auto& entry : this->mGlyphSets ) {
		state.PushFloat ( entry.first );
		lua_newtable ( state );
		entry.second.SerializeOut ( state );
		lua_settable ( state, -3 );
	}
	lua_setfield ( state, -2, "mGlyphSets" );
}

//================================================================//
// KGEFont: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEFont::RegisterClassTable ( KGELuaState& state ) {

	KGE_LUA_CONSTANT ( state, DEFAULT_FLAGS );
	KGE_LUA_CONSTANT ( state, FONT_AUTOLOAD_KERNING );
}

//----------------------------------------------------------------//
void KGEFont::RegisterInterfaceTable ( KGELuaState& state ) {

	KGELuaObject::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getFlags",               _getFlags },
		{ "getFilename",            _getFilename },
		{ "getImage",               _getImage },
		{ "getDefaultSize",         _getDefaultSize },
		{ "load",                   _load },
		{ "loadFromBMFont",         _loadFromBMFont },
		{ "preloadGlyphs",          _preloadGlyphs },
		{ "rebuildKerningTables",   _rebuildKerningTables },
		{ "setCache",               _setCache },
		{ "setDefaultSize",         _setDefaultSize },
		{ "setFlags",               _setFlags },
		{ "setImage",               _setImage },
		{ "setReader",              _setReader },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: size = font:getDefaultSize ()
int KGEFont::_getDefaultSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "U" )
	state.PushFloat ( self->mDefaultSize );
	return 1;
}

//----------------------------------------------------------------//
// lua: filename = font:getFilename ()
int KGEFont::_getFilename ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "U" )
	state.PushString ( self->mFilename.c_str ());
	return 1;
}

//----------------------------------------------------------------//
// lua: flags = font:getFlags ()
int KGEFont::_getFlags ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "U" )
	state.PushU32 ( self->mFlags );
	return 1;
}

//----------------------------------------------------------------//
// lua: image = font:getImage ()
// Every page of a dynamic cache stacked in a new image; nothing otherwise.
int KGEFont::_getImage ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "U" )

	KGEGlyphCacheBase* cache = self->mCache.Get ();
	KGEImage* image = cache ? cache->GetImage () : nullptr;
	if ( !image ) return 0;
	image->PushUserdata ( state );
	return 1;
}

//----------------------------------------------------------------//
// lua: font:load ( filename )
// Only records the file's absolute path; nothing is read.
int KGEFont::_load ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "US" )

	std::string filename = state.FileNameOr ( 2, "" );
	USFileOps::FileCheck found = USFileOps::CheckFileToLoad ( filename.c_str (), true );
	if ( found == USFileOps::FILE_FOUND ) {
		self->mFilename = USFileOps::GetAbsoluteFilePath ( filename.c_str (), true );
	}
	else if ( found == USFileOps::FILE_MISSING ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEFont: font file %s was not found", USFileOps::GetAbsoluteFilePath ( filename.c_str (), true ).c_str ());
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: font:loadFromBMFont ( filename [, textures ])
// Entry i of the textures is page i - 1; an entry that is no texture is
// reported and counts as none.
int KGEFont::_loadFromBMFont ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "US" )

	std::vector < KGETexture* > textures;
	if ( state.IsOfType ( 3, LUA_TTABLE )) {
		int count = ( int )lua_objlen ( state, 3 );
		for ( int i = 1; i <= count; ++i ) {
			state.PushFieldAt ( 3, i );
			textures.push_back ( state.GetObjectArg < KGETexture >( state.StackTop (), true ));
			state.PopValues ( 1 );
		}
	}
	std::string filename = state.FileNameOr ( 2, "" );
	self->InitWithBMFont ( filename.c_str (), ( u32 )textures.size (), textures.data ());
	return 0;
}

//----------------------------------------------------------------//
// lua: font:preloadGlyphs ( text, points [, dpi ])
// Renders the text's characters at size points * dpi / 72.
int KGEFont::_preloadGlyphs ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "USN" )

	float size = 0.0f;
	if ( !ReadPointSize ( state, 3, size )) return 0;
	std::string text = state.ValueOr < std::string >( 2, "" );
	s32 index = 0;
	for ( u32 code = UTF8NextChar ( text.c_str (), index ); code; code = UTF8NextChar ( text.c_str (), index )) {
		self->AffirmGlyphs ( size, code );
	}
	self->ProcessGlyphs ();
	return 0;
}

//----------------------------------------------------------------//
// lua: font:rebuildKerningTables ([ points [, dpi ]])
// One size when points are given, else every size.
int KGEFont::_rebuildKerningTables ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "U" )

	if ( !self->mReader.Get ()) return 0;
	if ( state.IsOfType ( 2, LUA_TNUMBER )) {
		float size = 0.0f;
		if ( ReadPointSize ( state, 2, size )) {
			self->RebuildKerning ( size );
		}
		return 0;
	}
	self->RebuildKerning ();
	return 0;
}

//----------------------------------------------------------------//
// lua: font:setCache ( cache )
// Anything but a glyph cache leaves the font without one.
int KGEFont::_setCache ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "U" )
	self->SetCache ( state.GetObjectArg < KGEGlyphCacheBase >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: font:setDefaultSize ( points [, dpi ])
int KGEFont::_setDefaultSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "U" )
	ReadPointSize ( state, 2, self->mDefaultSize );
	return 0;
}

//----------------------------------------------------------------//
// lua: font:setFlags ([ flags ])
int KGEFont::_setFlags ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "U" )
	self->mFlags = state.ValueOr < u32 >( 2, DEFAULT_FLAGS );
	return 0;
}

//----------------------------------------------------------------//
// lua: font:setImage ( image )
// A font without a cache gets a static one, cut from the image; a dynamic
// cache ignores the image.
int KGEFont::_setImage ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "UU" )

	if ( !self->mCache.Get ()) {
		self->SetCache ( new KGEStaticGlyphCache ());
	}
	KGEImage* image = state.GetObjectArg < KGEImage >( 2, true );
	if ( image ) {
		self->mCache.Get ()->SetImage ( *self, *image );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: font:setReader ( reader )
// Anything but a font reader leaves the font without one.
int KGEFont::_setReader ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFont, "U" )
	self->SetReader ( state.GetObjectArg < KGEFontReader >( 2, true ));
	return 0;
}
