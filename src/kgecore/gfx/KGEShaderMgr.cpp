/*
 * Keeps the GLSL of the built-in shaders and turns it into KGEShader objects on demand. A shader
 * ID indexes both BUILT_INS, the recipe, and mShaders, the slot with the live object. GetShader
 * fills an empty slot through BuildShader, BindShader passes the result to the device, and
 * SetShader replaces what a slot holds. A filled slot owns one retain, which is given back on
 * replacement or in the destructor. The Lua functions wrap the same slots, or forward permutation
 * overrides to static functions of KGEShader.
 */
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEShader.h"
#include "kgecore/core/KGELogMgr.h"

namespace {

//================================================================//
// the built-in GLSL texts; each stage is compiled after the LOWP / MEDP
// preamble. Row vectors are multiplied by the transform, as the uniforms
// store matrices.
//================================================================//

const char* const V1_PASS =
	"attribute vec4 position;\n"
	"attribute vec2 uv;\n"
	"attribute vec4 color;\n"
	"varying LOWP vec4 colorVarying;\n"
	"varying MEDP vec2 uvVarying;\n"
	"void main () {\n"
	"	gl_Position = position;\n"
	"	uvVarying = uv;\n"
	"	colorVarying = color;\n"
	"}\n";

// Writes no colorVarying, so it pairs with F2_TEXTURE, which reads only uvVarying.
const char* const V2_PASS_UV =
	"attribute vec4 position;\n"
	"attribute vec2 uv;\n"
	"attribute vec4 color;\n"
	"varying MEDP vec2 uvVarying;\n"
	"void main () {\n"
	"	gl_Position = position;\n"
	"	uvVarying = uv;\n"
	"}\n";

// Has no uv, which is why BuildShader puts color at attribute index 1 for the line shader and at 2
// for the others.
const char* const V3_LINE =
	"attribute vec4 position;\n"
	"attribute vec4 color;\n"
	"varying LOWP vec4 colorVarying;\n"
	"void main () {\n"
	"	gl_Position = position;\n"
	"	colorVarying = color;\n"
	"}\n";

// With the vector on the left, each component of gl_Position is the dot product of position and
// one group of four uploaded floats: x uses floats 0 to 3, y uses 4 to 7. KGEShaderUniform
// transposes its matrices to suit this, so the operands can't be swapped here alone.
const char* const V4_MESH =
	"attribute vec4 position;\n"
	"attribute vec2 uv;\n"
	"attribute vec4 color;\n"
	"uniform mat4 transform;\n"
	"uniform vec4 ucolor;\n"
	"varying LOWP vec4 colorVarying;\n"
	"varying MEDP vec2 uvVarying;\n"
	"void main () {\n"
	"	gl_Position = position * transform;\n"
	"	uvVarying = uv;\n"
	"	colorVarying = color * ucolor;\n"
	"}\n";

// The uv is widened to ( u, v, 0, 1 ) so that the matrix can also shift it: the new u is u * m0 +
// v * m1 + m3, where m0 to m3 are the first four uploaded floats.
const char* const V5_MESH_DECK =
	"attribute vec4 position;\n"
	"attribute vec2 uv;\n"
	"attribute vec4 color;\n"
	"uniform mat4 transform;\n"
	"uniform vec4 ucolor;\n"
	"uniform mat4 uvTransform;\n"
	"varying LOWP vec4 colorVarying;\n"
	"varying MEDP vec2 uvVarying;\n"
	"void main () {\n"
	"	gl_Position = position * transform;\n"
	"	uvVarying = ( vec4 ( uv, 0.0, 1.0 ) * uvTransform ).xy;\n"
	"	colorVarying = color * ucolor;\n"
	"}\n";

// Blends two bones per vertex: x and y of the attribute are bone indices, z and w their weights.
// The weights are used as they come, so they must add up to 1 to keep the mesh at its size; a
// vertex on one bone has weights 1 and 0. Bones stand left of the vector, unlike transform,
// because they are uploaded as plain columns. Indices must stay within 0 to 49.
const char* const V6_SKINNED =
	"attribute vec4 position;\n"
	"attribute vec2 uv;\n"
	"attribute vec4 color;\n"
	"attribute vec4 blendIndicesAndWeights;\n"
	"uniform mat4 transform;\n"
	"uniform vec4 ucolor;\n"
	"uniform mat4 bones [ 50 ];\n"
	"varying LOWP vec4 colorVarying;\n"
	"varying MEDP vec2 uvVarying;\n"
	"void main () {\n"
	"	vec4 p = vec4 ( position.xyz, 1.0 );\n"
	"	vec3 skinned = blendIndicesAndWeights.z * ( bones [ int ( blendIndicesAndWeights.x )] * p ).xyz\n"
	"		+ blendIndicesAndWeights.w * ( bones [ int ( blendIndicesAndWeights.y )] * p ).xyz;\n"
	"	gl_Position = vec4 ( skinned, 1.0 ) * transform;\n"
	"	uvVarying = uv;\n"
	"	colorVarying = color * ucolor;\n"
	"}\n";

const char* const F1_TEXTURE_COLOR =
	"varying LOWP vec4 colorVarying;\n"
	"varying MEDP vec2 uvVarying;\n"
	"uniform sampler2D sampler;\n"
	"void main () {\n"
	"	gl_FragColor = texture2D ( sampler, uvVarying ) * colorVarying;\n"
	"}\n";

const char* const F2_TEXTURE =
	"varying MEDP vec2 uvVarying;\n"
	"uniform sampler2D sampler;\n"
	"void main () {\n"
	"	gl_FragColor = texture2D ( sampler, uvVarying );\n"
	"}\n";

// Multiplies rgb by the final alpha, giving premultiplied output: a white texel of alpha 0.5 under
// opaque red becomes ( 1, 0, 0, 0.5 ), then ( 0.5, 0, 0, 0.5 ).
const char* const F3_FONT =
	"varying LOWP vec4 colorVarying;\n"
	"varying MEDP vec2 uvVarying;\n"
	"uniform sampler2D sampler;\n"
	"void main () {\n"
	"	gl_FragColor = texture2D ( sampler, uvVarying ) * colorVarying;\n"
	"	gl_FragColor.rgb *= gl_FragColor.a;\n"
	"}\n";

const char* const F4_COLOR =
	"varying LOWP vec4 colorVarying;\n"
	"void main () {\n"
	"	gl_FragColor = colorVarying;\n"
	"}\n";

// The recipe for one shader: its Lua constant name, which is also its debug name, its two stages
// and the uniforms to declare.
struct BuiltIn {
	const char*     mName;
	const char*     mVertex;
	const char*     mFragment;
	u32             mUniforms;      // 0; 2: transform and ucolor; 3: and uvTransform or bones
	// The kind of the uniform at index 2, or 0 when there is none.
	u32             mThirdUniform;
};

// Rows must follow the order of the enum in KGEShaderMgr, since the ID is the index. A vertex
// stage must write each varying its fragment stage reads.
const BuiltIn BUILT_INS [ KGEShaderMgr::TOTAL_SHADERS ] = {
	{ "DECK2D_SHADER", V1_PASS, F1_TEXTURE_COLOR, 0, 0 },
	{ "DECK2D_TEX_ONLY_SHADER", V2_PASS_UV, F2_TEXTURE, 0, 0 },
	{ "FONT_SHADER", V1_PASS, F3_FONT, 0, 0 },
	{ "LINE_SHADER", V3_LINE, F4_COLOR, 0, 0 },
	{ "MESH_SHADER", V4_MESH, F1_TEXTURE_COLOR, 2, 0 },
	{ "MESH_DECK_SHADER", V5_MESH_DECK, F1_TEXTURE_COLOR, 3, KGEShaderUniform::UNIFORM_UV },
	{ "SKINNED_MESH_SHADER", V6_SKINNED, F1_TEXTURE_COLOR, 3, KGEShaderUniform::UNIFORM_BONES },
};

//----------------------------------------------------------------//
// Sources and declarations only: nothing compiles before the first bind.
KGEShader* BuildShader ( u32 shaderID ) {

	// The ID isn't checked here; GetShader has already rejected those out of range.
	const BuiltIn& builtIn = BUILT_INS [ shaderID ];
	KGEShader* shader = new KGEShader ();
	shader->SetDebugName ( builtIn.mName );
	shader->SetSource ( builtIn.mVertex, builtIn.mFragment );

	// The names must match the attributes in the GLSL text, and the indices the order in which the
	// vertex data supplies them.
	if ( shaderID == KGEShaderMgr::LINE_SHADER ) {
		shader->SetVertexAttribute ( 0, "position" );
		shader->SetVertexAttribute ( 1, "color" );
	}
	else {
		shader->SetVertexAttribute ( 0, "position" );
		shader->SetVertexAttribute ( 1, "uv" );
		shader->SetVertexAttribute ( 2, "color" );
	}
	if ( shaderID == KGEShaderMgr::SKINNED_MESH_SHADER ) {
		shader->SetVertexAttribute ( 3, "blendIndicesAndWeights" );
	}

	// The count must cover the indices declared below: 2 for indices 0 and 1, 3 when index 2 is
	// used as well.
	shader->ReserveUniforms ( builtIn.mUniforms );
	if ( builtIn.mUniforms ) {
		shader->DeclareUniform ( 0, "transform", KGEShaderUniform::UNIFORM_WORLD_VIEW_PROJ );
		shader->DeclareUniform ( 1, "ucolor", KGEShaderUniform::UNIFORM_PEN_COLOR );
	}
	if ( builtIn.mThirdUniform ) {
		shader->DeclareUniform ( 2, builtIn.mThirdUniform == KGEShaderUniform::UNIFORM_UV ? "uvTransform" : "bones", builtIn.mThirdUniform );
	}
	// No retain is taken here; GetShader takes the one that belongs to the slot.
	return shader;
}

} // namespace

