#include "kgecore/anim/KGEEaseType.h"
#include "uslscore/math/USEase.h"

//================================================================//
// KGEEaseType
//================================================================//
// The class registers no type record of its own: casts answer for it as a
// KGELuaObject, and the engine reaches it as a global only.

//----------------------------------------------------------------//
void KGEEaseType::RegisterClassTable ( KGELuaState& state ) {

	KGE_LUA_SCOPED_CONSTANT ( state, USEase, EASE_IN );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, EASE_OUT );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, FLAT );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, LINEAR );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, SHARP_EASE_IN );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, SHARP_EASE_OUT );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, SHARP_SMOOTH );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, SMOOTH );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, SOFT_EASE_IN );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, SOFT_EASE_OUT );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, SOFT_SMOOTH );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, ELASTIC_IN );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, ELASTIC_OUT );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, BACK_EASE_IN );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, BACK_EASE_OUT );
	KGE_LUA_SCOPED_CONSTANT ( state, USEase, SMALL_ELASTIC_IN );
}
