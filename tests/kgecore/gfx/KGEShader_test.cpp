#include "kgecore/gfx/KGEShader.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "support/GfxDeviceFixture.h"
#include "support/TempDir.h"

#include <algorithm>
#include <functional>
#include <fstream>

namespace {

typedef GLRecorder::Calls Calls;

const char* const VERTEX = "attribute vec4 position; void main () { gl_Position = position; }";
const char* const FRAGMENT = "void main () { gl_FragColor = vec4 ( 1.0 ); }";

// Shaders over the recorded 4.5 context; "shader" in scripts is a KGEShader.
class KGEShaderTest : public GfxDeviceFixture {
protected:

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		KGEGlobals::GetOrCreate < KGEShaderMgr >();
		this->RegisterClass < KGEShader >();
		this->RegisterClass < KGEShaderMgr >();
		this->OpenContext ( 64, 64 );
	}

	KGEShader* MakeShader ( const std::string& script ) {
		Script ( "shader = KGEShader.new () " + script );
		lua_getglobal ( mState, "shader" );
		KGEShader* shader = mState.GetObjectArg < KGEShader >( -1, false );
		mState.SetStackTop ( 0 );
		return shader;
	}

	// The uniform uploads among the recorded calls.
	Calls Uploads () const {
		Calls uploads;
		for ( const std::string& call : mGL->Issued ()) {
			if ( call.compare ( 0, 7, "Uniform" ) == 0 ) uploads.push_back ( call );
		}
		return uploads;
	}
};

//----------------------------------------------------------------//
// The first bind uploads every uniform; a second with nothing changed
// uploads nothing. Samplers take units 1, 2, ... in declaration order.
TEST_F ( KGEShaderTest, UploadsUniformsOnlyWhenTheyChange ) {

	KGEShader* shader = MakeShader (
		"shader:load ( '" + std::string ( VERTEX ) + "', '" + FRAGMENT + "' )\n"
		"shader:reserveUniforms ( 4 )\n"
		"shader:declareUniformSampler ( 1, 'a', 9 )\n"
		"shader:declareUniformFloat ( 2, 'f', 0.5 )\n"
		"shader:declareUniformSampler ( 3, 'b', 1 )\n"
		"shader:declareUniform ( 4, 'unused' )\n"
	);
	ASSERT_TRUE ( shader->Bind ());
	EXPECT_EQ ( Uploads (), Calls ({ "Uniform1i(0,1)", "Uniform1f(1,0.5)", "Uniform1i(2,2)" }));
	EXPECT_EQ ( mGL->Count ( "GetUniformLocation" ), 3u );

	mGL->Clear ();
	ASSERT_TRUE ( shader->Bind ());
	EXPECT_TRUE ( Uploads ().empty ());

	Script ( "shader:setUniformValue ( 2, 0.25 )" );
	shader->Bind ();
	EXPECT_EQ ( Uploads (), Calls ({ "Uniform1f(1,0.25)" }));
}

//----------------------------------------------------------------//
// The device hands the current shader its pen colour and transforms.
TEST_F ( KGEShaderTest, TheDeviceFeedsTheCurrentShader ) {

	KGEShader* shader = KGEShaderMgr::Get ()->GetShader ( KGEShaderMgr::MESH_SHADER );
	mDevice->SetShader ( shader, true );
	mGL->Clear ();

	mDevice->SetPenColorRGBA ( 1.0f, 0.0f, 0.0f, 1.0f );
	USMatrix4x4 world;
	world.InitTranslate ( 2.0f, 0.0f, 0.0f );
	mDevice->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, world );
	EXPECT_EQ ( Uploads ().size (), 2u );
	EXPECT_EQ ( shader->GetUniform ( 1 )->GetValue (), std::vector < float >({ 1, 0, 0, 1 }));
	EXPECT_EQ ( shader->GetUniform ( 0 )->GetValue ()[ 3 ], 2.0f );

	mGL->Clear ();
	mDevice->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, world );
	EXPECT_TRUE ( Uploads ().empty ());
}

