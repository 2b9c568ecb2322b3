#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGETextDesigner.h"
#include "kgecore/text/KGETextLayout.h"
#include "kgecore/text/KGETextStyle.h"
#include "kgecore/text/UTF8.h"

#include <cmath>

namespace {

//----------------------------------------------------------------//
float AlignedOffset ( u32 align, float min, float max, float extent, float used ) {

	float offset = min;
	if ( align == KGETextLayout::CENTER_JUSTIFY ) offset = min + extent * 0.5f - used * 0.5f;
	if ( align == KGETextLayout::RIGHT_JUSTIFY ) offset = max - used;
	return std::floor ( offset + 0.5f );
}

} // namespace

//================================================================//
// KGETextDesigner
//================================================================//

//----------------------------------------------------------------//
// Kerning is forgotten at a new line; a word that overran moves down to it.
void KGETextDesigner::CloseLine () {

	KGETextLayout& layout = *this->mLayout;
	layout.AddLine ( this->mLine.mSpriteStart, this->mLine.mSize, this->mLine.mBox, this->mLine.mAscent );

	float lineHeight = std::fabs ( this->mLine.mBox.mYMax - this->mLine.mBox.mYMin );
	this->mPenY = std::floor ( this->mPenY + layout.mLineSpacing + lineHeight + 0.5f );

	this->mLine.mBox = USRect { 0.0f, 0.0f, this->mPenY, this->mPenY };
	this->mLine.mStartIndex = this->mToken.mStartIndex;
	this->mLine.mAscent = 0.0f;
	this->mLine.mSize = 0;
	this->mLine.mSpriteStart = this->mToken.mSpriteStart;
	this->mPrevGlyph = nullptr;

	USRect& token = this->mToken.mBox;
	if ( this->mToken.mSize ) {
		std::vector < KGETextSpriteRecord >& sprites = layout.mSprites;
		for ( u32 i = 0; i < this->mToken.mSize; ++i ) {
			KGETextSpriteRecord& sprite = sprites [ this->mToken.mSpriteStart + i ];
			sprite.mX -= token.mXMin;
			sprite.mY = this->mPenY;
		}
		this->mPenX -= token.mXMin;
		token = USRect { 0.0f, token.mXMax - token.mXMin, this->mPenY, this->mPenY + ( token.mYMax - token.mYMin )};
		return;
	}
	this->mPenX = 0.0f;
	token = USRect { 0.0f, 0.0f, this->mPenY, this->mPenY + ( this->mGlyphSet ? this->mGlyphSet->mHeight : 0.0f )};
}

//----------------------------------------------------------------//
void KGETextDesigner::CloseToken () {

	if ( this->mToken.mSize ) {
		if ( !this->mLine.mSize ) {
			this->mLine.mStartIndex = this->mToken.mStartIndex;
			this->mLine.mSpriteStart = this->mToken.mSpriteStart;
		}
		this->mLine.mBox.Grow ( this->mToken.mBox );
		this->mLine.mSize += this->mToken.mSize;
		this->mLine.mAscent = std::fmax ( this->mLine.mAscent, this->mToken.mAscent );
	}
	this->mToken.mSize = 0;
	this->mToken.mStartIndex = this->mPrevIndex;
	this->mToken.mSpriteStart = ( u32 )this->mLayout->mSprites.size ();
}

//----------------------------------------------------------------//
// The unfinished line's glyphs are dropped and begin the next page. A page
// keeps its first line whatever its height, so that every page makes
// progress (a frame of no height shows a line a page).
bool KGETextDesigner::IsPageFull () {

	KGETextLayout& layout = *this->mLayout;
	if (( this->mHeight >= this->mToken.mBox.mYMax ) || layout.mLines.empty ()) return false;

	layout.mSprites.resize ( this->mLine.mSpriteStart );
	s32 next = this->mLine.mSize ? this->mLine.mStartIndex : ( this->mToken.mSize ? this->mToken.mStartIndex : this->mIndex );
	layout.mNextPage = ( u32 )next;
	return true;
}

//----------------------------------------------------------------//
void KGETextDesigner::LayOutPage ( KGETextLayout& layout ) {

	layout.ClearResults ();
	KGETextDesigner designer;
	designer.Start ( layout );
	designer.Run ();
}

