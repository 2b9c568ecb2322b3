#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/deck/KGEDeck.h"
#include "kgecore/gfx/KGEDebugLines.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGETextureBase.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGENumberArgs.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGETextBox.h"
#include "kgecore/text/KGETextDesigner.h"
#include "kgecore/text/KGETextStyler.h"
#include "kgecore/text/UTF8.h"
#include "uslscore/math/USFloat.h"
#include "uslscore/profile/USProfilerScope.h"

#include <algorithm>
#include <cmath>

namespace {

USProfilerZone sDrawZone ( "KGETextBox::Draw" );
USProfilerZone sUpdateZone ( "KGETextBox::OnDepNodeUpdate" );

// Offsets below this draw no shadow or outline.
const float EFFECT_EPSILON = 0.0001f;

//----------------------------------------------------------------//
// A script's 1-based index and size, at the stack index and the next, as
// the 0-based first byte and the count of the bytes of the text they can
// reach (a range from before the text keeps what lies inside).
void ReadByteRange ( KGELuaState& state, int index, u32& base, u32& size ) {
	double first = state.ValueOr < double >( index, 1.0 ) - 1.0;
	double top = first + state.ValueOr < double >( index + 1, 0.0 );
	base = USFloat::ClampToU32 ( first );
	size = USFloat::ClampToU32 ( top ) - base;
}

//----------------------------------------------------------------//
// xMin, yMin, xMax and yMax, each pair ordered; answers the count.
int PushOrderedRect ( KGELuaState& state, USRect rect ) {
	rect.Bless ();
	state.PushFloat ( rect.mXMin );
	state.PushFloat ( rect.mYMin );
	state.PushFloat ( rect.mXMax );
	state.PushFloat ( rect.mYMax );
	return 4;
}

} // namespace

//================================================================//
// KGETextBox
//================================================================//

//----------------------------------------------------------------//
// The glyphs of the spans again, in their styles' new fonts or sizes.
void KGETextBox::AffirmStyleGlyphs () {

	for ( const KGETextSpanRecord& span : this->mLayout.mSpans ) {
		if ( !span.mStyle->GetFont ()) continue;
		const char* text = this->mLayout.mText.c_str ();
		for ( s32 index = ( s32 )span.mBase; index < ( s32 )span.mTop; ) {
			u32 c = UTF8NextChar ( text, index );
			if ( !c ) break;
			span.mStyle->AffirmGlyph ( c );
		}
	}
	for ( const KGETextStyleRef& ref : this->mColoredStyles ) {
		if ( ref.mStyle->GetFont ()) ref.mStyle->GetFont ()->ProcessGlyphs ();
	}
	for ( const auto& entry : this->mStyleTable ) {
		KGEFont* font = entry.second.mStyle ? entry.second.mStyle->GetFont () : nullptr;
		if ( font ) font->ProcessGlyphs ();
	}
}

//----------------------------------------------------------------//
void KGETextBox::AssignText ( const char* text ) {

	this->mLayout.mText = text ? text : "";
	this->mSpool = 0.0f;
	this->mReveal = REVEAL_ALL;
	this->mLayout.mCurrentPage = 0;
	this->mLayout.mNextPage = 0;
	this->ResetStyling ();
	this->FreeHighlights ();
}

//----------------------------------------------------------------//
// The new style is held before the old one is let go.
void KGETextBox::BindStyle ( const char* name, KGETextStyle* style ) {

	std::string key = name ? name : "";
	auto found = this->mStyleTable.find ( key );
	KGETextStyle* old = found != this->mStyleTable.end () ? found->second.mStyle : nullptr;
	if ( old == style ) return;

	if ( style ) {
		this->HoldStyle ( *style );
	}
	if ( old ) {
		this->LetGoOfStyle ( *old );
	}
	if ( !style ) {
		this->mStyleTable.erase ( key );
		return;
	}
	KGETextStyleRef& ref = this->mStyleTable [ key ];
	ref.mStyle = style;
	ref.UpdateSnapshot ();
}

//----------------------------------------------------------------//
// A slot beyond the reserved ones is refused.
void KGETextBox::BindCurve ( u32 slot, KGEAnimCurve* curve ) {

	if ( slot >= this->mLayout.mCurves.size ()) return;
	this->RetainMember ( curve );
	this->ReleaseMember ( this->mLayout.mCurves [ slot ]);
	this->mLayout.mCurves [ slot ] = curve;
}

