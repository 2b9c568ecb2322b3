#include "kgecore/gfx/KGEFrameBuffer.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "support/GLFixture.h"

namespace {

typedef USMetaVec2D < float > Vec2;

// Frame buffers of the window's GL, drawn back into the window.
class KGEFrameBufferWindowTest : public GLFixture {
};

//----------------------------------------------------------------//
// A frame buffer cleared to a colour, then drawn as a texture over the
// window, shows that colour; the window was not drawn into meanwhile.
TEST_F ( KGEFrameBufferWindowTest, AFrameBuffersClearColourSamplesAsATexture ) {

	KGEGlobals::GetOrCreate < KGEShaderMgr >();
	KGEFrameBuffer frameBuffer;
	frameBuffer.Init ( 16, 16, GL_RGBA8, GL_DEPTH_COMPONENT16, GL_STENCIL_INDEX8 );
	frameBuffer.SetClearColor ( 0xff40c020, true );

	mDevice->ClearTargets ();
	ASSERT_TRUE ( mDevice->SetFrameBuffer ( &frameBuffer ));
	const int bottom = GLWindow::HEIGHT - 4;      // inside the frame buffer, whose rows start at the window's bottom
	EXPECT_EQ ( ReadPixel ( 4, bottom ) & 0xffffff, 0x40c020u ) << "the frame buffer holds its clear colour";
	mDevice->SetFrameBuffer ( nullptr );
	EXPECT_EQ ( ReadPixel ( 4, bottom ), 0xff000000u ) << "the window kept its own";

	mDevice->ResetState ();
	mDevice->SetViewportToWindow ();
	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWUVC );
	ASSERT_TRUE ( mDevice->SetTexture ( &frameBuffer, 0 ));
	mDevice->UseBuiltInShader ( KGEShaderMgr::DECK2D_SHADER );
	mDevice->BeginPrim ( GL_TRIANGLES );
	const Vec2 corners [ 4 ] = {{ -1.0f, 1.0f }, { 0.0f, 1.0f }, { 0.0f, -1.0f }, { -1.0f, -1.0f }};
	const Vec2 uvs [ 4 ] = {{ 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }};
	mDevice->GetBatch ().WriteQuad ({ corners, uvs });
	mDevice->Flush ();
	mDevice->UnbindAllTextures ();

	EXPECT_EQ ( ReadPixel ( GLWindow::WIDTH / 4, GLWindow::HEIGHT / 2 ) & 0xffffff, 0x40c020u );
	EXPECT_EQ ( ReadPixel ( GLWindow::WIDTH * 3 / 4, GLWindow::HEIGHT / 2 ), 0xff000000u );
	EXPECT_NE ( frameBuffer.GetGLDepthBufferID (), 0u ) << "depth and stencil in one buffer make a complete frame buffer";
	EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );
}

} // namespace
