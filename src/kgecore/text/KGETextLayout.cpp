/*
 * Appends the records of a layout: spans as the designer's input, sprites and lines as its output.
 * Lines refer to sprites by position in mSprites, so sprites must stay in the order they were
 * added.
 */
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGETextLayout.h"
#include "kgecore/text/KGETextStyle.h"

//================================================================//
// KGETextLayout
//================================================================//

//----------------------------------------------------------------//
void KGETextLayout::AddLine ( u32 start, u32 size, const USRect& rect, float ascent ) {
	// The box is still relative to the frame here; PlaceLines shifts it later. A blank line has
	// size 0.
	this->mLines.push_back ( KGETextLineRecord { start, size, rect, ascent });
}

//----------------------------------------------------------------//
void KGETextLayout::AddSpan ( u32 base, u32 top, KGETextStyle& style ) {
	this->mSpans.push_back ( KGETextSpanRecord { base, top, &style });
}

//----------------------------------------------------------------//
void KGETextLayout::AddSprite ( u32 index, const KGEGlyph& glyph, KGETextStyle& style, float x, float y, float scale ) {

	KGEFont* font = style.GetFont ();
	KGETextureBase* texture = font ? font->GetGlyphTexture ( glyph ) : nullptr;
	// Flags start at 0, so a new sprite is unhighlighted until ApplyHighlights marks it and
	// overwrites this colour.
	this->mSprites.push_back ( KGETextSpriteRecord { &glyph, &style, texture, index, x, y, scale, style.mColor, 0 });
}

//----------------------------------------------------------------//
void KGETextLayout::ClearResults () {

	this->mSprites.clear ();
	this->mLines.clear ();
	// mNextPage keeps its old value, and the designer's Start sets mMore to true again only when
	// there are spans.
	this->mMore = false;
}
