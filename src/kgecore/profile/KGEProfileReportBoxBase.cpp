/*
 * Lays out and draws the frame common to the profile report boxes, and exposes its settings to
 * Lua. Draw saves the device state, sets a projection for the box, computes a fresh Layout from
 * the rectangle and the font's line height, and paints from back to front: background, cells and
 * stripes, header texts, then the entries. The derived class fills in its parts through virtual
 * calls made during Draw, and uses the drawing helpers here for them. The Lua setters only store
 * values, which the next Draw picks up.
 */
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGESavedVertexTransforms.h"
#include "kgecore/text/KGETextDraw.h"
#include "kgecore/profile/KGEProfileReportBoxBase.h"
#include "kgecore/lua/KGELuaClass.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// Colours are packed with red in the lowest byte and alpha in the highest, as PushColor unpacks
// them, so this is opaque red.
const u32 kHistoryLineColor = 0xff0000ff;
const u32 kHistoryPoints = 32;
// Longer formatted texts are cut to 255 characters and the terminator.
const size_t kTextBufferSize = 256;

//----------------------------------------------------------------//
u32 Pack ( float r, float g, float b, float a ) {
	return USColorVec ( r, g, b, a ).PackRGBA ();
}

//----------------------------------------------------------------//
// Puts the device's transforms and blend back as they were found.
class SavedDeviceState {
	KGEGfxDevice&       mDevice;
	USMatrix4x4         mUV;
	KGESavedVertexTransforms mTransforms;
	bool                mBlendEnabled;
	KGEBlendFactors     mBlendFactors;

public:

	// Everything is read here, before Draw changes anything, so the object has to be created ahead
	// of the first device call that sets state.
	explicit SavedDeviceState ( KGEGfxDevice& device ) : mDevice ( device ), mTransforms ( device ) {
		mUV = device.GetUVTransform ();
		// The device's blend state rather than the render state's last
		// factors, which with blending off would switch it on when set.
		mBlendEnabled = device.IsBlendEnabled ();
		mBlendFactors = device.GetBlendFactors ();
	}

	~SavedDeviceState () {
		mDevice.SetUVTransform ( mUV );
		mDevice.RestoreBlend ( mBlendEnabled, mBlendFactors );
	}

	// The projection as it was on entry, still available after Draw has replaced the one on the
	// device.
	const USMatrix4x4& GetProjection () const { return mTransforms.Get ( KGEGfxDevice::VTX_PROJ ); }
};

//----------------------------------------------------------------//
// Window pixels (y down) to clip space, or the projection in force turned
// about z for a turned box.
USMatrix4x4 BoxProjection ( KGEGfxDevice& device, u8 orientation, const USMatrix4x4& projection ) {

	USMatrix4x4 mtx;
	// In an 800 by 600 window, pixel (0, 0) goes to (-1, 1), (400, 150) to (0, 0.5) and (800, 600)
	// to (1, -1). The negative y scale turns y down into y up.
	if ( orientation == KGEProfileReportBoxBase::ORIENTATION_UPRIGHT ) {
		float width = ( float )device.GetWidth ();
		float height = ( float )device.GetHeight ();
		// A window without width or height gets scale 0 instead of a division by zero.
		mtx.InitScale ( width > 0.0f ? 2.0f / width : 0.0f, height > 0.0f ? -2.0f / height : 0.0f, 1.0f );
		USMatrix4x4 offset;
		offset.InitTranslate ( -1.0f, 1.0f, 0.0f );
		mtx.Append ( offset );
		return mtx;
	}
	USMatrix4x4 rotation;
	// A value that is neither upright nor turned left ends up here as a turn to the right.
	rotation.InitRotateZ ( orientation == KGEProfileReportBoxBase::ORIENTATION_TURNED_LEFT ? 1.57f : -1.57f );
	mtx = projection;
	mtx.Append ( rotation );
	return mtx;
}

} // namespace

//================================================================//
// KGEProfileReportBoxBase
//================================================================//

