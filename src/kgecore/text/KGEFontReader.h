#ifndef KGE_FONT_READER_H
#define KGE_FONT_READER_H

#include "kgecore/lua/KGELuaClass.h"

class KGEFont;
class KGEGlyph;
class KGEGlyphSet;
struct KGEGlyphKern;

//================================================================//
// KGEFontReader
//================================================================//
// Turns a font's pending glyphs into metrics and pixels. A font processes
// its glyphs in one pass: OpenFont once; per glyph set with pending glyphs,
// SetFaceSize, GetFaceMetrics, the kerning calls, then RenderGlyph for each
// pending glyph; CloseFont.
class KGEFontReader :
	public virtual KGELuaObject {
public:

	const char*     TypeName                () const override { return "KGEFontReader"; }

	//----------------------------------------------------------------//
	// in slot order
	virtual void    CloseFont               () = 0;
	// The set's line height and ascent for the current size.
	virtual void    GetFaceMetrics          ( KGEGlyphSet& glyphSet ) = 0;
	// Whether the pair kerns; the record then holds the shift and, as its
	// name, the following glyph's code.
	virtual bool    GetKernVec              ( const KGEGlyph& glyph, const KGEGlyph& next, KGEGlyphKern& kern ) = 0;
	virtual bool    HasKerning              () = 0;
	virtual void    OpenFont                ( KGEFont& font ) = 0;
	// The glyph's metrics at the current size; with a dynamic cache, its
	// place in the cache and its pixels in the cache's image.
	virtual void    RenderGlyph             ( KGEFont& font, KGEGlyph& glyph ) = 0;
	virtual void    SetFaceSize             ( float size ) = 0;

	                KGEFontReader           ();
	                ~KGEFontReader          () override;
};

#endif
