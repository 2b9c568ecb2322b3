#ifndef TESTS_HOST_WINDOW_GAME_WINDOW_FIXTURE_H
#define TESTS_HOST_WINDOW_GAME_WINDOW_FIXTURE_H

#include "Host.h"
#include "HostWindow.h"

#include "aku/AKU.h"
#include "kgecore/gfx/KGEGfxDevice.h"       // GLEW before freeglut's GL headers
#include "support/TestClock.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdlib>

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