//----------------------------------------------------------------//
KGEProfileReportBoxBase::Layout KGEProfileReportBoxBase::ComputeLayout ( const USRect& rect, float lineHeight, bool graphBand, const std::vector < float >& weights ) {

	// With a line height of 16, bands are 20 high and rows are 26 apart, which leaves 6 pixels
	// between stripes.
	Layout layout;
	layout.mLineHeight = lineHeight;
	layout.mBand = lineHeight + kBandPad;
	layout.mRowPitch = lineHeight + kRowPad;

	layout.mPerfTop = rect.mYMin + 2.0f;
	layout.mPerfBottom = layout.mPerfTop + layout.mBand;
	if ( graphBand ) {
		// For a box whose top is at 0 and a line height of 16, the graph runs from 28 to 94, the
		// column headers start at 96 and the rows at 122. Without a graph band the headers start
		// at 28 and the rows at 54.
		layout.mGraphTop = layout.mPerfTop + layout.mRowPitch;
		layout.mGraphBottom = layout.mPerfBottom + 2.0f + layout.mBand + kGraphHeight;
		layout.mHeaderTop = layout.mGraphBottom + 2.0f;
		layout.mHeaderBottom = layout.mHeaderTop + layout.mBand;
	}
	else {
		layout.mHeaderTop = layout.mPerfTop + layout.mRowPitch;
		layout.mHeaderBottom = layout.mPerfBottom + 2.0f + layout.mBand;
	}
	layout.mRowsTop = layout.mHeaderTop + layout.mRowPitch;

	float boxWidth = rect.mXMax - rect.mXMin;
	layout.mLeftCellX0 = rect.mXMin + 2.0f;
	// The left header cell takes 30 percent of the box and the right one the rest: a box from 0 to
	// 440 has cells from 2 to 134 and from 136 to 436.
	layout.mLeftCellX1 = layout.mLeftCellX0 + 0.3f * boxWidth;
	layout.mRightCellX0 = layout.mLeftCellX1 + 2.0f;
	layout.mRightCellX1 = rect.mXMax - 4.0f;

	float totalWeight = 0.0f;
	for ( float weight : weights ) totalWeight += weight;
	// The width left for columns after the side margins and a 2 pixel gap per column. For a box
	// 440 wide and seven columns that is 440 - 6 - 14 = 420.
	float usable = rect.mXMax - 4.0f - ( rect.mXMin + 2.0f ) - 2.0f * ( float )weights.size ();

	float x = rect.mXMin + 2.0f;
	for ( float weight : weights ) {
		// With 420 usable pixels and weights adding up to 84, a weight of 50 gives 250 pixels and
		// a weight of 5 gives 25. Widths are rounded up to whole pixels, so the columns together
		// can come out slightly wider than the usable width.
		float width = std::ceil ( weight * usable / totalWeight );
		layout.mColumnX.push_back ( x );
		layout.mColumnWidth.push_back ( width );
		x += width + 2.0f;
	}
	return layout;
}

//----------------------------------------------------------------//
void KGEProfileReportBoxBase::Draw ( s32 subPrimID ) {

	KGEFont* font = this->mFont.Get ();
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	// Tested before any state is touched; without a font there is no line height to build the
	// layout from.
	if ( !font || !device ) return;

	// Its destructor restores the state on both ways out below, including the early return without
	// a glyph set.
	SavedDeviceState saved ( *device );
	device->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_WORLD, KGEGfxDevice::VTX_FRAME_CLIP );
	// With view and, further down, world set to identity, the projection alone decides where a
	// coordinate lands. A transform left over from the scene would shift the box.
	device->SetVertexTransformIdentity ( KGEGfxDevice::VTX_VIEW );
	device->SetVertexTransform ( KGEGfxDevice::VTX_PROJ, BoxProjection ( *device, this->mOrientation, saved.GetProjection ()));
	KGEDraw::Bind ();

	// A size of zero or less is replaced by the font's default and stored, so DrawText uses the
	// same size and getFontSize reports it from then on.
	this->mFontSize = this->mFontSize > 0.0f ? this->mFontSize : font->GetDefaultSize ();
	KGEGlyphSet* glyphSet = font->GetGlyphSet ( this->mFontSize );
	if ( !glyphSet ) {
		// Draw can run every frame, so the flag limits the message to one per box.
		if ( !this->mReportedNoGlyphSet ) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "%s: the font has no glyph set to size its rows by; nothing is drawn\n", this->TypeName ());
			this->mReportedNoGlyphSet = true;
		}
		return;
	}

	// Computed anew on each draw, so a changed rectangle, font or size needs no separate update.
	Layout layout = ComputeLayout ( this->mRect, glyphSet->mHeight, this->HasGraphBand (), this->GetColumnWeights ());

	KGEDraw::Bind ();
	device->SetUVTransformIdentity ();
	device->SetVertexTransformIdentity ( KGEGfxDevice::VTX_WORLD );
	device->SetBlendFactors ( GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA );

	const USRect& rect = this->mRect;
	// The fills come first and the texts after them: with blending on, a later fill would tint
	// whatever lies beneath it.
	this->FillRect ( rect.mXMin, rect.mYMin, rect.mXMax, rect.mYMax, this->mBackgroundColor );
	this->FillRect ( layout.mLeftCellX0, layout.mPerfTop, layout.mLeftCellX1, layout.mPerfBottom, this->mRowColor );
	this->DrawHeaderFills ( layout );
	for ( size_t i = 0; i < layout.mColumnX.size (); ++i ) {
		this->FillRect ( layout.mColumnX [ i ], layout.mHeaderTop, layout.mColumnX [ i ] + layout.mColumnWidth [ i ], layout.mHeaderTop + layout.mBand, this->mRowColor );
	}
	// Stripes fill the box down to its bottom edge, however many entries there are. They start at
	// mRowsTop and step by mRowPitch, as the entry rows do, so the two line up. In a box 200 high
	// with line height 16 they start at 54, 80, 106, 132, 158 and 184. The padding in the pitch
	// keeps the step above zero, so the loop ends.
	for ( float y = layout.mRowsTop; y < rect.mYMax; y += layout.mRowPitch ) {
		this->FillRect ( rect.mXMin + 2.0f, y, rect.mXMax - 4.0f, y + layout.mBand, this->mRowColor );
	}

	this->DrawHeaderTexts ( layout );
	const std::vector < const char* >& titles = this->GetColumnTitles ();
	u32 first = this->GetFirstTitledColumn ();
	// Title i belongs to column first + i: with a first titled column of 1, column 0 stays blank.
	// The second test keeps surplus titles from reading past the columns.
	for ( size_t i = 0; i < titles.size () && first + i < layout.mColumnX.size (); ++i ) {
		this->DrawText ( titles [ i ], layout.mColumnX [ first + i ] + 3.0f, layout.mHeaderTop );
	}

	this->DrawEntries ( layout );
}