//----------------------------------------------------------------//
// The value setters answer whether the current program has a uniform of
// that name to take the value; a sampler takes only textures. Asked to,
// they upload at once.
TEST_F ( KGEShaderTest, ValueSettersAnswerWhetherAUniformTookTheValue ) {

	KGEShader* shader = MakeShader (
		"shader:load ( '" + std::string ( VERTEX ) + "', '" + FRAGMENT + "' )\n"
		"shader:reserveUniforms ( 5 )\n"
		"shader:declareUniform ( 1, 'f', KGEShader.UNIFORM_FLOAT )\n"
		"shader:declareUniform ( 2, 'v2', KGEShader.UNIFORM_VEC2 )\n"
		"shader:declareUniform ( 3, 'v3', KGEShader.UNIFORM_VEC3 )\n"
		"shader:declareUniform ( 4, 'v4', KGEShader.UNIFORM_VEC4 )\n"
		"shader:declareUniformSampler ( 5, 's' )\n"
	);
	struct Case {
		const char*     mName;
		std::function < bool ( const USHashedString&, bool )> mSet;
		std::vector < float > mStored;      // empty: the float
		const char*     mUpload;
	};
	const Case cases [] = {
		{ "f", [ shader ]( const USHashedString& n, bool up ) { return shader->SetUniformFloat ( n, 2.0f, up ); }, {}, "Uniform1f" },
		{ "v2", [ shader ]( const USHashedString& n, bool up ) { return shader->SetUniformVec2 ( n, { 1.0f, 2.0f }, up ); }, { 1, 2 }, "Uniform2fv" },
		{ "v3", [ shader ]( const USHashedString& n, bool up ) { return shader->SetUniformVec3 ( n, { 1.0f, 2.0f, 3.0f }, up ); }, { 1, 2, 3 }, "Uniform3fv" },
		{ "v4", [ shader ]( const USHashedString& n, bool up ) { return shader->SetUniformVec4 ( n, { 1.0f, 2.0f, 3.0f, 4.0f }, up ); }, { 1, 2, 3, 4 }, "Uniform4fv" },
	};
	for ( const Case& c : cases ) {
		EXPECT_FALSE ( c.mSet ( USHashedString ( c.mName ), false )) << c.mName << ": no program before the first bind";
	}
	ASSERT_TRUE ( shader->Bind ());
	for ( u32 i = 0; i < 4; ++i ) {
		const Case& c = cases [ i ];
		mGL->Clear ();
		EXPECT_TRUE ( c.mSet ( USHashedString ( c.mName ), false )) << c.mName;
		EXPECT_EQ ( mGL->Count ( c.mUpload ), 0u ) << c.mName << ": stored only";
		const KGEShaderUniform& uniform = *shader->GetUniform ( i );
		if ( c.mStored.empty ()) {
			EXPECT_EQ ( uniform.GetFloat (), 2.0f );
		}
		else {
			EXPECT_EQ ( uniform.GetValue (), c.mStored ) << c.mName;
		}
		EXPECT_TRUE ( uniform.IsDirty ()) << c.mName;
		EXPECT_TRUE ( c.mSet ( USHashedString ( c.mName ), true )) << c.mName;
		EXPECT_EQ ( mGL->Count ( c.mUpload ), 1u ) << c.mName << ": uploaded when asked";
		EXPECT_FALSE ( c.mSet ( USHashedString ( "missing" ), true )) << c.mName;
		EXPECT_FALSE ( c.mSet ( USHashedString ( "s" ), true )) << c.mName << ": a sampler";
	}
	const float pair [ 2 ] = { 5.0f, 6.0f };
	EXPECT_TRUE ( shader->SetUniformVec ( USHashedString ( "v2" ), pair, 2, false ));
	EXPECT_EQ ( shader->GetUniform ( 1 )->GetValue (), std::vector < float >({ 5, 6 }));
	EXPECT_FALSE ( shader->SetUniformVec ( USHashedString ( "v2" ), pair, 5, false )) << "no vector of five";
}

