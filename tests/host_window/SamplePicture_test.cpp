#include "GameWindowFixture.h"

#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/image/KGEImage.h"
#include "uslscore/math/USColor.h"
#include "uslscore/stream/USFileStream.h"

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
// The sample game's scripts from the repository's root.
class SamplePictureTest : public GameWindowFixture {
protected:

	void SetUp () override {
		GameWindowFixture::SetUp ();
		if ( IsSkipped ()) return;
		AKUSetWorkingDirectory ( KAVO_SOURCE_DIR );
	}

	// The frame after the steps, top row first; with a reload, main.lua runs
	// again half-way, as live reload runs a saved script. Packed, the game
	// runs from data.pck alone in that folder, started with no arguments.
	static void RunSample ( KGEImage& frame, bool reload = false, const TempDir* packed = nullptr ) {

		if ( packed ) {
			RunPackedWithNoArguments ( *packed, KAVO_SOURCE_DIR "/Data" );
		}
		else {
			AKURunScript ( "Data/Scripts/config.lua" );
			AKURunScript ( "Data/Scripts/main.lua" );
		}
		ASSERT_TRUE ( HostIsWindowOpened ());

		StartFrames ();
		Steps ( STEPS / 2 );
		if ( reload ) {
			ASSERT_TRUE ( AKURunScript ( "Data/Scripts/main.lua" ));
		}
		Steps ( STEPS - STEPS / 2 );
		AKURender ();
		KGEGfxDevice::Find ()->CaptureFrameBuffer ( frame );
	}

	static void Compare ( KGEImage& frame );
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
	Compare ( frame );
}

//----------------------------------------------------------------//
// main.lua run again half-way, as live reload ("-e") runs it when it is
// saved, leaves the game as it was: its one-time set-up is guarded.
TEST_F ( SamplePictureTest, ReloadingMainLeavesTheSameGame ) {

	KGEImage frame;
	RunSample ( frame, true );
	ASSERT_TRUE ( frame.IsOK ());
	Compare ( frame );
}

//----------------------------------------------------------------//
// The same game packed into data.pck draws the same frame: every file it
// names is found in the archive.
TEST_F ( SamplePictureTest, ThePackedSampleMatchesTheReferencePicture ) {

	TempDir folder;
	KGEImage frame;
	RunSample ( frame, false, &folder );
	ASSERT_TRUE ( frame.IsOK ());
	Compare ( frame );
}

//----------------------------------------------------------------//
void SamplePictureTest::Compare ( KGEImage& frame ) {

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