//----------------------------------------------------------------//
// Bars of the two shares end at the cell's right edge; the history runs
// oldest at the left; then the cell's outline.
void KGEProfileReportBoxBase::DrawBarCell ( float x, float width, float rowY, float shareOfParent, float shareOfFrame, const u32* history, u32 historySize, float barScale, const Layout& layout ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	u32 color = this->HalfAlphaTextColor ();
	float right = x + width;
	float band = layout.mBand;

	// In a cell 50 wide, a share of 0.4 gives a bar 20 wide against the right edge. Both bars use
	// the same half-transparent colour, so the stretch they share looks denser.
	this->FillRect ( right - width * shareOfParent, rowY, right, rowY + band, color );
	this->FillRect ( right - width * shareOfFrame, rowY, right, rowY + band, color );

	KGEDraw::Vec2 points [ kHistoryPoints ];
	for ( u32 k = 0; k < kHistoryPoints; ++k ) {
		// Read from the end, as the oldest value is at the highest index. A history shorter than
		// the line is padded with zeros, and the test keeps the unsigned index from wrapping below
		// zero.
		u32 value = k < historySize ? history [ historySize - 1 - k ] : 0;
		float level = barScale * ( float )value;
		// Clamped so that a value above the scale cannot leave the cell: with a total of 16000, a
		// value of 4000 gives level 0.25, and 20000 is held at 1.
		level = level < 0.0f ? 0.0f : ( level > 1.0f ? 1.0f : level );
		// 32 points make 31 gaps, so dividing by 31 puts the last point exactly on the right edge.
		// Level 1 is the top of the band and level 0 its bottom.
		points [ k ] = KGEDraw::Vec2 { x + ( float )k * width / ( float )( kHistoryPoints - 1 ), rowY + ( 1.0f - level ) * band };
	}
	KGEDraw::DrawVertexArray ( points, kHistoryPoints, kHistoryLineColor, GL_LINE_STRIP );

	device->SetPenColorPacked ( color );
	KGEDraw::DrawRectOutline ( x, rowY, right, rowY + band );
}

//----------------------------------------------------------------//
void KGEProfileReportBoxBase::DrawText ( const char* text, float x, float y, float width, float height ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	KGEFont* font = this->mFont.Get ();
	if ( !device || !font ) return;
	// Set for each text, since FillRect and the outline leave their own colour in the pen.
	device->SetPenColorPacked ( this->mTextColor );
	KGETextDraw::DrawText ( text, x, y, 1.0f, *font, this->mFontSize, 0.0f, 0.0f, width, height );
}

//----------------------------------------------------------------//
void KGEProfileReportBoxBase::DrawTextf ( float x, float y, const char* format, ... ) {

	char buffer [ kTextBufferSize ];
	va_list args;
	va_start ( args, format );
	// vsnprintf cuts off what does not fit and still ends the buffer with a zero.
	vsnprintf ( buffer, sizeof ( buffer ), format, args );
	va_end ( args );
	this->DrawText ( buffer, x, y );
}