//----------------------------------------------------------------//
// The pen colour and the world change from one batched primitive to the
// next: a new value first draws the primitives written under the old one,
// an unchanged value leaves them in the batch.
TEST_F ( KGEShaderTest, ANewPenColourOrWorldDrawsTheBatchFirst ) {

	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	mDevice->SetShader ( KGEShaderMgr::Get ()->GetShader ( KGEShaderMgr::MESH_SHADER ), true );
	USMatrix4x4 moved;
	moved.InitTranslate ( 2.0f, 0.0f, 0.0f );
	struct Case { const char* mName; std::function < void ()> mChange; const char* mUpload; };
	const Case cases [] = {
		{ "pen colour", [ this ]{ mDevice->SetPenColorRGBA ( 1.0f, 0.0f, 0.0f, 1.0f ); }, "Uniform4fv" },
		{ "world", [ this, &moved ]{ mDevice->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, moved ); }, "UniformMatrix4fv" },
	};
	auto triangleThen = [ this ]( const std::function < void ()>& change ) {
		mDevice->BeginPrim ( GL_TRIANGLES );
		for ( u32 i = 0; i < 3; ++i ) {
			mDevice->WriteVertex (( float )i, 0.0f, 0.0f );
			mDevice->WriteFinalColor4b ();
		}
		mDevice->EndPrim ();
		mGL->Clear ();
		change ();
		Calls names;
		for ( const std::string& call : mGL->Issued ()) {
			names.push_back ( call.substr ( 0, call.find ( '(' )));
		}
		return names;
	};
	for ( const Case& c : cases ) {
		Calls issued = triangleThen ( c.mChange );
		Calls::iterator draw = std::find ( issued.begin (), issued.end (), "DrawArrays" );
		EXPECT_LT ( draw, std::find ( issued.begin (), issued.end (), c.mUpload )) << c.mName;
		EXPECT_EQ ( issued.back (), c.mUpload ) << c.mName;
		EXPECT_TRUE ( triangleThen ( c.mChange ).empty ()) << c.mName;
		mDevice->Flush ();
	}
}

//----------------------------------------------------------------//
// Bad input: GLSL that does not compile or link is reported with the GL
// log, the shader stays unbound, and binding it again does no harm.
TEST_F ( KGEShaderTest, ReportsCompileAndLinkErrors ) {

	struct Case {
		bool            mCompiles;
		const char*     mFirstLine;
	};
	const Case cases [] = {
		{ false, "Shader compilation error!" },
		{ true, "Program linking error!" },
	};
	for ( const Case& c : cases ) {
		LuaReports::Lines ().clear ();
		mGL->mCompileStatus = c.mCompiles ? GL_TRUE : GL_FALSE;
		mGL->mLinkStatus = GL_FALSE;
		mGL->mInfoLog = "0:1: syntax error";
		KGEShader* shader = MakeShader ( std::string ( "shader:load ( 'vertex text', '" ) + FRAGMENT + "' )" );
		EXPECT_FALSE ( shader->Bind ());
		EXPECT_FALSE ( shader->Bind ());
		ASSERT_GE ( LuaReports::Lines ().size (), 2u );
		EXPECT_EQ ( LuaReports::Lines ()[ 0 ], c.mFirstLine );
		EXPECT_EQ ( LuaReports::Lines ()[ 1 ], "SHADER ERROR: 0:1: syntax error" );
	}
}

//----------------------------------------------------------------//
// A stage whose source fails is compiled and logged once, not at every bind
// of the programs that use it, and a long text is logged cut short.
TEST_F ( KGEShaderTest, AFailedSourceIsCompiledOnceAndLoggedCutShort ) {

	KGEShader* shader = MakeShader (
		"shader:initPermutations ( 2, 1 )\n"
		"shader:setPermutationShaderSource ( 1, string.rep ( 'x', 1000000 ))\n"
		"shader:setPermutationShaderSource ( 2, 'fragment' )\n"
		"shader:bindPermutationShaders ({{{ 1, 2 }, {}}})\n"
	);
	mGL->mCompileStatus = GL_FALSE;
	LuaReports::Lines ().clear ();
	mGL->Clear ();
	for ( int frame = 0; frame < 5; ++frame ) shader->Bind ();
	EXPECT_EQ ( mGL->Count ( "CompileShader" ), 2u ) << "each stage once";
	size_t logged = 0;
	for ( const std::string& line : LuaReports::Lines ()) logged += line.size ();
	EXPECT_LT ( logged, 20000u );
}

