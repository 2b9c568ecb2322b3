#include "kgecore/deck/KGEScriptDeck.h"
#include "kgecore/core/KGEScopeHold.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "kgecore/lua/KGELuaRuntime.h"

#include <algorithm>

//================================================================//
// KGEScriptDeck
//================================================================//

//----------------------------------------------------------------//
// A failed call leaves nothing on the stack, so its results read as 0.
// The deck is held while its functions run: they may try to delete it.
USBox KGEScriptDeck::CallRect ( KGELuaMemberRef& ref, const char* what, int argCount, u32 index ) {

	KGEScopeHold hold ( this );
	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	if ( state.IsNull () || !this->HasMemberRef ( ref ) || !this->PushMemberRef ( state, ref )) {
		return FlatBox ( this->mRect );
	}
	if ( argCount ) {
		state.PushU32 ( index );
	}
	int base = state.StackTop () - argCount;
	if ( state.DebugCall ( argCount, 4, what ) != 0 ) {
		return ZeroBox ();
	}
	float x0 = state.ValueOr < float >( base, 0.0f );
	float y0 = state.ValueOr < float >( base + 1, 0.0f );
	float x1 = state.ValueOr < float >( base + 2, 0.0f );
	float y1 = state.ValueOr < float >( base + 3, 0.0f );

	USRect rect;
	rect.Init ( std::min ( x0, x1 ), std::min ( y0, y1 ), std::max ( x0, x1 ), std::max ( y0, y1 ));
	return FlatBox ( rect );
}

//----------------------------------------------------------------//
void KGEScriptDeck::ComputeBounds ( USBox& bounds, u32 index ) {
	bounds = this->CallRect ( this->mOnRect, "KGEScriptDeck's rect callback", 1, index );
}

//----------------------------------------------------------------//
void KGEScriptDeck::ComputeMaxBounds ( USBox& bounds ) {
	bounds = this->CallRect ( this->mOnTotalRect, "KGEScriptDeck's total rect callback", 0, 0 );
}

//----------------------------------------------------------------//
// The function draws in item coordinates: the device applies the prop's
// transforms on the CPU as the vertices are written. The deck is held while
// it runs: it may try to delete the deck.
void KGEScriptDeck::DrawIndex ( u32 index, float xOff, float yOff, float, float xScale, float yScale, float, const u32* ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device || !this->HasMemberRef ( this->mOnDraw )) return;

	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	if ( state.IsNull () || !this->PushMemberRef ( state, this->mOnDraw )) return;

	device->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	device->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_CLIP );
	device->SetCPUUVFrames ( 0, 1 );

	KGEScopeHold hold ( this );
	state.PushU32 ( index );
	for ( float value : { xOff, yOff, xScale, yScale }) {
		state.PushFloat ( value );
	}
	state.DebugCall ( 5, 0, "KGEScriptDeck's draw callback" );
}

//----------------------------------------------------------------//
KGEScriptDeck::KGEScriptDeck () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEDeck )
	RTTI_END

	this->mDefaultShader = KGEShaderMgr::LINE_SHADER;
}

//----------------------------------------------------------------//
KGEScriptDeck::~KGEScriptDeck () {
}

//================================================================//
// KGEScriptDeck: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEScriptDeck::RegisterClassTable ( KGELuaState& state ) {
	KGEDeck::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEScriptDeck::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEDeck::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "setDrawCallback",        _setDrawCallback },
		{ "setRect",                _setRect },
		{ "setRectCallback",        _setRectCallback },
		{ "setTotalRectCallback",   _setTotalRectCallback },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: deck:setDrawCallback ( onDraw )
// onDraw ( index, xOff, yOff, xScale, yScale )
int KGEScriptDeck::_setDrawCallback ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEScriptDeck, "UF" )
	self->SetMemberRef ( state, 2, self->mOnDraw );
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setRect ( xMin, yMin, xMax, yMax )
// The cached maximum bounds are kept.
int KGEScriptDeck::_setRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEScriptDeck, "UNNNN" )
	self->mRect = state.ReadRect ( 2 );
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setRectCallback ( onRect )
// xMin, yMin, xMax, yMax = onRect ( index )
int KGEScriptDeck::_setRectCallback ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEScriptDeck, "UF" )
	self->SetMemberRef ( state, 2, self->mOnRect );
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setTotalRectCallback ( onTotalRect )
// xMin, yMin, xMax, yMax = onTotalRect ()
int KGEScriptDeck::_setTotalRectCallback ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEScriptDeck, "UF" )
	self->SetMemberRef ( state, 2, self->mOnTotalRect );
	self->SetBoundsDirty ();
	return 0;
}