//----------------------------------------------------------------//
void KGEProfileReportBoxBase::FillRect ( float x0, float y0, float x1, float y1, u32 color ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	device->SetPenColorPacked ( color );
	KGEDraw::DrawRectFill ( x0, y0, x1, y1, false );
}

//----------------------------------------------------------------//
u32 KGEProfileReportBoxBase::GetPropBounds ( USBox& bounds ) {

	// Flat in z and equal to the rectangle as set, whatever the orientation.
	bounds.Init ( this->mRect.mXMin, this->mRect.mYMax, this->mRect.mXMax, this->mRect.mYMin, 0.0f, 0.0f );
	return BOUNDS_OK;
}

//----------------------------------------------------------------//
u32 KGEProfileReportBoxBase::HalfAlphaTextColor () const {
	// Keeps the three colour bytes and halves the top one: 0xffffffff becomes 0x7fffffff, as 255 /
	// 2 is 127.
	return ( this->mTextColor & 0x00ffffff ) | (((( this->mTextColor >> 24 ) & 0xff ) / 2 ) << 24 );
}

//----------------------------------------------------------------//
KGEProfileReportBoxBase::KGEProfileReportBoxBase () :
	mBackgroundColor ( Pack ( 0.0f, 0.0f, 0.0f, 0.25f )),
	mRowColor ( Pack ( 0.2f, 0.2f, 0.2f, 0.5f )),
	mTextColor ( Pack ( 1.0f, 1.0f, 1.0f, 1.0f )) {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEProp )
	RTTI_END

	this->SetMask ( 1 );
	this->mBlendMode = KGEBlendFactors ( GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA );
}

//----------------------------------------------------------------//
KGEProfileReportBoxBase::~KGEProfileReportBoxBase () {
	// Releases the font through Set with this box as owner, the same way SetFont takes it.
	this->mFont.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
int KGEProfileReportBoxBase::PushColor ( KGELuaState& state, u32 color ) {

	// Goes from the lowest byte up, which is red, green, blue, alpha. 0x80ff0000 gives 0, 0, 1 and
	// about 0.502.
	for ( u32 shift = 0; shift < 32; shift += 8 ) {
		state.PushFloat (( float )(( color >> shift ) & 0xff ) / 255.0f );
	}
	// The number of values pushed, which the Lua getters return as their result count.
	return 4;
}

//================================================================//
// lua
//================================================================//

//----------------------------------------------------------------//
void KGEProfileReportBoxBase::RegisterInterfaceTable ( KGELuaState& state ) {

	// The inherited methods are registered first, then this class adds its own.
	KGEProp::RegisterInterfaceTable ( state );

	// The pair of nulls marks the end of the list for Lua, so new entries go before it.
	static const luaL_Reg methods [] = {
		{ "disableProfiling",       _disableProfiling },
		{ "enableProfiling",        _enableProfiling },
		{ "getBackgroundColor",     _getBackgroundColor },
		{ "getFont",                _getFont },
		{ "getFontSize",            _getFontSize },
		{ "getOrientation",         _getOrientation },
		{ "getRect",                _getRect },
		{ "getRowColor",            _getRowColor },
		{ "getTextColor",           _getTextColor },
		{ "setBackgroundColor",     _setBackgroundColor },
		{ "setFont",                _setFont },
		{ "setFontSize",            _setFontSize },
		{ "setOrientation",         _setOrientation },
		{ "setRect",                _setRect },
		{ "setRowColor",            _setRowColor },
		{ "setTextColor",           _setTextColor },
		{ "setUserMemory",          _setUserMemory },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: box:disableProfiling ()
int KGEProfileReportBoxBase::_disableProfiling ( lua_State* L ) {
	// The setup macro provides self and state, which the rest of the function relies on. The call
	// is virtual, so the concrete box decides which profiler is switched; for the CPU box it is
	// the global one, not something private to this box.
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "U" )
	self->EnableProfiling ( false );
	return 0;
}

//----------------------------------------------------------------//
// lua: box:enableProfiling ()
int KGEProfileReportBoxBase::_enableProfiling ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "U" )
	self->EnableProfiling ( true );
	return 0;
}

//----------------------------------------------------------------//
// lua: r, g, b, a = box:getBackgroundColor ()
int KGEProfileReportBoxBase::_getBackgroundColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "U" )
	return PushColor ( state, self->mBackgroundColor );
}