//----------------------------------------------------------------//
// A program that fails to link is linked (and its stages compiled) once,
// not at every bind, while the shader's other programs draw; a new source
// for one of its stages tries again.
TEST_F ( KGEShaderTest, AFailedLinkIsTriedOnce ) {

	KGEShader* shader = MakeShader (
		"shader:initPermutations ( 3, 2 )\n"
		"shader:setPermutationShaderSource ( 1, 'vertex' )\n"
		"shader:setPermutationShaderSource ( 2, 'fragment a' )\n"
		"shader:setPermutationShaderSource ( 3, 'fragment b' )\n"
		"shader:addPermutationFeature ({ 'LIGHT' })\n"
		"shader:bindPermutationShaders ({{{ 1, 2 }, {}}, {{ 1, 3 }, {{ 1 }}}})\n"
	);
	ASSERT_TRUE ( shader->Bind ());
	Script ( "shader:setPermutationFlag ( 'LIGHT' )" );
	mGL->mLinkStatus = GL_FALSE;
	LuaReports::Lines ().clear ();
	mGL->Clear ();
	shader->Bind ();
	size_t compiles = mGL->Count ( "CompileShader" );
	for ( int frame = 0; frame < 4; ++frame ) shader->Bind ();
	EXPECT_EQ ( mGL->Count ( "CompileShader" ), compiles );
	EXPECT_EQ ( mGL->Count ( "LinkProgram" ), 1u );
	EXPECT_EQ ( std::count ( LuaReports::Lines ().begin (), LuaReports::Lines ().end (), "Program linking error!" ), 1 );

	mGL->mLinkStatus = GL_TRUE;
	Script ( "shader:setPermutationShaderSource ( 3, 'fragment c' )" );
	shader->Bind ();
	shader->Bind ();
	EXPECT_EQ ( mGL->Count ( "LinkProgram" ), 2u );
	EXPECT_NE ( shader->GetCurrentProgram ()->mHandle, 0u );
}

//----------------------------------------------------------------//
// A permutation stage takes a text or a file under the root folder, from
// scripts or natively; a file that cannot be read is reported at the bind.
TEST_F ( KGEShaderTest, PermutationStagesTakeTextsOrFiles ) {

	TempDir folder;
	std::ofstream ( folder.Path ( "shader.vsh" )) << VERTEX;
	const std::string program = "shader:bindPermutationShaders ({{{ 1, 2 }, {}}})";

	KGEShader* shader = MakeShader ( "shader:setRootFolder ( '" + folder.Path () + "' ) shader:initPermutations ( 2, 1 )\n"
		"shader:setPermutationShaderSource ( 1, 'shader.vsh', true )\n" + program );
	EXPECT_TRUE ( shader->SetPermutationShaderSource ( 1, FRAGMENT ));
	EXPECT_FALSE ( shader->SetPermutationShaderFile ( 2, "shader.fsh" )) << "no third stage";
	EXPECT_TRUE ( shader->Bind ());

	shader = MakeShader ( "shader:setRootFolder ( '" + folder.Path () + "' ) shader:initPermutations ( 2, 1 )\n"
		"shader:setPermutationShaderSource ( 2, '" + FRAGMENT + "' )\n" + program );
	EXPECT_TRUE ( shader->SetPermutationShaderFile ( 0, "missing.vsh" ));
	LuaReports::Lines ().clear ();
	EXPECT_FALSE ( shader->Bind ());
	ASSERT_FALSE ( LuaReports::Lines ().empty ());
	EXPECT_EQ ( LuaReports::Lines ()[ 0 ], "Unable to open shader file: missing.vsh" );
}

//----------------------------------------------------------------//
// Bad input: a missing file and a path too long to be one are refused
// with a clear line; nothing is compiled.
TEST_F ( KGEShaderTest, ReportsShaderFilesItCannotRead ) {

	TempDir folder;
	std::ofstream ( folder.Path ( "shader.fsh" )) << FRAGMENT;
	KGEShader* shader = MakeShader ( "shader:setRootFolder ( '" + folder.Path () + "' ) shader:load ( 'missing.vsh', 'shader.fsh', true )" );
	EXPECT_FALSE ( shader->Bind ());
	EXPECT_EQ ( LuaReports::Lines ()[ 0 ], "Unable to open shader file: missing.vsh" );

	LuaReports::Lines ().clear ();
	mGL->Clear ();
	shader = MakeShader ( "shader:setRootFolder ( string.rep ( 'x', 300 )) shader:load ( 'a.vsh', 'b.fsh', true )" );
	EXPECT_FALSE ( shader->Bind ());
	ASSERT_FALSE ( LuaReports::Lines ().empty ());
	EXPECT_NE ( LuaReports::Lines ()[ 0 ].find ( "at most 255" ), std::string::npos );
	EXPECT_EQ ( mGL->Count ( "CompileShader" ), 0u );
}

