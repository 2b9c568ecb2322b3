/*
 * Stores how each kind of debug outline looks and puts a style on the device's pen when drawing
 * code asks for it. Scripts and C++ change styles by the same path: the public setters and the Lua
 * functions both end in SetStyleAt or ShowStyleAt, which look the style up through StyleAt.
 * Drawing code goes through Bind, which leaves the pen alone unless the style is visible and a
 * device exists.
 */
#include "kgecore/gfx/KGEDebugLines.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEGfxDevice.h"

//================================================================//
// KGEDebugLines
//================================================================//

//----------------------------------------------------------------//
// Styles come from scripts: an id outside the table is refused, not used.
// Script ids are taken whole, so that no large number wraps into the table.
KGEDebugLines::Style* KGEDebugLines::StyleAt ( double styleID, const char* operation ) {

	// The range is tested on the double, before the cast. NaN fails both comparisons and is
	// refused; a fraction is cut down, so with seven styles 6.7 means style 6, while -0.5 and 7
	// are refused.
	if (( styleID >= 0.0 ) && ( styleID < TOTAL_STYLES )) return &this->mStyles [( u32 )styleID ];
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEDebugLines: %s refused style %g (styles are 0 to %u)", operation, styleID, TOTAL_STYLES - 1 );
	return nullptr;
}

//----------------------------------------------------------------//
bool KGEDebugLines::Bind ( u32 styleID ) {

	// An id outside the table ends here as not visible, without a log line, because IsVisible does
	// its own range test and does not use StyleAt.
	if ( !this->IsVisible ( styleID )) return false;
	const Style& style = this->mStyles [ styleID ];
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return false;
	// The pen keeps this colour and width after the outline is drawn; a caller that needs the old
	// pen must save it before Bind.
	device->SetPenColorPacked ( style.mColor );
	device->SetPenWidth ( style.mWidth );
	return true;
}

//----------------------------------------------------------------//
bool KGEDebugLines::IsVisible ( u32 styleID ) const {
	return ( styleID < TOTAL_STYLES ) && this->mStyles [ styleID ].mVisible;
}

//----------------------------------------------------------------//
void KGEDebugLines::SetStyle ( u32 styleID, float width, u32 color ) {
	this->SetStyleAt ( styleID, width, color );
}

//----------------------------------------------------------------//
void KGEDebugLines::SetStyleAt ( double styleID, float width, u32 color ) {

	Style* style = this->StyleAt ( styleID, "setStyle" );
	if ( !style ) return;
	// Setting a style also shows it. To change a style and keep it hidden, call ShowStyle with
	// false afterwards.
	style->mVisible = true;
	style->mColor = color;
	style->mWidth = width;
}

//----------------------------------------------------------------//
void KGEDebugLines::ShowStyle ( u32 styleID, bool show ) {
	this->ShowStyleAt ( styleID, show );
}

//----------------------------------------------------------------//
void KGEDebugLines::ShowStyleAt ( double styleID, bool show ) {

	Style* style = this->StyleAt ( styleID, "showStyle" );
	if ( style ) {
		style->mVisible = show;
	}
}

//----------------------------------------------------------------//
KGEDebugLines::KGEDebugLines () {

	// Nothing is set here: the styles start from the defaults in Style, so they are hidden, white
	// and one unit wide until a script or C++ code sets or shows them.
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEDebugLines::~KGEDebugLines () {
}

//================================================================//
// lua
//================================================================//

//----------------------------------------------------------------//
void KGEDebugLines::RegisterClassTable ( KGELuaState& state ) {

	// The Lua constants carry the enum values, which are also the slots in mStyles, so a new style
	// needs its enum entry before TOTAL_STYLES and a line here.
	KGE_LUA_CONSTANT ( state, PARTITION_CELLS );
	KGE_LUA_CONSTANT ( state, PARTITION_PADDED_CELLS );
	KGE_LUA_CONSTANT ( state, PROP_MODEL_BOUNDS );
	KGE_LUA_CONSTANT ( state, PROP_WORLD_BOUNDS );
	KGE_LUA_CONSTANT ( state, TEXT_BOX );
	KGE_LUA_CONSTANT ( state, TEXT_BOX_BASELINES );
	KGE_LUA_CONSTANT ( state, TEXT_BOX_LAYOUT );

	static const luaL_Reg functions [] = {
		{ "setStyle",       _setStyle },
		{ "showStyle",      _showStyle },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: KGEDebugLines.setStyle ( styleID [, width, r, g, b, a ])
int KGEDebugLines::_setStyle ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDebugLines, "N" )
	double styleID = state.ValueOr < double >( 1, 0.0 );
	float width = state.ValueOr < float >( 2, 1.0f );
	// Arguments left out are not kept from the old style: setStyle with an id alone gives width 1
	// and opaque white.
	self->SetStyleAt ( styleID, width, state.ReadColor32 ( 3, 1.0f, 1.0f, 1.0f, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDebugLines.showStyle ( styleID [, show ])
int KGEDebugLines::_showStyle ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDebugLines, "N" )
	self->ShowStyleAt ( state.ValueOr < double >( 1, 0.0 ), state.ValueOr < bool >( 2, true ));
	return 0;
}