//----------------------------------------------------------------//
void KGETextBox::ClearHighlight ( u32 index, u32 size ) {
	this->EditHighlights ( index, size, false, 0 );
}

//----------------------------------------------------------------//
KGETextStyle& KGETextBox::CopyStyle ( KGETextStyle& style ) {

	KGETextStyle* copy = new KGETextStyle ();
	copy->Init ( style );
	this->HoldStyle ( *copy );
	KGETextStyleRef ref;
	ref.mStyle = copy;
	ref.UpdateSnapshot ();
	this->mColoredStyles.push_back ( ref );
	return *copy;
}

//----------------------------------------------------------------//
// Outline, shadow, the shadow of the outline, then the text; the effects'
// colours are used as they are, the text's over the prop's colour.
void KGETextBox::Draw ( s32 ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !this->IsVisible () || !this->mReveal || !device ) return;

	USProfilerScope scope ( sDrawZone );

	this->BeginOwnDraw ( *device );
	if ( !this->mShader.Get ()) {
		device->UseBuiltInShader ( KGEShaderMgr::FONT_SHADER );
	}
	device->SetWorldTransform ( this->GetLocalToWorldMtx ());
	KGEDeck::BindQuadDraw ( false );

	const USColorVec base = device->GetPenColor ();
	const bool shadow = ( std::fabs ( this->mShadowX ) > EFFECT_EPSILON ) || ( std::fabs ( this->mShadowY ) > EFFECT_EPSILON );
	const bool outline = std::fabs ( this->mOutlineSize ) > EFFECT_EPSILON;

	if ( outline ) {
		const float s = this->mOutlineSize;
		const float d = std::sqrt ( std::fabs ( s ));
		const float offsets [ 8 ][ 2 ] = {{ -s, 0.0f }, { s, 0.0f }, { 0.0f, -s }, { 0.0f, s }, { -d, -d }, { -d, d }, { d, d }, { d, -d }};
		device->SetPenColor ( this->mOutlineColor );
		for ( const auto& offset : offsets ) {
			this->DrawSprites ( *device, offset [ 0 ], offset [ 1 ], nullptr );
		}
	}
	if ( shadow ) {
		device->SetPenColor ( this->mShadowColor );
		this->DrawSprites ( *device, this->mShadowX, this->mShadowY, nullptr );
		if ( outline ) {
			this->DrawSprites ( *device, this->mShadowX - this->mOutlineSize, this->mShadowY, nullptr );
		}
	}
	this->DrawSprites ( *device, 0.0f, 0.0f, &base );
}

//----------------------------------------------------------------//
// The frame, the baselines and the line boxes, each in its own style when
// that style is shown.
void KGETextBox::DrawDebug ( s32 ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	KGEDebugLines* debugLines = KGEDebugLines::Find ();
	if ( !device || !debugLines ) return;

	this->UpdateLayout ();
	KGEDraw::Bind ();
	device->SetWorldTransform ( this->GetLocalToWorldMtx ());
	device->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_CLIP );

	if ( debugLines->Bind ( KGEDebugLines::TEXT_BOX )) {
		KGEDraw::DrawRectOutline ( this->mLayout.mFrame );
	}
	if ( debugLines->Bind ( KGEDebugLines::TEXT_BOX_BASELINES )) {
		for ( const KGETextLineRecord& line : this->mLayout.mLines ) {
			float y = line.mRect.mYMin + line.mAscent;
			KGEDraw::DrawLine ( line.mRect.mXMin, y, line.mRect.mXMax, y );
		}
	}
	if ( debugLines->Bind ( KGEDebugLines::TEXT_BOX_LAYOUT )) {
		for ( const KGETextLineRecord& line : this->mLayout.mLines ) {
			KGEDraw::DrawRectOutline ( line.mRect );
		}
	}
}

