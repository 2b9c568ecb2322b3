/*
 * Draws one frame with a renderable that paints only part of the window, then checks pixels of the
 * image that grabbed it. The script creates the image, the render table and the grab request, so
 * all three must be in place before C++ calls Render. The image then comes back to C++ through the
 * Lua global.
 */
#include "support/GLFixture.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/scene/KGERenderable.h"

namespace {

//================================================================//
// TopHalfRed
//================================================================//
// Clears the upper half of the window to red (GL counts rows from the
// bottom).
class TopHalfRed :
	public KGERenderable {
public:

	KGE_LUA_FACTORY_CLASS ( TopHalfRed )

	void Render () override {
		glEnable ( GL_SCISSOR_TEST );
		// The scissor box is what confines glClear to half the window; without it the whole window
		// would turn red.
		glScissor ( 0, GLWindow::HEIGHT / 2, GLWindow::WIDTH, GLWindow::HEIGHT / 2 );
		glClearColor ( 1.0f, 0.0f, 0.0f, 1.0f );
		glClear ( GL_COLOR_BUFFER_BIT );
		glDisable ( GL_SCISSOR_TEST );
	}

	TopHalfRed () {
		RTTI_BEGIN
			RTTI_EXTEND ( KGERenderable )
		RTTI_END
	}
};

class KGERenderMgrGrabTest : public GLFixture {};

//----------------------------------------------------------------//
// The grabbed image's row 0 is the window's top row.
TEST_F ( KGERenderMgrGrabTest, GrabbedRowsRunFromTheTop ) {

	KGERenderMgr* renderMgr = KGEGlobals::GetOrCreate < KGERenderMgr >();
	RegisterClass < KGERenderMgr >();
	RegisterClass < KGEImage >();
	RegisterClass < TopHalfRed >();
	Script ( "image = KGEImage.new () KGERenderMgr.setRenderTable ({ TopHalfRed.new ()}) KGERenderMgr.grabNextFrame ( image )" );
	renderMgr->Render ();

	lua_getglobal ( mState, "image" );
	KGEImage* image = mState.GetObjectArg < KGEImage >( -1, false );
	mState.SetStackTop ( 0 );
	ASSERT_NE ( image, nullptr );
	ASSERT_EQ ( image->GetWidth (), ( u32 )GLWindow::WIDTH );
	ASSERT_EQ ( image->GetHeight (), ( u32 )GLWindow::HEIGHT );
	// Red sits in the low byte and alpha in the high one. Rows HEIGHT / 2 - 1 and HEIGHT / 2 lie
	// on either side of the edge, so a flipped image or one shifted by a row fails.
	EXPECT_EQ ( image->GetColor ( 5, 0 ), 0xff0000ffu );
	EXPECT_EQ ( image->GetColor ( 5, GLWindow::HEIGHT / 2 - 1 ), 0xff0000ffu );
	EXPECT_EQ ( image->GetColor ( 5, GLWindow::HEIGHT / 2 ), 0xff000000u );
	EXPECT_EQ ( image->GetColor ( 5, GLWindow::HEIGHT - 1 ), 0xff000000u );
}

} // namespace
