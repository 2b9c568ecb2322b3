#include "kgecore/sim/KGEScriptNode.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"

//================================================================//
// KGEScriptNode
//================================================================//

//----------------------------------------------------------------//
// An attribute id is the attribute's index; only the access flags are ignored.
bool KGEScriptNode::ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) {

	u32 index = StripFlags ( attrID );
	if ( index >= this->mAttributes.Size ()) return false;

	this->mAttributes [ index ] = value.ApplyFloat ( this->mAttributes [ index ], op, ATTR_FLAG_READ | ATTR_FLAG_WRITE );
	return true;
}

//----------------------------------------------------------------//
KGEScriptNode::KGEScriptNode () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGENode )
	RTTI_END
}

//----------------------------------------------------------------//
KGEScriptNode::~KGEScriptNode () {
}

//----------------------------------------------------------------//
// An error in the callback is reported by the protected call and dropped;
// the node manager's pass goes on.
void KGEScriptNode::OnDepNodeUpdate () {

	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	if ( state.IsNull () || !this->HasMemberRef ( this->mCallback )) return;
	if ( !this->PushMemberRef ( state, this->mCallback )) return;
	this->PushUserdata ( state );
	state.DebugCall ( 1, 0, "KGEScriptNode's callback" );
}

//----------------------------------------------------------------//
// Every attribute starts at 0; no update is scheduled.
void KGEScriptNode::ReserveAttrs ( u32 total ) {

	this->mAttributes.Clear ();
	this->mAttributes.Resize ( total );
	for ( u32 i = 0; i < this->mAttributes.Size (); ++i ) {
		this->mAttributes [ i ] = 0.0f;
	}
}

//================================================================//
// KGEScriptNode: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEScriptNode::RegisterInterfaceTable ( KGELuaState& state ) {

	KGENode::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "reserveAttrs",       _reserveAttrs },
		{ "setCallback",        _setCallback },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: node:reserveAttrs ( count )
int KGEScriptNode::_reserveAttrs ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEScriptNode, "UN" )

	u32 count = 0;
	if ( KGELogMessages::ReadCount ( state, 2, MAX_ATTRS, count )) {
		self->ReserveAttrs ( count );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: node:setCallback ( onUpdate )
// onUpdate ( node ) runs at each of the node's dependency updates.
int KGEScriptNode::_setCallback ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEScriptNode, "UF" )
	self->SetMemberRef ( state, 2, self->mCallback );
	return 0;
}