//----------------------------------------------------------------//
// A glyph passing the right edge moves its word to the next line; on a line
// without a whole word yet, the word breaks there instead (a glyph that
// starts a line stays on it however wide it is).
void KGETextDesigner::PlaceGlyph ( const KGEGlyph& glyph, float scale ) {

	if ( !this->mToken.mSize ) {
		this->StartToken ( scale );
	}
	float right = this->mPenX + ( glyph.mBearingX + glyph.mWidth ) * scale;
	bool overruns = right > this->mWidth;

	if ( overruns && !this->mLine.mSize && this->mToken.mSize ) {
		this->CloseToken ();
		this->CloseLine ();
		this->StartToken ( scale );
		right = this->mPenX + ( glyph.mBearingX + glyph.mWidth ) * scale;
		overruns = false;
	}
	else if ( overruns && !this->mLine.mSize ) {
		overruns = false;
	}

	this->mLayout->AddSprite (( u32 )this->mPrevIndex, glyph, *this->mStyle, this->mPenX, this->mPenY, scale );
	this->mToken.mSize += 1;
	this->mToken.mBox.mXMax = right;
	if ( overruns ) {
		this->CloseLine ();
	}
}

//----------------------------------------------------------------//
// Lines by number take the curve slots in turn; an empty slot bends nothing.
void KGETextDesigner::PlaceLines () {

	KGETextLayout& layout = *this->mLayout;
	const USRect& frame = this->mFrame;
	const std::vector < KGEAnimCurve* >& curves = layout.mCurves;
	std::vector < KGETextSpriteRecord >& sprites = layout.mSprites;
	std::vector < KGETextLineRecord >& lines = layout.mLines;

	float yOffset = AlignedOffset ( layout.mVAlign, frame.mYMin, frame.mYMax, this->mHeight, this->mLine.mBox.mYMax );
	for ( size_t i = 0; i < lines.size (); ++i ) {

		KGETextLineRecord& line = lines [ i ];
		float xOffset = AlignedOffset ( layout.mHAlign, frame.mXMin, frame.mXMax, this->mWidth, std::fabs ( line.mRect.mXMax - line.mRect.mXMin ));
		line.mRect.mXMin += xOffset;
		line.mRect.mXMax += xOffset;
		line.mRect.mYMin += yOffset;
		line.mRect.mYMax += yOffset;

		float baseline = yOffset + line.mAscent;
		KGEAnimCurve* curve = curves.empty () ? nullptr : curves [ i % curves.size ()];
		for ( u32 j = line.mStart; ( j < line.mStart + line.mSize ) && ( j < sprites.size ()); ++j ) {
			KGETextSpriteRecord& sprite = sprites [ j ];
			sprite.mX += xOffset;
			sprite.mY += baseline;
			if ( curve ) {
				sprite.mY += curve->GetValue ( this->mWidth > 0.0f ? ( sprite.mX - frame.mXMin ) / this->mWidth : 0.0f );
			}
		}
	}
}

//----------------------------------------------------------------//
// Bytes outside the spans (tags) are skipped. The first read starts from
// the first span and moves on to the one that holds the page's start, so
// that a page beginning inside a later span takes that span's style.
u32 KGETextDesigner::ReadChar () {

	const std::vector < KGETextSpanRecord >& spans = this->mLayout->mSpans;
	bool first = this->mSpanIndex < 0;
	u32 span = first ? 0 : ( u32 )this->mSpanIndex;
	while (( span < spans.size ()) && (( s32 )spans [ span ].mTop <= this->mIndex )) ++span;
	if ( first || ( span != ( u32 )this->mSpanIndex )) {
		this->TakeSpan ( span );
	}
	if (( size_t )this->mSpanIndex >= spans.size ()) return 0;

	this->mPrevIndex = this->mIndex;
	return UTF8NextChar ( this->mString, this->mIndex );
}