//----------------------------------------------------------------//
// A texture is bound where it changes; the quads go straight into the
// batch. With a base colour each sprite is drawn in its own colour over
// it, the pen set only where a sprite's colour differs from the last one's
// (white over the base colour is the base colour).
void KGETextBox::DrawSprites ( KGEGfxDevice& device, float xOff, float yOff, const USColorVec* base ) const {

	u32 current = 0xFFFFFFFF;
	if ( base ) {
		device.SetPenColor ( *base );
	}
	KGETextureBase* bound = nullptr;
	size_t count = std::min < size_t >( this->mReveal, this->mLayout.mSprites.size ());
	for ( size_t i = 0; i < count; ++i ) {
		const KGETextSpriteRecord& sprite = this->mLayout.mSprites [ i ];
		if ( !sprite.mTexture ) continue;
		u32 color = ( sprite.mFlags & KGETextHighlights::FLAG_HIGHLIGHTED ) ? sprite.mColor : sprite.mStyle->mColor;
		if ( base && ( color != current )) {
			USColorVec pen;
			pen.SetRGBA ( color );
			pen.Modulate ( *base );
			device.SetPenColor ( pen );
			current = color;
		}
		if ( sprite.mTexture != bound ) {
			device.SetTexture ( sprite.mTexture, 0 );
			bound = sprite.mTexture;
		}
		sprite.mGlyph->WriteQuad ( device, *sprite.mTexture, sprite.mX + xOff, sprite.mY + yOff, sprite.mScale );
	}
}

//----------------------------------------------------------------//
// Adds or cuts [index, index + size), effective at once. A change that
// would leave more ranges than a box keeps is undone and logged; only one
// near the limit needs the copy to undo it (a change adds two at most).
void KGETextBox::EditHighlights ( u32 index, u32 size, bool add, u32 color ) {

	if ( !size ) return;
	u32 top = index + std::min ( size, 0xFFFFFFFF - index );
	bool nearLimit = this->mHighlights.GetRanges ().size () + 2 > KGETextHighlights::MAX_RANGES;
	KGETextHighlights before = nearLimit ? this->mHighlights : KGETextHighlights ();

	if ( add ) {
		this->mHighlights.AddHighlight ( index, top, color );
	}
	else {
		this->mHighlights.CutHighlight ( index, top );
	}
	this->mHighlights.MergeHighlights ();

	if ( this->mHighlights.GetRanges ().size () > KGETextHighlights::MAX_RANGES ) {
		this->mHighlights = before;
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGETextBox: a highlight change of bytes %u to %u is refused: the box would hold more than %zu ranges",
			index + 1, top, KGETextHighlights::MAX_RANGES );
		return;
	}
	this->mHighlights.ApplyHighlights ( this->mLayout.mSprites );
}

//----------------------------------------------------------------//
KGETextStyle* KGETextBox::FindStyle ( const char* name ) {

	auto found = this->mStyleTable.find ( name ? name : "" );
	if ( found == this->mStyleTable.end ()) {
		found = this->mStyleTable.find ( "" );
	}
	return found != this->mStyleTable.end () ? found->second.mStyle : nullptr;
}

//----------------------------------------------------------------//
// Drawn upside down about the frame's middle: y becomes yMin + yMax - y
// before the box's own transform.
void KGETextBox::FlipFrame () {

	const USRect& frame = this->mLayout.mFrame;
	USAffine3D flip;
	flip.SetScaleRotateTranslate ( 1.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, frame.mYMin + frame.mYMax, 0.0f );
	USAffine3D flipped;
	flipped.Multiply ( flip, this->GetLocalToWorldMtx ());
	this->SetLocalToWorldMtx ( flipped );
}

//----------------------------------------------------------------//
// The frame, flat at z 0; never empty, so the box is filed and drawn.
u32 KGETextBox::GetPropBounds ( USBox& bounds ) {

	const USRect& frame = this->mLayout.mFrame;
	bounds.Init ( frame.mXMin, frame.mYMax, frame.mXMax, frame.mYMin, 0.0f, 0.0f );
	bounds.Bless ();
	return BOUNDS_OK;
}

//----------------------------------------------------------------//
// Sprites are in index order, so those of the range are one run.
void KGETextBox::FindSpriteRange ( u32 index, u32 size, size_t& first, size_t& top ) const {

	u64 end = ( u64 )index + size;
	auto byIndex = []( const KGETextSpriteRecord& sprite, u64 at ) { return sprite.mIndex < at; };
	const std::vector < KGETextSpriteRecord >& sprites = this->mLayout.mSprites;
	first = ( size_t )( std::lower_bound ( sprites.begin (), sprites.end (), ( u64 )index, byIndex ) - sprites.begin ());
	top = ( size_t )( std::lower_bound ( sprites.begin () + ( long )first, sprites.end (), end, byIndex ) - sprites.begin ());
}

