/*
 * Registers KGELuaObject as this state's base in the engine's RTTI.
 */
#include "kgecore/gfx/KGEGfxState.h"

//----------------------------------------------------------------//
KGEGfxState::KGEGfxState () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}
