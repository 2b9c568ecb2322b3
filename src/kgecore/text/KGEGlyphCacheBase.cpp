#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGENumberArgs.h"
#include "kgecore/text/KGEGlyphCacheBase.h"

//================================================================//
// KGEGlyphCacheBase
//================================================================//

//----------------------------------------------------------------//
KGEGlyphCacheBase::KGEGlyphCacheBase () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEGlyphCacheBase::~KGEGlyphCacheBase () {
}

//================================================================//
// KGEGlyphCacheBase: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEGlyphCacheBase::RegisterInterfaceTable ( KGELuaState& state ) {

	KGELuaObject::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "setColorFormat",     _setColorFormat },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: cache:setColorFormat ([ format ])
// The colour format of the page images made from now on, one of KGEImage's
// (COLOR_FMT_A_8, the default and what a missing format reads as, to
// COLOR_FMT_RGBA_8888); another number is logged and refused, as no page
// could be made in it.
int KGEGlyphCacheBase::_setColorFormat ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGlyphCacheBase, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	u32 format = state.ValueOr < u32 >( 2, USColor::A_8 );
	if ( !USColor::GetSize ( format )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "%s: colour format %u is not an image colour format; the cache keeps format %u", self->TypeName (), format, self->mColorFormat );
		return 0;
	}
	self->SetColorFormat ( format );
	return 0;
}
