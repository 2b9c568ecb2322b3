#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "support/GLFixture.h"

namespace {

const u32 BLACK = 0xff000000;
const u32 RED = 0xff0000ff;

// Immediate shapes drawn by the window's GL in clip space (identity
// transforms) and read back by pixel; the window is 64 pixels square, so
// clip x = -1 + 2 * (pixel + 0.5) / 64.
class KGEDrawPixelsTest : public GLFixture {
protected:

	void SetUp () override {
		GLFixture::SetUp ();
		if ( IsSkipped ()) return;
		KGEGlobals::GetOrCreate < KGEShaderMgr >();
		KGEGlobals::GetOrCreate < KGEDraw >();
		RegisterClass < KGEDraw >();
		mDevice->ClearTargets ();
		mDevice->ResetState ();
		mDevice->SetViewportToWindow ();
		KGEDraw::Bind ();
		mDevice->SetPenColorPacked ( RED );
	}

	void Draw ( const std::string& script ) {
		Script ( script );
		mDevice->Flush ();
	}
};

//----------------------------------------------------------------//
// Each script fills red where it should and leaves the probes outside black.
TEST_F ( KGEDrawPixelsTest, ShapesFillTheirPixels ) {

	struct Probe { int mX; int mY; u32 mColor; };
	struct Case {
		const char*                 mScript;
		std::vector < Probe >       mProbes;
	};
	const Case cases [] = {
		// the left half, top row to bottom row
		{ "KGEDraw.fillRect ( -1, -1, 0, 1 )",             {{ 4, 4, RED }, { 4, 60, RED }, { 40, 32, BLACK }}},
		// a disc of radius half the window, centred
		{ "KGEDraw.fillCircle ( 0, 0, 0.5 )",              {{ 32, 32, RED }, { 32, 20, RED }, { 4, 4, BLACK }, { 60, 32, BLACK }}},
		// an ellipse twice as wide as high
		{ "KGEDraw.fillEllipse ( 0, 0, 0.8, 0.4 )",         {{ 8, 32, RED }, { 32, 8, BLACK }, { 32, 24, RED }}},
		// a fan over the top right quarter (y up in clip space is up on screen)
		{ "KGEDraw.fillFan ({ 0, 0, 1, 0, 1, 1, 0, 1 })",  {{ 48, 16, RED }, { 16, 16, BLACK }, { 48, 48, BLACK }}},
		// a horizontal line through the middle
		{ "KGEDraw.drawLine ( -1, 0.03125, 1, 0.03125 )",  {{ 10, 31, RED }, { 50, 31, RED }, { 10, 20, BLACK }}},
	};
	for ( const Case& test : cases ) {
		mDevice->ClearTargets ();
		Draw ( test.mScript );
		for ( const Probe& probe : test.mProbes ) {
			EXPECT_EQ ( ReadPixel ( probe.mX, probe.mY ), probe.mColor ) << test.mScript << " at " << probe.mX << "," << probe.mY;
		}
	}
	EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );
}

//----------------------------------------------------------------//
// A circle of many more vertices than one batch holds still closes: its
// fill reaches all the way round.
TEST_F ( KGEDrawPixelsTest, AFineCircleLongerThanABatchFillsWhole ) {

	Draw ( "KGEDraw.fillCircle ( 0, 0, 0.75, 10000 )" );
	for ( int angle = 0; angle < 360; angle += 15 ) {
		float radians = angle * 0.017453292f;
		int x = 32 + ( int )( 20.0f * cosf ( radians ));
		int y = 32 + ( int )( 20.0f * sinf ( radians ));
		EXPECT_EQ ( ReadPixel ( x, y ), RED ) << angle;
	}
	EXPECT_EQ ( ReadPixel ( 2, 2 ), BLACK );
}

} // namespace