//----------------------------------------------------------------//
// Glyphs without width (spaces) add nothing.
bool KGETextBox::GetRangeBounds ( u32 index, u32 size, USRect& rect ) {

	if ( !size ) return false;
	this->UpdateLayout ();

	size_t first = 0;
	size_t top = 0;
	this->FindSpriteRange ( index, size, first, top );
	bool found = false;
	for ( size_t i = first; i < top; ++i ) {
		const KGETextSpriteRecord& sprite = this->mLayout.mSprites [ i ];
		if ( !( sprite.mGlyph->mWidth > 0.0f )) continue;
		USRect glyphRect = sprite.mGlyph->GetRect ( sprite.mX, sprite.mY );
		if ( found ) {
			rect.Grow ( glyphRect );
		}
		else {
			rect = glyphRect;
			found = true;
		}
	}
	return found;
}

//----------------------------------------------------------------//
bool KGETextBox::HasMoreToShow () {

	this->UpdateLayout ();
	return ( this->mReveal < this->mLayout.mSprites.size ()) || this->mLayout.mMore;
}

//----------------------------------------------------------------//
void KGETextBox::HoldStyle ( KGETextStyle& style ) {

	this->SetNodeLink ( style );
	this->RetainMember ( &style );
}

//----------------------------------------------------------------//
// A spooling box is done once its page is wholly revealed; one that is
// not running is done.
bool KGETextBox::IsDone () {

	if ( !this->IsActive ()) return true;
	this->UpdateLayout ();
	return this->mReveal >= this->mLayout.mSprites.size ();
}

//----------------------------------------------------------------//
KGETextBox::KGETextBox () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEProp )
		RTTI_EXTEND ( KGEAction )
	RTTI_END

	this->mBlendMode.SetBlendFactors ( GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA );
	this->SetMask ( 3 );
}

//----------------------------------------------------------------//
KGETextBox::~KGETextBox () {

	this->ReleaseCurves ();
	this->FreeHighlights ();
	this->ResetStyling ();
	for ( auto& entry : this->mStyleTable ) {
		this->LetGoOfStyle ( *entry.second.mStyle );
	}
	this->mStyleTable.clear ();
}

//----------------------------------------------------------------//
void KGETextBox::LetGoOfStyle ( KGETextStyle& style ) {

	this->ClearNodeLink ( style );
	this->ReleaseMember ( &style );
}

//----------------------------------------------------------------//
// A style's new font or size lays the same spans out again.
void KGETextBox::OnDepNodeUpdate () {

	USProfilerScope scope ( sUpdateZone );

	KGEProp::OnDepNodeUpdate ();
	if ( this->RefreshStyleSnapshots ()) {
		this->mLayoutDue = true;
		this->AffirmStyleGlyphs ();
	}
	this->UpdateLayout ();
	if ( this->mYFlip ) {
		this->FlipFrame ();
	}
}

//----------------------------------------------------------------//
// The spool moves on at the speed; whole characters are revealed.
void KGETextBox::OnUpdate ( float step ) {
	this->SetRevealed ( this->mSpool + this->mSpeed * step );
}

//----------------------------------------------------------------//
// Whether any style's font or size changed since the last layout; their
// snapshots are brought up to date.
bool KGETextBox::RefreshStyleSnapshots () {

	bool changed = false;
	for ( KGETextStyleRef& ref : this->mColoredStyles ) {
		if ( ref.NeedsLayout ()) {
			ref.UpdateSnapshot ();
			changed = true;
		}
	}
	for ( auto& entry : this->mStyleTable ) {
		if ( entry.second.NeedsLayout ()) {
			entry.second.UpdateSnapshot ();
			changed = true;
		}
	}
	return changed;
}

//----------------------------------------------------------------//
void KGETextBox::RequestLayout () {

	this->mLayoutDue = true;
	this->ScheduleUpdate ();
}

//----------------------------------------------------------------//
void KGETextBox::ReleaseCurves () {

	for ( KGEAnimCurve* curve : this->mLayout.mCurves ) {
		this->ReleaseMember ( curve );
	}
	this->mLayout.mCurves.clear ();
}

//----------------------------------------------------------------//
void KGETextBox::ReserveCurveSlots ( u32 count ) {

	this->ReleaseCurves ();
	this->mLayout.mCurves.assign ( count, nullptr );
}