//================================================================//
// KGEShaderMgr
//================================================================//

//----------------------------------------------------------------//
void KGEShaderMgr::BindShader ( u32 shaderID ) {

	// The shader is fetched only after both tests, so without a device or a programmable pipeline
	// nothing gets built.
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device && device->GetCaps ().IsProgrammable ()) {
		device->SetShader ( this->GetShader ( shaderID ), true );
	}
}

//----------------------------------------------------------------//
KGEShader* KGEShaderMgr::GetShader ( u32 shaderID ) {

	// The ID is unsigned, so a -1 converted to u32 is 4294967295 and fails this test too.
	if ( shaderID >= TOTAL_SHADERS ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEShaderMgr: no built-in shader %u", shaderID );
		return nullptr;
	}
	// A slot is also empty after SetShader was given null; the next request then builds the
	// built-in shader again.
	if ( !this->mShaders [ shaderID ]) {
		this->mShaders [ shaderID ] = BuildShader ( shaderID );
		this->mShaders [ shaderID ]->Retain ();
	}
	// The pointer is borrowed: the retain belongs to the slot, so a caller that keeps the shader
	// past a SetShader needs its own.
	return this->mShaders [ shaderID ];
}

//----------------------------------------------------------------//
KGEShaderMgr::KGEShaderMgr () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEShaderMgr::~KGEShaderMgr () {
	// Slots that were never asked for are still null.
	for ( KGEShader* shader : this->mShaders ) {
		if ( shader ) {
			shader->Release ();
		}
	}
}

