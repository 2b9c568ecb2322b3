#ifndef KGE_SCRIPT_NODE_H
#define KGE_SCRIPT_NODE_H

#include "kgecore/node/KGENode.h"
#include "uslscore/util/USLeanArray.h"

//================================================================//
// KGEScriptNode
//================================================================//
// A node for scripts: its attributes are as many floats as the script
// reserves, addressed by plain index, and its dependency update calls a Lua
// function with the node. Scripts join the dependency graph with it as
// sources, targets of eases and animations, or listeners.
class KGEScriptNode :
	public KGENode {
private:

	KGELuaMemberRef         mCallback;
	USLeanArray < float >   mAttributes;

	//----------------------------------------------------------------//
	static int      _reserveAttrs           ( lua_State* L );
	static int      _setCallback            ( lua_State* L );

public:

	// Attribute indices are 16 bits wide (KGENode::AttrIndex).
	static constexpr u32 MAX_ATTRS = 0x10000;

	KGE_LUA_FACTORY_CLASS ( KGEScriptNode )

	//----------------------------------------------------------------//
	bool            ApplyAttr               ( u32 attrID, KGEAttrValue& value, u32 op ) override;
	u32             CountAttrs              () const { return this->mAttributes.Size (); }
	void            OnDepNodeUpdate         () override;
	void            ReserveAttrs            ( u32 total );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEScriptNode           ();
	                ~KGEScriptNode          () override;
};

#endif