//----------------------------------------------------------------//
void KGETextBox::ResetStyling () {

	for ( KGETextStyleRef& ref : this->mColoredStyles ) {
		this->ClearNodeLink ( *ref.mStyle );
	}
	for ( KGETextStyleRef& ref : this->mColoredStyles ) {
		this->ReleaseMember ( ref.mStyle );
	}
	this->mColoredStyles.clear ();
	this->mLayout.mSpans.clear ();
}

//----------------------------------------------------------------//
void KGETextBox::SetFrame ( float left, float top, float right, float bottom ) {
	this->mLayout.mFrame = USRect { left, right, top, bottom };
}

//----------------------------------------------------------------//
void KGETextBox::SetHighlight ( u32 index, u32 size, u32 color ) {
	this->EditHighlights ( index, size, true, color );
}

//----------------------------------------------------------------//
// The count cut towards zero, within what a reveal can hold.
void KGETextBox::SetRevealed ( float count ) {

	this->mSpool = count;
	this->mReveal = USFloat::ClampToU32 ( count );
}

//----------------------------------------------------------------//
void KGETextBox::TurnPage ( bool reveal ) {

	if ( this->mLayout.mMore ) {
		this->mLayout.mCurrentPage = this->mLayout.mNextPage;
	}
	else {
		this->mLayout.mCurrentPage = 0;
		this->mLayout.mNextPage = 0;
	}
	this->mSpool = 0.0f;
	this->mReveal = reveal ? REVEAL_ALL : 0;
}

//----------------------------------------------------------------//
void KGETextBox::UpdateLayout () {

	if ( !this->mLayoutDue ) return;

	if ( this->mLayout.mSpans.empty ()) {
		KGETextStyler::StyleText ( *this );
	}
	KGETextDesigner::LayOutPage ( this->mLayout );
	this->mHighlights.ApplyHighlights ( this->mLayout.mSprites );
	this->mLayoutDue = false;
}

//================================================================//
// KGETextBox: Lua
//================================================================//

//----------------------------------------------------------------//
void KGETextBox::RegisterClassTable ( KGELuaState& state ) {

	KGEProp::RegisterClassTable ( state );
	KGEAction::RegisterClassTable ( state );

	KGE_LUA_SCOPED_CONSTANT ( state, KGETextLayout, LEFT_JUSTIFY );
	KGE_LUA_SCOPED_CONSTANT ( state, KGETextLayout, CENTER_JUSTIFY );
	KGE_LUA_SCOPED_CONSTANT ( state, KGETextLayout, RIGHT_JUSTIFY );
	KGE_LUA_SCOPED_CONSTANT ( state, KGETextLayout, WORD_BREAK_NONE );
	KGE_LUA_SCOPED_CONSTANT ( state, KGETextLayout, WORD_BREAK_CHAR );
}

//----------------------------------------------------------------//
void KGETextBox::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEProp::RegisterInterfaceTable ( state );
	KGEAction::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "clearHighlights",    _clearHighlights },
		{ "getGlyphScale",      _getGlyphScale },
		{ "getLineSpacing",     _getLineSpacing },
		{ "getNumLines",        _getNumLines },
		{ "getRect",            _getRect },
		{ "getString",          _getString },
		{ "getStringBounds",    _getStringBounds },
		{ "getStyle",           _getStyle },
		{ "more",               _more },
		{ "nextPage",           _nextPage },
		{ "reserveCurves",      _reserveCurves },
		{ "revealAll",          _revealAll },
		{ "setAlignment",       _setAlignment },
		{ "setCurve",           _setCurve },
		{ "setDropShadow",      _setDropShadow },
		{ "setGlyphScale",      _setGlyphScale },
		{ "setHighlight",       _setHighlight },
		{ "setLineSpacing",     _setLineSpacing },
		{ "setOutline",         _setOutline },
		{ "setRect",            _setRect },
		{ "setReveal",          _setReveal },
		{ "setSpeed",           _setSpeed },
		{ "setString",          _setString },
		{ "setStyle",           _setStyle },
		{ "setWordBreak",       _setWordBreak },
		{ "setYFlip",           _setYFlip },
		{ "spool",              _spool },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: textBox:clearHighlights ()
int KGETextBox::_clearHighlights ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )

	self->FreeHighlights ();
	self->RequestLayout ();
	return 0;
}

