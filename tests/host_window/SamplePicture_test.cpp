#include "Host.h"
#include "HostWindow.h"

#include "aku/AKU.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEImage.h"
#include "support/TestClock.h"
#include "uslscore/math/USColor.h"
#include "uslscore/stream/USFileStream.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The frame compared: the sample game after this many simulation steps.
const int STEPS = 90;

// Largest difference allowed in any channel of any pixel (0 to 255).
const int TOLERANCE = 24;

const std::string REFERENCE = std::string ( SAMPLE_PICTURE_DIR ) + "sample_reference.png";
const std::string ACTUAL = std::string ( SAMPLE_PICTURE_OUTPUT ) + "sample_actual.png";
const std::string DIFF = std::string ( SAMPLE_PICTURE_OUTPUT ) + "sample_diff.png";

//----------------------------------------------------------------//
bool WritePNG ( KGEImage& image, const std::string& path ) {
	USFileStream stream;
	return stream.OpenWrite ( path.c_str ()) && image.WritePNG ( stream );
}

//----------------------------------------------------------------//
int Channel ( u32 color, int channel ) {
	return ( int )(( color >> ( channel * 8 )) & 0xff );
}

//----------------------------------------------------------------//
// The largest difference of red, green and blue.
int Difference ( u32 a, u32 b ) {
	int most = 0;
	for ( int channel = 0; channel < 3; ++channel ) {
		most = std::max ( most, std::abs ( Channel ( a, channel ) - Channel ( b, channel )));
	}
	return most;
}

//----------------------------------------------------------------//
// The sample game's scripts, run as the host runs them in a window of the
// test run's display, with the test clock moving one step a frame.
class SamplePictureTest : public ::testing::Test {
protected:

	TestClock::Scope    mClock;

	void SetUp () override {
		if ( !getenv ( "DISPLAY" ) || !*getenv ( "DISPLAY" )) {
			GTEST_SKIP () << "no display";
		}
		int argc = 1;
		char name [] = "sample_picture_tests";
		char* argv [] = { name, nullptr };
		glutInit ( &argc, argv );
		HostSetDisplayAvailable ( true );
		HostInitContext ( 0, nullptr );
		AKUSetWorkingDirectory ( KAVO_SOURCE_DIR );
	}

	// The frame after the steps, top row first.
	static void RunSample ( KGEImage& frame ) {

		AKURunScript ( "Data/Scripts/config.lua" );
		AKURunScript ( "Data/Scripts/main.lua" );
		ASSERT_TRUE ( HostIsWindowOpened ());

		// the host's reshape callback sets the view size; here it is the window's
		KGEGfxDevice* device = KGEGfxDevice::Find ();
		AKUSetViewSize ( glutGet ( GLUT_WINDOW_WIDTH ), glutGet ( GLUT_WINDOW_HEIGHT ));

		AKUUpdate ();
		for ( int i = 0; i < STEPS; ++i ) {
			// one tick more than a step, so every update runs exactly one
			TestClock::AdvanceSteps ( 1.0 );
			TestClock::Ticks () += 1;
			AKUUpdate ();
		}
		AKURender ();
		device->CaptureFrameBuffer ( frame );
	}
};

//----------------------------------------------------------------//
// The picture people look at (it is the one the README shows). With
// KAVO_UPDATE_REFERENCE set the frame becomes the new reference; on a
// mismatch the frame and a picture of the differences are written beside
// the test.
TEST_F ( SamplePictureTest, MatchesTheReferencePicture ) {

	KGEImage frame;
	RunSample ( frame );
	ASSERT_TRUE ( frame.IsOK ());

	if ( getenv ( "KAVO_UPDATE_REFERENCE" )) {
		ASSERT_TRUE ( WritePNG ( frame, REFERENCE ));
		GTEST_SKIP () << "wrote " << REFERENCE;
	}

	KGEImage reference;
	reference.Load ( REFERENCE.c_str (), 0 );
	ASSERT_TRUE ( reference.IsOK ()) << REFERENCE;
	ASSERT_EQ ( reference.GetWidth (), frame.GetWidth ());
	ASSERT_EQ ( reference.GetHeight (), frame.GetHeight ());

	KGEImage diff;
	diff.Init ( frame.GetWidth (), frame.GetHeight (), USColor::RGBA_8888, USPixel::TRUECOLOR );
	u32 mismatches = 0;
	int worst = 0;
	for ( u32 y = 0; y < frame.GetHeight (); ++y ) {
		for ( u32 x = 0; x < frame.GetWidth (); ++x ) {
			int difference = Difference ( frame.GetColor ( x, y ), reference.GetColor ( x, y ));
			worst = std::max ( worst, difference );
			bool bad = difference > TOLERANCE;
			mismatches += bad ? 1 : 0;
			u8 grey = ( u8 )std::min ( 255, difference * 4 );
			diff.SetColor ( x, y, bad ? 0xff0000ff : ( 0xff000000 | ( grey << 16 ) | ( grey << 8 ) | grey ));
		}
	}
	if ( mismatches ) {
		WritePNG ( frame, ACTUAL );
		WritePNG ( diff, DIFF );
	}
	EXPECT_EQ ( mismatches, 0u ) << "largest channel difference " << worst << "; see " << ACTUAL << " and " << DIFF;
}

} // namespace
