#include "kgecore/gfx/KGEShader.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "support/GLFixture.h"

namespace {

// Shaders compiled by the window's GL and drawn through the batcher.
class KGEShaderDrawTest : public GLFixture {
protected:

	void SetUp () override {
		GLFixture::SetUp ();
		if ( IsSkipped ()) return;
		KGEGlobals::GetOrCreate < KGEShaderMgr >();
		mDevice->ClearTargets ();
		mDevice->ResetState ();
		mDevice->SetViewportToWindow ();
		mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	}

	// A triangle over the window's left half, in clip space, one colour.
	void DrawLeftTriangle ( u32 color ) {
		const float corners [ 3 ][ 2 ] = {{ -1.0f, -1.0f }, { 0.0f, -1.0f }, { -1.0f, 1.0f }};
		mDevice->BeginPrim ( GL_TRIANGLES );
		for ( const float* corner : corners ) {
			mDevice->WriteVertex ( corner [ 0 ], corner [ 1 ], 0.0f );
			mDevice->Write ( color );
		}
		mDevice->EndPrim ();
		mDevice->Flush ();
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEShaderDrawTest, TheLineShaderDrawsInTheVertexColour ) {

	mDevice->UseBuiltInShader ( KGEShaderMgr::LINE_SHADER );
	this->DrawLeftTriangle ( 0xff00ff00 );

	EXPECT_EQ ( ReadPixel ( 4, GLWindow::HEIGHT - 4 ), 0xff00ff00u );
	EXPECT_EQ ( ReadPixel ( GLWindow::WIDTH - 4, GLWindow::HEIGHT - 4 ), 0xff000000u );
	EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );
}

//----------------------------------------------------------------//
// The world transform reaches the shader's transform uniform: a translation
// of one clip unit moves the triangle to the right half.
TEST_F ( KGEShaderDrawTest, ATransformUniformMovesGeometry ) {

	KGEShader shader;
	shader.SetSource (
		"attribute vec4 position; attribute vec4 color; uniform mat4 transform; varying vec4 colorVarying;\n"
		"void main () { gl_Position = position * transform; colorVarying = color; }\n",
		"varying vec4 colorVarying; void main () { gl_FragColor = colorVarying; }\n"
	);
	shader.SetVertexAttribute ( 0, "position" );
	shader.SetVertexAttribute ( 1, "color" );
	shader.ReserveUniforms ( 1 );
	shader.DeclareUniform ( 0, "transform", KGEShaderUniform::UNIFORM_WORLD_VIEW_PROJ );

	mDevice->SetShader ( &shader, true );
	USMatrix4x4 world;
	world.InitTranslate ( 1.0f, 0.0f, 0.0f );
	mDevice->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, world );
	this->DrawLeftTriangle ( 0xffff0000 );

	EXPECT_EQ ( ReadPixel ( 4, GLWindow::HEIGHT - 4 ), 0xff000000u );
	EXPECT_EQ ( ReadPixel ( GLWindow::WIDTH / 2 + 4, GLWindow::HEIGHT - 4 ), 0xffff0000u );
	EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );
	mDevice->SetShader ( nullptr, false );
}

//----------------------------------------------------------------//
// Every built-in shader compiles and links on the window's GL.
TEST_F ( KGEShaderDrawTest, EveryBuiltInShaderBuilds ) {

	for ( u32 id = 0; id < KGEShaderMgr::TOTAL_SHADERS; ++id ) {
		EXPECT_TRUE ( KGEShaderMgr::Get ()->GetShader ( id )->Bind ()) << id;
	}
	EXPECT_TRUE ( LuaReports::Lines ().empty ()) << LuaReports::Lines ().front ();
}

} // namespace