//----------------------------------------------------------------//
// lua: scale = textBox:getGlyphScale ()
int KGETextBox::_getGlyphScale ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )

	state.PushFloat ( self->mLayout.mGlyphScale );
	return 1;
}

//----------------------------------------------------------------//
// lua: spacing = textBox:getLineSpacing ()
int KGETextBox::_getLineSpacing ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )

	state.PushFloat ( self->mLayout.mLineSpacing );
	return 1;
}

//----------------------------------------------------------------//
// lua: count = textBox:getNumLines ()
// A page without lines counts one.
int KGETextBox::_getNumLines ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )

	self->UpdateLayout ();
	state.PushU32 (( u32 )std::max < size_t >( self->mLayout.mLines.size (), 1 ));
	return 1;
}

//----------------------------------------------------------------//
// lua: xMin, yMin, xMax, yMax = textBox:getRect ()
int KGETextBox::_getRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )

	return PushOrderedRect ( state, self->mLayout.mFrame );
}

//----------------------------------------------------------------//
// lua: text = textBox:getString ()
int KGETextBox::_getString ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )

	state.PushString ( self->GetText ());
	return 1;
}

//----------------------------------------------------------------//
// lua: xMin, yMin, xMax, yMax = textBox:getStringBounds ( index, size )
// Nothing when the bytes have no visible glyph on the page. Both arguments
// are numbers the type check requires; with type checks off, missing ones
// read as 1 and 0.
int KGETextBox::_getStringBounds ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "UNN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return 0;

	u32 index = 0;
	u32 size = 0;
	ReadByteRange ( state, 2, index, size );
	USRect rect;
	if ( !self->GetRangeBounds ( index, size, rect )) return 0;
	return PushOrderedRect ( state, rect );
}

//----------------------------------------------------------------//
// lua: style = textBox:getStyle ( [ name ])
// Without a name, or with one the box does not hold, the default style.
int KGETextBox::_getStyle ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )

	std::string name = state.ValueOr < std::string >( 2, "" );
	KGETextStyle* style = self->FindStyle ( name.c_str ());
	if ( !style ) return 0;
	state.PushObject ( style );
	return 1;
}

//----------------------------------------------------------------//
// lua: more = textBox:more ()
// As of the last layout; no layout is made.
int KGETextBox::_more ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )

	state.PushBool ( self->mLayout.mMore );
	return 1;
}

