#ifndef KGE_LAYER_BRIDGE_H
#define KGE_LAYER_BRIDGE_H

#include "kgecore/space/KGETransform.h"

//================================================================//
// KGELayerBridge
//================================================================//
// A transform tied to one transform and two layers: it updates after each of
// them in the dependency graph and forgets any that dies. It builds no
// matrices of its own, so they stay as constructed.
class KGELayerBridge :
	public KGETransform {
private:

	KGEWeakPtr < KGETransformBase >     mTransform;
	// Both are layers (checked by init); held as nodes, which is all the
	// bridge needs of them.
	KGEWeakPtr < KGENode >              mSourceLayer;
	KGEWeakPtr < KGENode >              mDestLayer;

	//----------------------------------------------------------------//
	static KGENode* GetLayerArg             ( KGELuaState& state, int index );

	//----------------------------------------------------------------//
	static int      _init                   ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGELayerBridge )

	//----------------------------------------------------------------//
	void            OnDepNodeUpdate         () override;

	KGENode*        GetDestLayer            () { return this->mDestLayer.Get (); }
	KGENode*        GetSourceLayer          () { return this->mSourceLayer.Get (); }
	KGETransformBase* GetTransform          () { return this->mTransform.Get (); }
	void            Init                    ( KGETransformBase* transform, KGENode* sourceLayer, KGENode* destLayer );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGELayerBridge          ();
	                ~KGELayerBridge         () override;
};

#endif
