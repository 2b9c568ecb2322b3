#ifndef KGE_SHADER_MGR_H
#define KGE_SHADER_MGR_H

#include "kgecore/lua/KGELuaClass.h"

class KGEShader;

//================================================================//
// KGEShaderMgr
//================================================================//
// The context's seven built-in shaders, each built from the GLSL text below
// the first time it is asked for (and compiled at its first bind). Scripts
// may fetch one or put a shader of their own in its slot. The Lua class
// also sets the process-wide permutation overrides.
class KGEShaderMgr :
	public KGEGlobalClass < KGEShaderMgr, KGELuaObject > {
public:

	enum {
		DECK2D_SHADER,
		DECK2D_TEX_ONLY_SHADER,
		FONT_SHADER,
		LINE_SHADER,
		MESH_SHADER,
		MESH_DECK_SHADER,
		SKINNED_MESH_SHADER,
		TOTAL_SHADERS,
	};

private:

	KGEShader*      mShaders [ TOTAL_SHADERS ] = {};    // each holds the slot's retain

	//----------------------------------------------------------------//
	static int      _clearPermutationFlagOverrides      ( lua_State* L );
	static int      _clearPermutationSwitchOverrides    ( lua_State* L );
	static int      _getShader                          ( lua_State* L );
	static int      _setPermutationFlagOverride         ( lua_State* L );
	static int      _setPermutationSwitchOverride       ( lua_State* L );
	static int      _setShader                          ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( KGEShaderMgr )

	//----------------------------------------------------------------//
	// Makes the built-in shader current on a programmable pipeline.
	void            BindShader              ( u32 shaderID );
	// Null, with an error, for an id beyond the built-in shaders.
	KGEShader*      GetShader               ( u32 shaderID );
	void            SetShader               ( u32 shaderID, KGEShader* shader );

	void            RegisterClassTable      ( KGELuaState& state ) override;

	                KGEShaderMgr            ();
	                ~KGEShaderMgr           () override;
};

#endif
