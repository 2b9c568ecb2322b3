#include "GameWindowFixture.h"

#include "kgecore/image/KGEImage.h"

#include <cstdio>
#include <string>

namespace {

const std::string FRAME = std::string ( FIRST_GAME_OUTPUT ) + "first_game_frame.png";

//----------------------------------------------------------------//
// The template game (Template/), whose main.lua the README's "Your first
// game" walks through, played for a moment under the test clock: the hero
// walks onto a coin, and the frame the game grabs shows the map, the hero,
// the score bar and the minimap the way the README says.
class FirstGameTest : public GameWindowFixture {
protected:

	static void Key ( char key ) {
		AKURunString (( std::string ( "game.onKey ( string.byte ( '" ) + key + "' ), true )" ).c_str ());
	}

	// A pixel of the grabbed frame (row 0 at the top) against a colour, each
	// channel within the tolerance.
	static void ExpectPixel ( const KGEImage& frame, u32 x, u32 y, int r, int g, int b, const char* what ) {
		u32 color = frame.GetColor ( x, y );
		int got [ 3 ] = {( int )( color & 0xff ), ( int )(( color >> 8 ) & 0xff ), ( int )(( color >> 16 ) & 0xff )};
		int want [ 3 ] = { r, g, b };
		for ( int channel = 0; channel < 3; ++channel ) {
			EXPECT_NEAR ( got [ channel ], want [ channel ], 12 ) << what << " at " << x << ", " << y << ": "
				<< got [ 0 ] << " " << got [ 1 ] << " " << got [ 2 ];
		}
	}

	// The frame the game grabbed after its hero took the coin at tile (5, 3).
	static void ExpectTheWalkedFrame ( const std::string& path ) {

		KGEImage frame;
		frame.Load ( path.c_str (), 0 );
		ASSERT_TRUE ( frame.IsOK ()) << path;
		ASSERT_EQ ( frame.GetWidth (), 320u );
		ASSERT_EQ ( frame.GetHeight (), 240u );

		// the camera centres the hero, on whole pixels: blue, grass to the
		// left, the wall to the right
		ExpectPixel ( frame, 160, 122, 64, 115, 242, "the hero" );
		ExpectPixel ( frame, 146, 124, 68, 158, 57, "grass" );
		ExpectPixel ( frame, 172, 124, 115, 77, 64, "the wall" );

		// the score bar: one coin, yellow, over the half-dark bar
		ExpectPixel ( frame, 18, 12, 255, 204, 25, "the score's coin" );

		// the minimap, upper right: the hero's white dot sits low on the left,
		// where the map has it, not mirrored upwards
		ExpectPixel ( frame, 234, 60, 255, 255, 255, "the hero on the minimap" );
		u32 mirrored = frame.GetColor ( 234, 12 );
		EXPECT_NE ( mirrored & 0xffffff, 0xffffffu ) << "the minimap is upside down";
	}
};

//----------------------------------------------------------------//
TEST_F ( FirstGameTest, TheWalkThroughsGameDrawsWhatTheReadmeSays ) {

	AKUSetWorkingDirectory ( KAVO_SOURCE_DIR "/Template" );
	remove ( FRAME.c_str ());
	ASSERT_TRUE ( AKURunScript ( "Data/Scripts/config.lua" ));
	ASSERT_TRUE ( AKURunScript ( "Data/Scripts/main.lua" ));
	ASSERT_TRUE ( HostIsWindowOpened ());
	StartFrames ();
	Steps ( 10 );

	// two steps right: onto the coin at tile (5, 3); a reload on the way
	// changes nothing
	Key ( 'd' );
	Steps ( 20 );
	ASSERT_TRUE ( AKURunScript ( "Data/Scripts/main.lua" ));
	Key ( 'd' );
	Steps ( 20 );
	Key ( 'd' );        // a wall: the hero stays
	Steps ( 20 );

	AKURunString (( "game.grabFrame ( '" + FRAME + "' )" ).c_str ());
	AKURender ();
	ExpectTheWalkedFrame ( FRAME );
}

//----------------------------------------------------------------//
// The template packed into data.pck, alone in a folder, started as the
// program starts with no arguments: it finds its files in the archive, and
// its screenshot (the P key) is written beside the archive.
TEST_F ( FirstGameTest, ThePackedTemplateRunsWithNoArgumentsAndWritesBesideItsArchive ) {

	TempDir folder;
	RunPackedWithNoArguments ( folder, KAVO_SOURCE_DIR "/Template/Data" );
	ASSERT_TRUE ( HostIsWindowOpened ());
	StartFrames ();
	Steps ( 10 );
	for ( char key : { 'd', 'd', 'd' }) {
		Key ( key );
		Steps ( 20 );
	}

	Key ( 'p' );
	AKURender ();
	ExpectTheWalkedFrame ( folder.Path ( "screenshot.png" ));
}

} // namespace
