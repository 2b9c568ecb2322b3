#ifndef KGE_GLYPH_SET_H
#define KGE_GLYPH_SET_H

#include "kgecore/text/KGEGlyph.h"

#include <map>

//================================================================//
// KGEGlyphSet
//================================================================//
// The glyphs of one size of a font, with that size's line height and
// ascent. The map owns the glyphs and never moves one, so the two lists
// (linked through KGEGlyph::mNext, owning nothing) and text layout may keep
// plain pointers to them. A glyph asked for is pending until the font's
// reader renders it and moves it to the front of mGlyphs; a glyph filled
// directly goes straight to mGlyphs; one merely looked up is in no list.
class KGEGlyphSet {
public:

	float               mSize = 0.0f;       // in the font's size units
	float               mHeight = 0.0f;     // from one baseline to the next
	float               mAscent = 0.0f;     // from the top of a line to its baseline
	std::map < u32, KGEGlyph > mGlyphMap;
	KGEGlyph*           mPending = nullptr;
	KGEGlyph*           mGlyphs = nullptr;

	//----------------------------------------------------------------//
	// A new code becomes a pending glyph; a code present in any state is
	// left alone.
	void                AffirmGlyph         ( u32 code );
	// The glyph of the code; a new one is put on mGlyphs for the caller to
	// fill.
	KGEGlyph&           EditGlyph           ( u32 code );
	// The glyph of the code; a new one stays blank (code NO_CODE) and in
	// neither list.
	KGEGlyph&           GetGlyph            ( u32 code );
	// The set as the table at the stack top. Reading keeps what is missing,
	// then rebuilds both lists from the map: unplaced glyphs are pending.
	void                SerializeIn         ( KGELuaState& state );
	void                SerializeOut        ( KGELuaState& state ) const;

	                    KGEGlyphSet         () = default;
	                    KGEGlyphSet         ( const KGEGlyphSet& ) = delete;
	KGEGlyphSet&        operator =          ( const KGEGlyphSet& ) = delete;
};

#endif