//----------------------------------------------------------------//
// Mended: a new context only forgets the old GL names (deleting them could
// delete live objects of the new context), and text stages keep their
// source, so the shader builds again.
TEST_F ( KGEShaderTest, ANewContextRebuildsTextShadersWithoutDeletingNames ) {

	KGEShader* shader = KGEShaderMgr::Get ()->GetShader ( KGEShaderMgr::LINE_SHADER );
	ASSERT_TRUE ( shader->Bind ());
	mGL->Clear ();

	mDevice->ReadContextCaps ();
	mDevice->RunQueuedGLDeletes ();
	EXPECT_EQ ( mGL->Count ( "DeleteShader" ) + mGL->Count ( "DeleteProgram" ), 0u );

	ASSERT_TRUE ( shader->Bind ());
	EXPECT_EQ ( mGL->Count ( "CompileShader" ), 2u );
	EXPECT_EQ ( mGL->Count ( "LinkProgram" ), 1u );

	shader->SoftRelease ( 0 );
	ASSERT_TRUE ( shader->Bind ());
	EXPECT_EQ ( mGL->Count ( "LinkProgram" ), 2u );
}

//----------------------------------------------------------------//
// Bad input: a palette longer than the 50 bones the uniform holds is cut
// to it with an error.
TEST_F ( KGEShaderTest, ClampsBonePalettes ) {

	KGEShader* shader = KGEShaderMgr::Get ()->GetShader ( KGEShaderMgr::SKINNED_MESH_SHADER );
	ASSERT_TRUE ( shader->Bind ());
	std::vector < USAffine3D > bones ( 60 );
	for ( USAffine3D& bone : bones ) {
		bone.Ident ();
		bone.m [ 9 ] = 4.0f;
	}
	shader->SetBones ( bones.data (), ( u32 )bones.size ());

	EXPECT_EQ ( LuaReports::Lines ().size (), 1u );
	const std::vector < float >& palette = shader->GetUniform ( 2 )->GetValue ();
	ASSERT_EQ ( palette.size (), 800u );
	EXPECT_EQ ( palette [ 49 * 16 + 12 ], 4.0f );
}

//----------------------------------------------------------------//
// A draw that changes the pen colour or the world from quad to quad has to
// tell a shader only when one of its uniforms takes them.
TEST_F ( KGEShaderTest, TakesPenColorOrWorldOnlyThroughThoseUniforms ) {

	struct Case { u32 mType; bool mTakes; };
	const Case cases [] = {
		{ KGEShaderUniform::UNIFORM_PEN_COLOR, true },
		{ KGEShaderUniform::UNIFORM_WORLD, true },
		{ KGEShaderUniform::UNIFORM_WORLD_VIEW_PROJ, true },
		{ KGEShaderUniform::UNIFORM_VIEW_PROJ, false },
		{ KGEShaderUniform::UNIFORM_FLOAT, false },
	};
	for ( const Case& c : cases ) {
		KGEShader* shader = MakeShader ( "shader:reserveUniforms ( 2 )" );
		shader->DeclareUniform ( 0, "f", KGEShaderUniform::UNIFORM_FLOAT );
		shader->DeclareUniform ( 1, "u", c.mType );
		EXPECT_EQ ( shader->TakesPenColorOrWorld (), c.mTakes ) << c.mType;
	}
	EXPECT_FALSE ( KGEShaderMgr::Get ()->GetShader ( KGEShaderMgr::DECK2D_SHADER )->TakesPenColorOrWorld ());
	EXPECT_TRUE ( KGEShaderMgr::Get ()->GetShader ( KGEShaderMgr::MESH_SHADER )->TakesPenColorOrWorld ());
}

//----------------------------------------------------------------//
TEST_F ( KGEShaderTest, TheManagerBuildsEachBuiltInOnce ) {

	Script ( "font = KGEShaderMgr.getShader ( KGEShaderMgr.FONT_SHADER )" );
	EXPECT_EQ ( Text ( "font == KGEShaderMgr.getShader ( KGEShaderMgr.FONT_SHADER )" ), "true" );
	EXPECT_EQ ( Text ( "select ( '#', KGEShaderMgr.getShader ( 7 ))" ), "0" );
	EXPECT_EQ ( mGL->Count ( "CompileShader" ), 0u );

	Script ( "own = KGEShader.new () KGEShaderMgr.setShader ( KGEShaderMgr.LINE_SHADER, own )" );
	EXPECT_EQ ( Text ( "own == KGEShaderMgr.getShader ( KGEShaderMgr.LINE_SHADER )" ), "true" );
	mDevice->UseBuiltInShader ( KGEShaderMgr::LINE_SHADER );
	lua_getglobal ( mState, "own" );
	EXPECT_EQ ( mDevice->GetShader (), mState.GetObjectArg < KGEShader >( -1, false ));
	mState.SetStackTop ( 0 );
}