//----------------------------------------------------------------//
// lua: font = box:getFont ()
int KGEProfileReportBoxBase::_getFont ( lua_State* L ) {
	// Without a font no value is returned, which Lua reads as nil.
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "U" )
	if ( !self->mFont.Get ()) return 0;
	state.PushObject ( self->mFont.Get ());
	return 1;
}

//----------------------------------------------------------------//
// lua: size = box:getFontSize ()
int KGEProfileReportBoxBase::_getFontSize ( lua_State* L ) {
	// Zero until a size is set or a draw has put in the font's default.
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "U" )
	state.PushFloat ( self->mFontSize );
	return 1;
}

//----------------------------------------------------------------//
// lua: orientation = box:getOrientation ()
int KGEProfileReportBoxBase::_getOrientation ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "U" )
	state.PushU32 ( self->mOrientation );
	return 1;
}

//----------------------------------------------------------------//
// lua: xMin, yMin, xMax, yMax = box:getRect ()
int KGEProfileReportBoxBase::_getRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "U" )
	USRect rect = self->mRect;
	// Works on a copy, so asking for the rectangle does not alter the stored one.
	rect.Bless ();
	state.PushFloat ( rect.mXMin );
	state.PushFloat ( rect.mYMin );
	state.PushFloat ( rect.mXMax );
	state.PushFloat ( rect.mYMax );
	return 4;
}

//----------------------------------------------------------------//
// lua: r, g, b, a = box:getRowColor ()
int KGEProfileReportBoxBase::_getRowColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "U" )
	return PushColor ( state, self->mRowColor );
}

//----------------------------------------------------------------//
// lua: r, g, b, a = box:getTextColor ()
int KGEProfileReportBoxBase::_getTextColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "U" )
	return PushColor ( state, self->mTextColor );
}

//----------------------------------------------------------------//
// lua: box:setBackgroundColor ( r, g, b [, a ])
int KGEProfileReportBoxBase::_setBackgroundColor ( lua_State* L ) {
	// Three numbers are asked for; a missing alpha takes the default of 1 and gives an opaque
	// colour.
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "UNNN" )
	self->mBackgroundColor = state.ReadColor32 ( 2, 0.0f, 0.0f, 0.0f, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: box:setFont ( font )
// Anything that is no font clears it. The box holds the font it draws with.
int KGEProfileReportBoxBase::_setFont ( lua_State* L ) {
	// Only the box itself is asked for in the signature, so nil can be passed to drop the font.
	// Draw then returns before drawing.
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "U" )
	self->SetFont ( state.GetObjectArg < KGEFont >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: box:setFontSize ( size )
int KGEProfileReportBoxBase::_setFontSize ( lua_State* L ) {
	// Passing 0 goes back to the default size: the next draw takes it from the font held at that
	// time.
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "UN" )
	self->mFontSize = state.ValueOr < float >( 2, 0.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: box:setOrientation ( orientation )
int KGEProfileReportBoxBase::_setOrientation ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "UN" )
	self->mOrientation = ( u8 )state.ValueOr < u32 >( 2, 0 );
	return 0;
}

//----------------------------------------------------------------//
// lua: box:setRect ( xMin, yMin, xMax, yMax )
int KGEProfileReportBoxBase::_setRect ( lua_State* L ) {
	// The corners are stored in the order given. The row loops run while y is less than mYMax, so
	// yMax has to be the lower edge on screen for rows to appear.
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "UNNNN" )
	self->mRect.mXMin = state.ValueOr < float >( 2, 0.0f );
	self->mRect.mYMin = state.ValueOr < float >( 3, 0.0f );
	self->mRect.mXMax = state.ValueOr < float >( 4, 0.0f );
	self->mRect.mYMax = state.ValueOr < float >( 5, 0.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: box:setRowColor ( r, g, b [, a ])
int KGEProfileReportBoxBase::_setRowColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "UNNN" )
	self->mRowColor = state.ReadColor32 ( 2, 0.0f, 0.0f, 0.0f, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: box:setTextColor ( r, g, b [, a ])
int KGEProfileReportBoxBase::_setTextColor ( lua_State* L ) {
	// Also sets the colour of the bars and cell outlines, which use it at half alpha.
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "UNNN" )
	self->mTextColor = state.ReadColor32 ( 2, 0.0f, 0.0f, 0.0f, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: box:setUserMemory ( bytes )
int KGEProfileReportBoxBase::_setUserMemory ( lua_State* L ) {
	// A figure supplied by the script, not measured; the CPU box shows it in its header divided by
	// 1024.
	KGE_LUA_SETUP ( KGEProfileReportBoxBase, "UN" )
	self->mUserMemory = state.ValueOr < u32 >( 2, 0 );
	return 0;
}
