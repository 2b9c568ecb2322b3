#ifndef TESTS_HOST_WINDOW_GAME_WINDOW_FIXTURE_H
#define TESTS_HOST_WINDOW_GAME_WINDOW_FIXTURE_H

#include "Host.h"
#include "HostWindow.h"

#include "aku/AKU.h"
#include "kgecore/gfx/KGEGfxDevice.h"       // GLEW before freeglut's GL headers
#include "support/TempDir.h"
#include "support/TestArchiveWriter.h"
#include "support/TestClock.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A game's scripts run as the host runs them, in a window of the test run's
// display, with the test clock moving one step a frame. One window per
// process: each test of such a fixture runs in a process of its own.
class GameWindowFixture : public ::testing::Test {
protected:

	TestClock::Scope    mClock;

	void SetUp () override {
		if ( !getenv ( "DISPLAY" ) || !*getenv ( "DISPLAY" )) {
			GTEST_SKIP () << "no display";
		}
		int argc = 1;
		char name [] = "game_window_tests";
		char* argv [] = { name, nullptr };
		glutInit ( &argc, argv );
		HostSetDisplayAvailable ( true );
		HostInitContext ( 0, nullptr );
	}

	// The first update after the scripts opened the window; the host's
	// reshape callback sets the view size, here it is the window's.
	static void StartFrames () {
		AKUSetViewSize ( glutGet ( GLUT_WINDOW_WIDTH ), glutGet ( GLUT_WINDOW_HEIGHT ));
		AKUUpdate ();
	}

	// The files under a game folder zipped as the README packs a game: the
	// folder's contents at the archive's root.
	static std::string PackFolder ( const std::string& folder ) {

		const std::filesystem::path root = folder;
		TestArchiveWriter archive;
		for ( const auto& entry : std::filesystem::recursive_directory_iterator ( root )) {
			if ( !entry.is_regular_file ()) continue;
			FILE* file = fopen ( entry.path ().c_str (), "rb" );
			if ( !file ) continue;
			std::string bytes;
			char buffer [ 4096 ];
			for ( size_t count; ( count = fread ( buffer, 1, sizeof ( buffer ), file )) > 0; ) bytes.append ( buffer, count );
			fclose ( file );
			archive.AddFile ( entry.path ().lexically_relative ( root ).string (), bytes );
		}
		return archive.Build ();
	}

	// The game folder packed into data.pck, alone in the temporary folder,
	// which becomes the working folder; then the program's start with no
	// arguments.
	static void RunPackedWithNoArguments ( const TempDir& where, const std::string& gameFolder ) {

		ASSERT_TRUE ( where.Write ( "data.pck", PackFolder ( gameFolder )));
		AKUSetWorkingDirectory ( where.Path ().c_str ());
		char program [] = "kavogame";
		char* argv [] = { program, nullptr };
		HostRunCommandLine ( 1, argv );
	}

	static void Steps ( int steps ) {
		for ( int i = 0; i < steps; ++i ) {
			// one tick more than a step, so every update runs exactly one
			TestClock::AdvanceSteps ( 1.0 );
			TestClock::Ticks () += 1;
			AKUUpdate ();
		}
	}
};

#endif
