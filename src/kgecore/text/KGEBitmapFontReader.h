#ifndef KGE_BITMAP_FONT_READER_H
#define KGE_BITMAP_FONT_READER_H

#include "kgecore/text/KGEBitmapFontPage.h"
#include "kgecore/text/KGEFontReader.h"

#include <map>

//================================================================//
// KGEBitmapFontReader
//================================================================//
// A reader whose glyphs come from page images, one page per size (matched
// exactly): a glyph's metrics are its content box on the page, and with a
// dynamic cache its pixels are copied from the page into the cache. It has
// no kerning.
class KGEBitmapFontReader :
	public KGEFontReader {
private:

	std::map < float, KGEBitmapFontPage > mPages;
	KGEBitmapFontPage*  mCurrentPage = nullptr;     // of the current face size
	float               mCurrentSize = 0.0f;

	//----------------------------------------------------------------//
	static int          _loadPage           ( lua_State* L );

	//----------------------------------------------------------------//
	static void         ReportCells         ( const KGEBitmapFontPage& page, const char* filename );

public:

	KGE_LUA_FACTORY_CLASS ( KGEBitmapFontReader )

	//----------------------------------------------------------------//
	// The page of the size, made when missing, loaded afresh.
	KGEBitmapFontPage&  LoadPage            ( const char* filename, const char* codes, float size );

	void                CloseFont           () override {}
	void                GetFaceMetrics      ( KGEGlyphSet& glyphSet ) override;
	bool                GetKernVec          ( const KGEGlyph& glyph, const KGEGlyph& next, KGEGlyphKern& kern ) override;
	bool                HasKerning          () override { return false; }
	void                OpenFont            ( KGEFont& ) override {}
	void                RenderGlyph         ( KGEFont& font, KGEGlyph& glyph ) override;
	void                SetFaceSize         ( float size ) override;

	void                RegisterInterfaceTable  ( KGELuaState& state ) override;

	                    KGEBitmapFontReader     ();
	                    ~KGEBitmapFontReader    () override;
};

#endif