//----------------------------------------------------------------//
// Two features; program 1 is bound to the state (on, "b"), program 0 to
// the defaults. A state bound to no program draws with program 0.
TEST_F ( KGEShaderTest, PermutationStatesChooseThePrograms ) {

	KGEShader* shader = MakeShader (
		"shader:initPermutations ( 3, 2 )\n"
		"shader:setPermutationShaderSource ( 1, 'vertex' )\n"
		"shader:setPermutationShaderSource ( 2, 'fragment a' )\n"
		"shader:setPermutationShaderSource ( 3, 'fragment b' )\n"
		"shader:addPermutationFeature ({ 'LIGHT' })\n"
		"shader:addPermutationFeature ({ 'MODE', { 'a', 'b', 'c' }})\n"
	);
	Script ( "shader:bindPermutationShaders ({{{ 1, 2 }, {{ 0, 0 }}}, {{ 1, 3 }, {{ 1, 1 }}}})" );
	ASSERT_TRUE ( shader->Bind ());
	KGEShaderPermutationProgram* first = shader->GetCurrentProgram ();

	Script ( "shader:setPermutationFlag ( 'LIGHT' ) shader:setPermutationSwitch ( 'MODE', 'b' )" );
	shader->Bind ();
	KGEShaderPermutationProgram* second = shader->GetCurrentProgram ();
	EXPECT_NE ( first, second );

	Script ( "shader:setPermutationSwitch ( 'MODE', '2' )" );
	shader->Bind ();
	EXPECT_EQ ( shader->GetCurrentProgram (), first );
	EXPECT_EQ ( Text ( "string.format ( '%s %d %d', shader:getUsageStats ())" ), "true 2 2" );

	Script ( "shader:resetPermutationState () KGEShaderMgr.setPermutationFlagOverride ( 'LIGHT' ) KGEShaderMgr:setPermutationSwitchOverride ( 'MODE', 'b' )" );
	shader->Bind ();
	EXPECT_EQ ( shader->GetCurrentProgram (), second );
	Script ( "KGEShaderMgr.clearPermutationFlagOverrides () KGEShaderMgr.clearPermutationSwitchOverrides ()" );
}

//----------------------------------------------------------------//
// Bad input: using permutations wrongly is refused with a log line naming the
// call, the script goes on, and a refused program table leaves the states at
// their defaults.
TEST_F ( KGEShaderTest, PermutationMisuseIsRefusedWithALogLine ) {

	const char* const misuses [] = {
		"s:load ( 'v', 'f' ) s:initPermutations ( 2, 1 )",
		"s:initPermutations ( 1, 1 )",
		"s:initPermutations ( 2, 1e9 )",
		"s:initPermutations ( 2, 1 ) s:load ( 'v', 'f' )",
		"s:initPermutations ( 2, 1 ) s:setPermutationShaderSource ( 3, 'v' )",
		"s:setPermutationFlag ( 'X' )",
		"s:initPermutations ( 2, 1 ) s:addPermutationFeature ({})",
		"s:initPermutations ( 2, 1 ) s:addPermutationFeature ({ 'S', { 1 }})",
		"s:initPermutations ( 2, 1 ) s:bindPermutationShaders ({{ 1, 2 }})",
		"s:initPermutations ( 2, 1 ) s:bindPermutationShaders ({{{ 1, 5 }, {}}})",
		"s:initPermutations ( 2, 1 ) s:bindPermutationShaders ({{{ 1, 2 }, {{}, {}}}})",
	};
	for ( const char* misuse : misuses ) {
		LuaReports::Errors ().clear ();
		Script ( std::string ( "local s = KGEShader.new () " ) + misuse );
		EXPECT_TRUE ( Logged ( "KGEShader:" )) << misuse;
	}

	KGEShader* shader = MakeShader (
		"shader:initPermutations ( 2, 1 )\n"
		"shader:addPermutationFeature ({ 'LIGHT' })\n"
		"shader:setPermutationFlag ( 'LIGHT', true )\n"
		"shader:bindPermutationShaders ({{{ 1, 2 }, {{ 1 }, { 1 }}}})\n"
	);
	ASSERT_NE ( shader, nullptr );
	EXPECT_TRUE ( Logged ( "gives a key already bound" ));
	EXPECT_EQ ( shader->GetPermutations ()->ComputeKey (), 0u );
}

} // namespace
