/*
 * Draws a GPU profile box on a real window and reads pixels back to see where it landed. Script
 * creates the box and its font; the font gets its glyph set before the draw, since a box whose
 * font has none draws nothing.
 */
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/profile/KGEGpuProfileReportBox.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "support/GLFixture.h"
#include "support/TestFont.h"

namespace {

class KGEProfileReportBoxWindowTest : public GLFixture {};

//----------------------------------------------------------------//
// The box is laid out in window pixels with y down: its background fills
// its rectangle in the window's lower half and nothing above or beside it.
TEST_F ( KGEProfileReportBoxWindowTest, TheBoxFillsItsRectangleInWindowPixels ) {

	KGEGlobals::GetOrCreate < KGEShaderMgr >();
	KGEGlobals::GetOrCreate < KGEDraw >();
	RegisterClass < KGEFont >();
	RegisterClass < KGEGpuProfileReportBox >();
	// Background, rows and text are all the same opaque red, so a pixel inside the box is red
	// whichever part covers it.
	Script (
		"font = KGEFont.new ()\n"
		"box = KGEGpuProfileReportBox.new ()\n"
		"box:setRect ( 0, 30, 40, 64 )\n"
		"box:setBackgroundColor ( 1, 0, 0, 1 )\n"
		"box:setRowColor ( 1, 0, 0, 1 )\n"
		"box:setTextColor ( 1, 0, 0, 1 )\n"
		"box:setFont ( font )\n"
	);
	lua_getglobal ( mState, "font" );
	KGEFont* font = mState.GetObjectArg < KGEFont >( mState.StackTop (), false );
	lua_getglobal ( mState, "box" );
	KGEGpuProfileReportBox* box = mState.GetObjectArg < KGEGpuProfileReportBox >( mState.StackTop (), false );
	mState.SetStackTop ( 0 );
	TestFontReader::Install ( *font, false );
	TestFontReader::AddGlyphSet ( *font, 8.0f );

	mDevice->SetClearColor ( 0xff000000 );
	mDevice->ClearTargets ();
	mDevice->ResetState ();
	mDevice->SetViewportToWindow ();
	box->Draw ( -1 );
	mDevice->Flush ();

	// Red sits in the low byte, and the mask drops the top one. The first two points lie just
	// inside opposite corners of the rectangle from ( 0, 30 ) to ( 40, 64 ); the others lie 4
	// pixels to its right and 20 above it, where the black clear colour must remain.
	EXPECT_EQ ( ReadPixel ( 1, 31 ) & 0xffffff, 0x0000ffu );
	EXPECT_EQ ( ReadPixel ( 38, 62 ) & 0xffffff, 0x0000ffu );
	EXPECT_EQ ( ReadPixel ( 44, 40 ) & 0xffffff, 0x000000u );
	EXPECT_EQ ( ReadPixel ( 10, 10 ) & 0xffffff, 0x000000u );
	EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );
}

} // namespace