//----------------------------------------------------------------//
void KGETextDesigner::Run () {

	if ( !this->mLayout ) return;
	KGETextLayout& layout = *this->mLayout;

	for ( ;; ) {
		u32 c = this->ReadChar ();
		float scale = layout.mGlyphScale * ( this->mStyle ? this->mStyle->mScale : 1.0f ) * this->mSetScale;

		if ( IsControlChar ( c )) {
			if ( c == '\n' ) {
				this->CloseToken ();
				if (( std::fabs ( this->mLine.mBox.mYMax - this->mLine.mBox.mYMin ) == 0.0f ) && this->mGlyphSet ) {
					this->mLine.mBox.mYMax += this->mGlyphSet->mHeight * scale;
				}
				this->CloseLine ();
			}
			else if ( c == 0 ) {
				this->CloseToken ();
				this->CloseLine ();
				layout.mMore = false;
				this->IsPageFull ();
				break;
			}
		}
		else {
			if ( !this->mGlyphSet ) continue;
			const KGEGlyph& glyph = this->mGlyphSet->GetGlyph ( c );
			if ( this->mPrevGlyph ) {
				this->mPenX += this->mPrevGlyph->GetKerning ( glyph.mCode ).mX * scale;
			}
			this->mPrevGlyph = &glyph;
			if ( glyph.mAdvanceX == 0.0f ) continue;

			if ( IsSpaceChar ( c )) {
				this->CloseToken ();
			}
			else {
				this->PlaceGlyph ( glyph, scale );
				if ( layout.mWordBreak == KGETextLayout::WORD_BREAK_CHAR ) {
					this->CloseToken ();
				}
			}
			this->mPenX += glyph.mAdvanceX * scale;
		}
		if ( this->IsPageFull ()) break;
	}
	this->PlaceLines ();
}

//----------------------------------------------------------------//
void KGETextDesigner::Start ( KGETextLayout& layout ) {

	this->mLayout = nullptr;
	if ( layout.mSpans.empty ()) return;

	this->mLayout = &layout;
	this->mString = layout.mText.c_str ();
	this->mIndex = ( s32 )layout.mCurrentPage;
	this->mPrevIndex = this->mIndex;
	this->mSpanIndex = -1;
	this->mStyle = nullptr;
	this->mGlyphSet = nullptr;
	this->mSetScale = 1.0f;
	// A frame given right to left or bottom up is laid out in the rectangle
	// it covers.
	this->mFrame = layout.mFrame;
	this->mFrame.Bless ();
	this->mWidth = this->mFrame.mXMax - this->mFrame.mXMin;
	this->mHeight = this->mFrame.mYMax - this->mFrame.mYMin;
	this->mLine = Stretch ();
	this->mLine.mStartIndex = this->mIndex;
	this->mToken = this->mLine;
	this->mPenX = 0.0f;
	this->mPenY = 0.0f;
	this->mPrevGlyph = nullptr;
	layout.mMore = true;
}

//----------------------------------------------------------------//
void KGETextDesigner::StartToken ( float scale ) {

	float height = this->mGlyphSet->mHeight * scale;
	this->mToken.mStartIndex = this->mPrevIndex;
	this->mToken.mSpriteStart = ( u32 )this->mLayout->mSprites.size ();
	this->mToken.mBox = USRect { this->mPenX, this->mPenX, this->mPenY, this->mPenY + height };
	this->mToken.mAscent = this->mGlyphSet->mAscent * scale;
}

//----------------------------------------------------------------//
// A style without a font has no glyph set: its characters are skipped. A
// glyph set of size 0 draws at the style's scale alone.
void KGETextDesigner::TakeSpan ( u32 spanIndex ) {

	const std::vector < KGETextSpanRecord >& spans = this->mLayout->mSpans;
	this->mSpanIndex = ( s32 )spanIndex;
	if ( spanIndex >= spans.size ()) return;

	const KGETextSpanRecord& span = spans [ spanIndex ];
	if ( this->mIndex < ( s32 )span.mBase ) {
		this->mIndex = ( s32 )span.mBase;
	}
	this->mStyle = span.mStyle;
	KGEFont* font = this->mStyle->GetFont ();
	this->mGlyphSet = font ? font->GetGlyphSet ( this->mStyle->mSize ) : nullptr;
	this->mSetScale = ( this->mGlyphSet && ( this->mGlyphSet->mSize != 0.0f )) ? this->mStyle->mSize / this->mGlyphSet->mSize : 1.0f;
}
