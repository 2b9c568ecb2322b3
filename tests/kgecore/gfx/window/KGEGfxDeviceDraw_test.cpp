#include "kgecore/image/KGEImage.h"
#include "support/GLFixture.h"

namespace {

typedef USMetaVec2D < float > Vec2;

class KGEGfxDeviceDrawTest : public GLFixture {};

//----------------------------------------------------------------//
// The context set-up reads a compatibility context whose unit count sizes
// the device's texture units.
TEST_F ( KGEGfxDeviceDrawTest, ReadsTheContextOfTheWindow ) {

	EXPECT_TRUE ( mDevice->GetCaps ().IsProgrammable ());
	EXPECT_GE ( mDevice->GetCaps ().GetMajorVersion (), 2u );
	s32 units = 0;
	glGetIntegerv ( GL_MAX_TEXTURE_IMAGE_UNITS, &units );
	EXPECT_EQ ( mDevice->GetTextureUnitCount (), ( u32 )units );
	EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );
}

//----------------------------------------------------------------//
// A white quad in clip space over the left half of a black window, drawn
// by the batcher with the fixed pipeline: one draw, read back by pixel.
TEST_F ( KGEGfxDeviceDrawTest, AQuadOverTheLeftHalfDrawsThere ) {

	mDevice->ClearTargets ();
	mDevice->ResetState ();
	mDevice->SetViewportToWindow ();
	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWUVC );
	mDevice->BeginPrim ( GL_TRIANGLES );
	const Vec2 corners [ 4 ] = {{ -1.0f, 1.0f }, { 0.0f, 1.0f }, { 0.0f, -1.0f }, { -1.0f, -1.0f }};
	const Vec2 uvs [ 4 ] = {{ 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }};
	mDevice->GetBatch ().WriteQuad ({ corners, uvs });
	mDevice->Flush ();

	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 1u );
	EXPECT_EQ ( ReadPixel ( GLWindow::WIDTH / 4, GLWindow::HEIGHT / 2 ), 0xffffffffu );
	EXPECT_EQ ( ReadPixel ( GLWindow::WIDTH * 3 / 4, GLWindow::HEIGHT / 2 ), 0xff000000u );
	EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );
}

//----------------------------------------------------------------//
// A grabbed frame starts with the window's top row.
TEST_F ( KGEGfxDeviceDrawTest, AGrabbedFrameIsTopRowFirst ) {

	mDevice->ClearTargets ();
	mDevice->ResetState ();
	mDevice->SetViewportToWindow ();
	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWUVC );
	mDevice->BeginPrim ( GL_TRIANGLES );
	const Vec2 corners [ 4 ] = {{ -1.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, 0.0f }, { -1.0f, 0.0f }};
	const Vec2 uvs [ 4 ] = {{ 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }};
	mDevice->GetBatch ().WriteQuad ({ corners, uvs });
	mDevice->Flush ();

	KGEImage image;
	mDevice->CaptureFrameBuffer ( image );
	ASSERT_EQ ( image.GetWidth (), ( u32 )GLWindow::WIDTH );
	ASSERT_EQ ( image.GetHeight (), ( u32 )GLWindow::HEIGHT );
	EXPECT_EQ ( image.GetColor ( 3, 0 ), 0xffffffffu );
	EXPECT_EQ ( image.GetColor ( 3, GLWindow::HEIGHT - 1 ), 0xff000000u );
}

//----------------------------------------------------------------//
// Runs under Mesa's overrides only (see CMakeLists.txt): the context says
// 2.1, and in one run lacks the frame-buffer extension. Before GL 3 the
// frame-buffer entry points come from the extension, or are not used.
TEST_F ( KGEGfxDeviceDrawTest, AnOlderContextTakesFrameBuffersFromTheExtension ) {

	if ( !getenv ( "MESA_GL_VERSION_OVERRIDE" )) {
		GTEST_SKIP () << "runs with MESA_GL_VERSION_OVERRIDE=2.1";
	}
	bool extension = getenv ( "MESA_EXTENSION_OVERRIDE" ) == nullptr;
	EXPECT_EQ ( mDevice->GetCaps ().GetMajorVersion (), 2u );
	EXPECT_EQ ( mDevice->GetCaps ().GetMinorVersion (), 1u );
	EXPECT_EQ ( mDevice->GetCaps ().IsFramebufferSupported (), extension );
	if ( extension ) {
		EXPECT_NE ( glBindFramebuffer, nullptr );
		EXPECT_NE ( glGenerateMipmap, nullptr );
	}
}

} // namespace
