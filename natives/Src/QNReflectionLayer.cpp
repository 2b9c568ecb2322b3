#include "natives/Src/QNReflectionLayer.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/core/KGEScopeHold.h"
#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/scene/KGEPartition.h"
#include "kgecore/scene/KGEPartitionResultBuffer.h"

//================================================================//
// QNReflectionLayer
//================================================================//

//----------------------------------------------------------------//
// The sources first, each through this layer's view, then the layer's own
// props as any layer draws them.
void QNReflectionLayer::Draw ( s32 subPrimID ) {

	KGEScopeHold hold ( this );
	for ( KGEWeakPtr < KGELayer >& slot : this->mSourceLayers ) {
		KGELayer* source = slot.Get ();
		if ( source ) {
			this->DrawReflection ( *source, subPrimID );
		}
	}
	this->mReflecting = false;
	KGELayer::Draw ( subPrimID );
}

//----------------------------------------------------------------//
// Borrows the source's partition for one pass; the own partition is held
// meanwhile, since the layer may be all that keeps it.
void QNReflectionLayer::DrawReflection ( KGELayer& source, s32 subPrimID ) {

	KGEPartition* own = this->GetLayerPartition ();
	KGEScopeHold holdOwn ( own );
	KGEScopeHold holdSource ( &source );

	this->SetPartition ( source.GetLayerPartition ());
	this->mReflecting = true;
	KGELayer::Draw ( subPrimID );
	this->mReflecting = false;
	this->SetPartition ( own );
}

//----------------------------------------------------------------//
// In a reflection pass only reflectable props draw, one at a time, each
// flagged as drawing a reflection while it does.
void QNReflectionLayer::DrawVisibleProps ( KGEPartitionResultBuffer& buffer, u32 count ) {

	if ( !this->mReflecting ) {
		KGELayer::DrawVisibleProps ( buffer, count );
		return;
	}

	const KGEPartitionResult* results = buffer.GetResults ();
	for ( u32 i = 0; i < count; ++i ) {
		KGEProp& prop = *results [ i ].mProp;
		const u32 flags = prop.GetFlags ();
		if ( !( flags & FLAGS_REFLECTABLE )) continue;
		prop.SetFlags ( flags | FLAGS_DRAWING_REFLECTION );
		prop.Draw ( results [ i ].mSubPrimID );
		prop.SetFlags ( flags );
	}
}

//----------------------------------------------------------------//
KGELayer* QNReflectionLayer::GetSourceLayer ( u32 slot ) {
	return slot < this->mSourceLayers.size () ? this->mSourceLayers [ slot ].Get () : nullptr;
}

//----------------------------------------------------------------//
QNReflectionLayer::QNReflectionLayer () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELayer )
	RTTI_END
}

//----------------------------------------------------------------//
QNReflectionLayer::~QNReflectionLayer () {
}

//----------------------------------------------------------------//
void QNReflectionLayer::ReserveSourceLayers ( u32 count ) {
	this->mSourceLayers.clear ();
	this->mSourceLayers.resize ( count );
}

//----------------------------------------------------------------//
bool QNReflectionLayer::SetSourceLayer ( u32 slot, KGELayer* layer ) {
	if ( slot >= this->mSourceLayers.size ()) return false;
	this->mSourceLayers [ slot ].Set ( layer );
	return true;
}

//================================================================//
// QNReflectionLayer: Lua
//================================================================//

//----------------------------------------------------------------//
void QNReflectionLayer::RegisterInterfaceTable ( KGELuaState& state ) {

	KGELayer::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "reserveSourceLayers",    _reserveSourceLayers },
		{ "setSourceLayer",         _setSourceLayer },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: layer:reserveSourceLayers ( [ count ])
// Empties every slot and makes count (1 when missing) empty ones.
int QNReflectionLayer::_reserveSourceLayers ( lua_State* L ) {
	KGE_LUA_SETUP ( QNReflectionLayer, "UN" )
	u32 count;
	if ( !state.IntegerArg < u32 >( 2, 1, count )) return 0;
	if ( count > MAX_SOURCE_LAYERS ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNReflectionLayer:reserveSourceLayers: %u slots asked for, at most %u can be made", count, MAX_SOURCE_LAYERS );
		return 0;
	}
	self->ReserveSourceLayers ( count );
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:setSourceLayer ( [ slot ], layer )
// The slot (1-based, 1 when missing) holds the layer weakly; nil or
// anything but a layer empties it.
int QNReflectionLayer::_setSourceLayer ( lua_State* L ) {
	KGE_LUA_SETUP ( QNReflectionLayer, "UNU" )
	u32 slot;
	if ( !state.IntegerArg < u32 >( 2, 1, slot )) return 0;
	if ( !self->SetSourceLayer ( slot - 1, state.GetObjectArg < KGELayer >( 3, false ))) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNReflectionLayer:setSourceLayer: slot %u is not one of the layer's %u slots", slot, self->CountSourceLayers ());
	}
	return 0;
}
