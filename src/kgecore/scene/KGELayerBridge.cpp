#include "kgecore/scene/KGELayerBridge.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/scene/KGELayer.h"

//================================================================//
// KGELayerBridge
//================================================================//

//----------------------------------------------------------------//
void KGELayerBridge::Init ( KGETransformBase* transform, KGENode* sourceLayer, KGENode* destLayer ) {
	this->SetDependency ( this->mTransform, transform );
	this->SetDependency ( this->mSourceLayer, sourceLayer );
	this->SetDependency ( this->mDestLayer, destLayer );
}

//----------------------------------------------------------------//
KGELayerBridge::KGELayerBridge () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGETransform )
	RTTI_END
}

//----------------------------------------------------------------//
// The node destructor removes the links.
KGELayerBridge::~KGELayerBridge () {
	this->mTransform.Clear ();
	this->mSourceLayer.Clear ();
	this->mDestLayer.Clear ();
}

//----------------------------------------------------------------//
// Reading a weak pointer forgets an object that died; the first missing one
// ends the check.
void KGELayerBridge::OnDepNodeUpdate () {
	if ( !this->mTransform.Get ()) return;
	if ( !this->mSourceLayer.Get ()) return;
	this->mDestLayer.Get ();
}

//================================================================//
// KGELayerBridge: Lua
//================================================================//

//----------------------------------------------------------------//
// The layer at the index as a node; null, with the bad cast reported, for
// anything that is not a layer.
KGENode* KGELayerBridge::GetLayerArg ( KGELuaState& state, int index ) {
	if ( !state.GetObjectArg < KGELayer >( index, true )) return nullptr;
	return state.GetObjectArg < KGENode >( index, false );
}

//----------------------------------------------------------------//
void KGELayerBridge::RegisterInterfaceTable ( KGELuaState& state ) {

	KGETransform::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "init", _init },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: bridge:init ( transform, sourceLayer, destLayer )
int KGELayerBridge::_init ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayerBridge, "UUUU" )

	KGETransformBase* transform = state.GetObjectArg < KGETransformBase >( 2, true );
	KGENode* sourceLayer = GetLayerArg ( state, 3 );
	KGENode* destLayer = GetLayerArg ( state, 4 );
	if ( transform && sourceLayer && destLayer ) {
		self->Init ( transform, sourceLayer, destLayer );
	}
	return 0;
}