//----------------------------------------------------------------//
// The new shader is retained before the old one is released.
void KGEShaderMgr::SetShader ( u32 shaderID, KGEShader* shader ) {

	if ( shaderID >= TOTAL_SHADERS ) return;
	// Were the shader already in this slot with no other owner, releasing first could destroy it
	// before it is stored again. Null is accepted and empties the slot.
	if ( shader ) {
		shader->Retain ();
	}
	if ( this->mShaders [ shaderID ]) {
		this->mShaders [ shaderID ]->Release ();
	}
	this->mShaders [ shaderID ] = shader;
}

//================================================================//
// KGEShaderMgr: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEShaderMgr::RegisterClassTable ( KGELuaState& state ) {

	KGELuaObject::RegisterClassTable ( state );

	// Publishes each ID under its table name, so MESH_SHADER is 4 in Lua.
	for ( u32 id = 0; id < TOTAL_SHADERS; ++id ) {
		state.SetConstant ( -1, BUILT_INS [ id ].mName, id );
	}

	static const luaL_Reg functions [] = {
		{ "clearPermutationFlagOverrides",      _clearPermutationFlagOverrides },
		{ "clearPermutationSwitchOverrides",    _clearPermutationSwitchOverrides },
		{ "getShader",                          _getShader },
		{ "setPermutationFlagOverride",         _setPermutationFlagOverride },
		{ "setPermutationSwitchOverride",       _setPermutationSwitchOverride },
		{ "setShader",                          _setShader },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: KGEShaderMgr.clearPermutationFlagOverrides ()
int KGEShaderMgr::_clearPermutationFlagOverrides ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEShaderMgr, "" )
	KGEShader::ClearFlagOverrides ();
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEShaderMgr.clearPermutationSwitchOverrides ()
int KGEShaderMgr::_clearPermutationSwitchOverrides ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEShaderMgr, "" )
	KGEShader::ClearSwitchOverrides ();
	return 0;
}

//----------------------------------------------------------------//
// lua: shader = KGEShaderMgr.getShader ( id )
int KGEShaderMgr::_getShader ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEShaderMgr, "" )
	u32 shaderID = state.ValueOr < u32 >( 1, 0xffffffff );
	// A missing ID defaults to 0xffffffff and ends here too: the script gets no value, and
	// GetShader's error isn't logged.
	if ( shaderID >= TOTAL_SHADERS ) return 0;
	state.PushObject ( self->GetShader ( shaderID ));
	return 1;
}

//----------------------------------------------------------------//
// lua: KGEShaderMgr.setPermutationFlagOverride ( name [, on ])
int KGEShaderMgr::_setPermutationFlagOverride ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEShaderMgr, "" )
	KGEShader::SetFlagOverride ( state.ValueOr < const char* >( 1, "" ), state.ValueOr < bool >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEShaderMgr:setPermutationSwitchOverride ( name, option )
// Arguments 2 and 3 whatever the form of the call: the first is not used,
// so the singleton's own argument is not dropped either.
int KGEShaderMgr::_setPermutationSwitchOverride ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	KGEShader::SetSwitchOverride ( state.ValueOr < const char* >( 2, "" ), state.ValueOr < const char* >( 3, "" ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEShaderMgr.setShader ( id, shader )
int KGEShaderMgr::_setShader ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEShaderMgr, "" )
	u32 shaderID = state.ValueOr < u32 >( 1, 0xffffffff );
	KGEShader* shader = state.GetObjectArg < KGEShader >( 2, false );
	// Without a shader the slot is left alone, so a script can replace a slot's shader but not
	// empty the slot.
	if ( shader && ( shaderID < TOTAL_SHADERS )) {
		self->SetShader ( shaderID, shader );
	}
	return 0;
}
