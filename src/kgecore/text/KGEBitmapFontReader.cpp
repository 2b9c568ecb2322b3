#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/text/KGEBitmapFontReader.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/text/KGEFont.h"

namespace {

//----------------------------------------------------------------//
// Arguments first to last that are given must be strings; missing ones
// read as the empty string.
bool AreStringsOrMissing ( KGELuaState& state, int first, int last ) {

	for ( int index = first; index <= last; ++index ) {
		int type = lua_type ( state, index );
		if (( type == LUA_TNONE ) || ( type == LUA_TNIL ) || ( type == LUA_TSTRING )) continue;
		KGELogMgr::LogMessage ( state, KGE_ParamTypeMismatch_DSS, index, "string", KGELuaState::LuaTypeName ( type ));
		return false;
	}
	return true;
}

} // namespace

//================================================================//
// KGEBitmapFontReader
//================================================================//

//----------------------------------------------------------------//
void KGEBitmapFontReader::GetFaceMetrics ( KGEGlyphSet& glyphSet ) {

	if ( !this->mCurrentPage ) return;
	glyphSet.mAscent = ( float )this->mCurrentPage->mAscent;
	glyphSet.mHeight = ( float )this->mCurrentPage->mHeight;
}

//----------------------------------------------------------------//
bool KGEBitmapFontReader::GetKernVec ( const KGEGlyph&, const KGEGlyph&, KGEGlyphKern& kern ) {

	kern.mX = 0.0f;
	kern.mY = 0.0f;
	return false;
}

//----------------------------------------------------------------//
KGEBitmapFontReader::KGEBitmapFontReader () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEFontReader )
	RTTI_END
}

//----------------------------------------------------------------//
KGEBitmapFontReader::~KGEBitmapFontReader () {
}

//----------------------------------------------------------------//
KGEBitmapFontPage& KGEBitmapFontReader::LoadPage ( const char* filename, const char* codes, float size ) {

	KGEBitmapFontPage& page = this->mPages [ size ];
	page.Load ( filename, codes );
	ReportCells ( page, filename );
	return page;
}

//----------------------------------------------------------------//
// Blank characters advance by their cell and have no pixels to place. The
// pixels are copied only between images of the same formats. A page whose
// image could not be read has no cells, which the image reader's line
// said already.
void KGEBitmapFontReader::RenderGlyph ( KGEFont& font, KGEGlyph& glyph ) {

	if ( !this->mCurrentPage ) return;
	auto found = this->mCurrentPage->mGlyphs.find ( glyph.mCode );
	if ( found == this->mCurrentPage->mGlyphs.end ()) {
		if ( this->mCurrentPage->mImage.IsOK ()) {
			KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "KGEBitmapFontReader: the page of size %g has no cell for character %u", this->mCurrentSize, glyph.mCode );
		}
		return;
	}

	const KGEBitmapGlyph& record = found->second;
	s32 width = record.mX1 - record.mX0;
	s32 height = record.mY1 - record.mY0;
	glyph.mWidth = ( float )width;
	glyph.mHeight = ( float )height;
	glyph.mAdvanceX = ( float )width;
	glyph.mBearingX = 0.0f;
	glyph.mBearingY = ( float )record.mBaseline;

	if ( record.mBlank ) {
		glyph.mWidth = 0.0f;
		return;
	}

	KGEGlyphCacheBase* cache = font.GetCache ();
	if ( !cache || !cache->IsDynamic ()) return;
	cache->PlaceGlyph ( font, glyph );
	KGEImage* image = cache->GetGlyphImage ( glyph );
	if ( image ) {
		image->CopyBits ( this->mCurrentPage->mImage, record.mX0, record.mY0, ( int )glyph.mSrcX, ( int )glyph.mSrcY, width, height );
	}
}

//----------------------------------------------------------------//
// A page drawn a little wrong finds no cells and draws nothing, so every
// scan says what it found. An image that could not be read was reported by
// the image reader.
void KGEBitmapFontReader::ReportCells ( const KGEBitmapFontPage& page, const char* filename ) {

	if ( !page.mImage.IsOK ()) return;
	if ( page.mCells ) {
		KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "KGEBitmapFontReader: cells found in %s: %u", filename, page.mCells );
		return;
	}
	KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "KGEBitmapFontReader: no cells found in %s: no row that starts with a marker colour has marker pixels closing a cell", filename );
}

//----------------------------------------------------------------//
// Sizes match pages exactly: text of another size draws nothing, so it is
// said once for each batch of glyphs asked for.
void KGEBitmapFontReader::SetFaceSize ( float size ) {

	auto found = this->mPages.find ( size );
	this->mCurrentPage = found != this->mPages.end () ? &found->second : nullptr;
	this->mCurrentSize = size;
	if ( !this->mCurrentPage ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "KGEBitmapFontReader: no page of size %g was loaded; glyphs of that size draw nothing", size );
	}
}

//================================================================//
// KGEBitmapFontReader: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEBitmapFontReader::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEFontReader::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "loadPage",           _loadPage },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: reader:loadPage ([ filename, codes, points [, dpi ]])
// Missing names and codes read as "", missing points as 0.
// The page of size points * dpi / 72.
int KGEBitmapFontReader::_loadPage ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEBitmapFontReader, "U" )
	if ( !AreStringsOrMissing ( state, 2, 3 )) return 0;

	float size = 0.0f;
	if ( !KGEFont::ReadPointSize ( state, 4, size )) return 0;
	std::string filename = state.FileNameOr ( 2, "" );
	std::string codes = state.ValueOr < std::string >( 3, "" );
	self->LoadPage ( filename.c_str (), codes.c_str (), size );
	return 0;
}