//----------------------------------------------------------------//
// lua: textBox:nextPage ( [ reveal ])
int KGETextBox::_nextPage ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )

	self->TurnPage ( state.ValueOr < bool >( 2, true ));
	self->RequestLayout ();
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:reserveCurves ( [ count ])
int KGETextBox::_reserveCurves ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	double count = state.ValueOr < double >( 2, 0.0 );
	if ( count > MAX_CURVE_SLOTS ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "KGETextBox.reserveCurves: %g slots refused, more than %u", count, MAX_CURVE_SLOTS );
		return 0;
	}
	self->ReserveCurveSlots ( USFloat::ClampToU32 ( count ));
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:revealAll ()
int KGETextBox::_revealAll ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )

	self->mReveal = REVEAL_ALL;
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setAlignment ( [ horizontal, vertical ])
int KGETextBox::_setAlignment ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return 0;

	self->mLayout.mHAlign = state.ValueOr < u32 >( 2, KGETextLayout::LEFT_JUSTIFY );
	self->mLayout.mVAlign = state.ValueOr < u32 >( 3, KGETextLayout::LEFT_JUSTIFY );
	self->RequestLayout ();
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setCurve ( [ slot, curve ])
// With no slot every curve is let go of; with something other than a
// curve nothing happens at all.
int KGETextBox::_setCurve ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )

	if ( state.StackTop () < 2 ) {
		self->ReleaseCurves ();
		self->RequestLayout ();
		return 0;
	}
	KGEAnimCurve* curve = state.GetObjectArg < KGEAnimCurve >( 3, false );
	if ( !curve ) return 0;
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	double slot = state.ValueOr < double >( 2, 1.0 );
	if ( slot >= 1.0 ) {
		self->BindCurve ( USFloat::ClampToU32 ( slot - 1.0 ), curve );
	}
	self->RequestLayout ();
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setDropShadow ( [ x, y, r, g, b, a ])
int KGETextBox::_setDropShadow ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 7 )) return 0;

	USColorVec color;
	color.SetRGBA ( state.ReadColor32 ( 4, 0.0f, 0.0f, 0.0f, 1.0f ));
	self->SetShadowOffsetX ( state.ValueOr < float >( 2, 0.0f ));
	self->SetShadowOffsetY ( state.ValueOr < float >( 3, 0.0f ));
	self->SetShadowColor ( color );
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setGlyphScale ( [ scale ])
// Takes effect at the next layout something else asks for.
int KGETextBox::_setGlyphScale ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	self->mLayout.mGlyphScale = state.ValueOr < float >( 2, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setHighlight ( index, size [, r, g, b, a ])
// Without a colour the bytes lose their highlight. A box keeps at most 4096
// ranges: a change that would make more is refused and logged.
int KGETextBox::_setHighlight ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "UNN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 7 )) return 0;

	u32 index = 0;
	u32 size = 0;
	ReadByteRange ( state, 2, index, size );
	if ( !size ) return 0;

	if ( state.StackTop () >= 4 ) {
		self->SetHighlight ( index, size, state.ReadColor32 ( 4, 1.0f, 1.0f, 1.0f, 1.0f ));
	}
	else {
		self->ClearHighlight ( index, size );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setLineSpacing ( [ spacing ])
int KGETextBox::_setLineSpacing ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	self->mLayout.mLineSpacing = std::max ( state.ValueOr < float >( 2, 0.0f ), 0.0f );
	self->RequestLayout ();
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setOutline ( [ size, r, g, b, a ])
int KGETextBox::_setOutline ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 6 )) return 0;

	USColorVec color;
	color.SetRGBA ( state.ReadColor32 ( 3, 0.0f, 0.0f, 0.0f, 1.0f ));
	self->SetOutlineSize ( state.ValueOr < float >( 2, 0.0f ));
	self->SetOutlineColor ( color );
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setRect ( left, top, right, bottom )
// Given the other way round on either axis, the text is laid out in the
// rectangle it covers, as getRect answers it.
int KGETextBox::_setRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "UNNNN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 5 )) return 0;

	self->SetFrame (
		state.ValueOr < float >( 2, 0.0f ),
		state.ValueOr < float >( 3, 0.0f ),
		state.ValueOr < float >( 4, 0.0f ),
		state.ValueOr < float >( 5, 0.0f )
	);
	self->RequestLayout ();
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setReveal ( [ count ])
int KGETextBox::_setReveal ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	self->SetRevealed ( state.ValueOr < float >( 2, ( float )self->mReveal ));
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setSpeed ( [ speed ])
int KGETextBox::_setSpeed ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	self->mSpeed = state.ValueOr < float >( 2, self->mSpeed );
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setString ( [ text ])
// The text ends at its first NUL byte.
int KGETextBox::_setString ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "US" )

	self->AssignText ( state.ValueOr < const char* >( 2, "" ));
	self->ResetStyling ();
	self->RequestLayout ();
	self->mLayout.mMore = self->GetText ()[ 0 ] != 0;
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setStyle ( [ name, ] style )
// A non-empty name holds the style under it, else the style is the
// default; anything but a style removes the one held.
int KGETextBox::_setStyle ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )

	std::string name;
	int styleIndex = 2;
	if ( state.IsOfType ( 2, LUA_TSTRING )) {
		name = state.ValueOr < std::string >( 2, "" );
		if ( !name.empty ()) {
			styleIndex = 3;
		}
	}
	self->BindStyle ( name.c_str (), state.GetObjectArg < KGETextStyle >( styleIndex, false ));
	self->ResetStyling ();
	self->RequestLayout ();
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setWordBreak ( [ mode ])
// Takes effect at the next layout something else asks for.
int KGETextBox::_setWordBreak ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	self->mLayout.mWordBreak = state.ValueOr < u32 >( 2, KGETextLayout::WORD_BREAK_NONE );
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox:setYFlip ( [ flip ])
int KGETextBox::_setYFlip ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "UB" )

	self->mYFlip = state.ValueOr < bool >( 2, self->mYFlip );
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: textBox = textBox:spool ( [ count ])
// Reveals from the count on at the speed.
int KGETextBox::_spool ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBox, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	self->SetRevealed ( state.ValueOr < float >( 2, 0.0f ));
	self->Start ();
	state.PushObject ( self );
	return 1;
}
