#ifndef KGE_TEXT_BOX_H
#define KGE_TEXT_BOX_H

#include "kgecore/scene/KGEProp.h"
#include "kgecore/sim/KGEAction.h"
#include "kgecore/text/KGETextHighlights.h"
#include "kgecore/text/KGETextLayout.h"
#include "kgecore/text/KGETextStyleRef.h"
#include "uslscore/math/USColorVec.h"

#include <map>
#include <string>
#include <vector>

class KGEAnimCurve;

//================================================================//
// KGETextBox
//================================================================//
// A prop that shows text with its style mark-up inside a frame, one page
// at a time, and an action that reveals the page at a speed in characters
// a second. It keeps the styles it names and one layout record: the text,
// the spans styling cut it into, the settings of the layout and the sprites
// and lines of its current page, laid out by the designer. Layout is
// lazy: whatever changes text, styles, frame or page marks it due, and it
// runs at the next node update or query; colours (styles', highlights')
// are read when drawing. Every style the box holds, named or made for a
// colour tag, is a retained member and a node the box depends on, so that
// a style's change of font or size lays the box out again.
class KGETextBox :
	public KGEProp,
	public KGEAction {
public:

	static constexpr u32 REVEAL_ALL = 0xFFFFFFFF;
	// More lines bent in turn than any frame holds.
	static constexpr u32 MAX_CURVE_SLOTS = 0x10000;

private:

	KGETextLayout   mLayout;                // its curves are retained members

	float           mSpool = 0.0f;          // the reveal while spooling, in characters
	float           mSpeed = 24.0f;         // characters a second
	u32             mReveal = REVEAL_ALL;   // sprites drawn from the page's first
	bool            mYFlip = false;

	float           mShadowX = 0.0f;
	float           mShadowY = 0.0f;
	USColorVec      mShadowColor { 0.0f, 0.0f, 0.0f, 1.0f };
	float           mOutlineSize = 0.0f;
	USColorVec      mOutlineColor { 0.0f, 0.0f, 0.0f, 1.0f };

	std::map < std::string, KGETextStyleRef > mStyleTable;     // the empty name holds the default
	std::vector < KGETextStyleRef > mColoredStyles;
	KGETextHighlights mHighlights;
	bool            mLayoutDue = false;

	//----------------------------------------------------------------//
	void            AffirmStyleGlyphs       ();
	// One pass over the revealed sprites, moved by the offset, in the pen's
	// colour, or, with a base colour, each in its own over it.
	void            DrawSprites             ( KGEGfxDevice& device, float xOff, float yOff, const USColorVec* base ) const;
	void            EditHighlights          ( u32 index, u32 size, bool add, u32 color );
	void            FlipFrame               ();
	void            HoldStyle               ( KGETextStyle& style );
	void            LetGoOfStyle            ( KGETextStyle& style );
	bool            RefreshStyleSnapshots   ();

	//----------------------------------------------------------------//
	static int      _clearHighlights        ( lua_State* L );
	static int      _getGlyphScale          ( lua_State* L );
	static int      _getLineSpacing         ( lua_State* L );
	static int      _getNumLines            ( lua_State* L );
	static int      _getRect                ( lua_State* L );
	static int      _getString              ( lua_State* L );
	static int      _getStringBounds        ( lua_State* L );
	static int      _getStyle               ( lua_State* L );
	static int      _more                   ( lua_State* L );
	static int      _nextPage               ( lua_State* L );
	static int      _reserveCurves          ( lua_State* L );
	static int      _revealAll              ( lua_State* L );
	static int      _setAlignment           ( lua_State* L );
	static int      _setCurve               ( lua_State* L );
	static int      _setDropShadow          ( lua_State* L );
	static int      _setGlyphScale          ( lua_State* L );
	static int      _setHighlight           ( lua_State* L );
	static int      _setLineSpacing         ( lua_State* L );
	static int      _setOutline             ( lua_State* L );
	static int      _setRect                ( lua_State* L );
	static int      _setReveal              ( lua_State* L );
	static int      _setSpeed               ( lua_State* L );
	static int      _setString              ( lua_State* L );
	static int      _setStyle               ( lua_State* L );
	static int      _setWordBreak           ( lua_State* L );
	static int      _setYFlip               ( lua_State* L );
	static int      _spool                  ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGETextBox )

	//----------------------------------------------------------------//
	// Styling appends its spans; the designer writes the page's sprites and
	// lines into the record itself. The three append to the box's record.
	void            AddLine                 ( u32 start, u32 size, const USRect& rect, float ascent ) { this->mLayout.AddLine ( start, size, rect, ascent ); }
	void            AddSpan                 ( u32 base, u32 top, KGETextStyle& style ) { this->mLayout.AddSpan ( base, top, style ); }
	void            AddSprite               ( u32 index, const KGEGlyph& glyph, KGETextStyle& style, float x, float y, float scale ) {
		this->mLayout.AddSprite ( index, glyph, style, x, y, scale );
	}
	void            BindCurve               ( u32 slot, KGEAnimCurve* curve );
	// Takes [index, index + size) out of the highlights; effective at once.
	void            ClearHighlight          ( u32 index, u32 size );
	void            FreeHighlights          () { this->mHighlights.FreeHighlights (); }
	void            ClearSpans              () { this->mLayout.mSpans.clear (); }
	// A copy of the text, shown from its first page, wholly revealed and
	// without highlights; the styling is reset.
	void            AssignText              ( const char* text );
	// The name (null: the empty name) holds the style; null removes it.
	void            BindStyle               ( const char* name, KGETextStyle* style );
	void            BindDefaultStyle        ( KGETextStyle* style ) { this->BindStyle ( "", style ); }
	// A new style copied from the given one, held as a coloured style.
	KGETextStyle&   CopyStyle               ( KGETextStyle& style );
	KGETextStyle*   DefaultStyle            () { return this->FindStyle ( "" ); }
	// The style of the name, else the default style; null without one.
	KGETextStyle*   FindStyle               ( const char* name );
	const KGETextHighlights& GetHighlights  () const { return this->mHighlights; }
	// The run [first, top) of the page's sprites whose characters lie in
	// [index, index + size); an empty run when there are none.
	void            FindSpriteRange         ( u32 index, u32 size, size_t& first, size_t& top ) const;
	// The union of the unscaled glyph boxes of the page's sprites whose
	// characters lie in [index, index + size); false when none has a width.
	bool            GetRangeBounds          ( u32 index, u32 size, USRect& rect );
	// The text, its spans, the settings of its layout and the current
	// page's results, as of the last styling and layout.
	const KGETextLayout& GetLayout          () const { return this->mLayout; }
	const char*     GetText                 () const { return this->mLayout.mText.c_str (); }
	// After the layout that is due: whether the page has sprites still to
	// reveal or text follows it.
	bool            HasMoreToShow           ();
	bool            IsLayoutDue             () const { return this->mLayoutDue; }
	// Lets go of every curve; no slots remain.
	void            ReleaseCurves           ();
	// Lets go of every curve and makes count empty slots.
	void            ReserveCurveSlots       ( u32 count );
	void            RequestLayout           ();
	// Lets go of the coloured styles and the spans.
	void            ResetStyling            ();
	void            SetFrame                ( float left, float top, float right, float bottom );
	// Shadow and outline take effect at the next draw.
	void            SetOutlineColor         ( const USColorVec& color ) { this->mOutlineColor = color; }
	void            SetOutlineSize          ( float size ) { this->mOutlineSize = size; }
	void            SetShadowColor          ( const USColorVec& color ) { this->mShadowColor = color; }
	void            SetShadowOffsetX        ( float x ) { this->mShadowX = x; }
	void            SetShadowOffsetY        ( float y ) { this->mShadowY = y; }
	// [index, index + size) in the colour; effective at once.
	void            SetHighlight            ( u32 index, u32 size, u32 color );
	// Spool and reveal at the count, the reveal cut towards zero.
	void            SetRevealed             ( float count );
	// The next page, or the first after the last; revealed whole or not at all.
	void            TurnPage                ( bool reveal );
	// Styles the text when it has no spans and lays out the current page,
	// when a layout is due.
	void            UpdateLayout            ();

	void            Draw                    ( s32 subPrimID ) override;
	void            DrawDebug               ( s32 subPrimID ) override;
	// its glyphs are drawn by its own Draw, never in a run of deck items
	bool            DrawsDeckItem           () const override { return false; }
	u32             GetPropBounds           ( USBox& bounds ) override;
	bool            IsDone                  () override;
	void            OnDepNodeUpdate         () override;
	void            OnUpdate                ( float step ) override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGETextBox              ();
	                ~KGETextBox             () override;
};

#endif
