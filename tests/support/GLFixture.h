#ifndef TESTS_GL_FIXTURE_H
#define TESTS_GL_FIXTURE_H

// The OpenGL test harness of the graphics tests:
//  - GLWindow::Open: one small freeglut window on the test run's X display
//    ($DISPLAY), opened once per process and kept; false without a display.
//  - GLFixture: GfxDeviceFixture over that window. Every GL call still goes
//    through the recorder (mGL), which passes it on to the real context, so a
//    test can both count calls and read pixels back (ReadPixel).
// Tests with a window skip themselves when no display is set, and their
// CMake folder runs them with ASAN_OPTIONS=detect_leaks=0 (Mesa keeps
// allocations to the end). glew.h must come before any GL header: include
// this file before <GL/freeglut.h>.

#include "support/GfxDeviceFixture.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <cstdlib>

//================================================================//
// GLWindow
//================================================================//
class GLWindow {
public:

	static constexpr int WIDTH = 64;
	static constexpr int HEIGHT = 64;

	// freeglut ends the process when it finds no display, so the display is
	// probed first; the probe's connection stays open so the server does not
	// reset between it and freeglut's own.
	static bool Open () {
		static bool opened = false;
		static Display* probe = nullptr;
		if ( opened ) return true;
		if ( !getenv ( "DISPLAY" )) return false;
		if ( !probe ) {
			probe = XOpenDisplay ( nullptr );
		}
		if ( !probe ) return false;

		int argc = 1;
		char name [] = "kgecore_gl_test";
		char* argv [] = { name, nullptr };
		glutInit ( &argc, argv );
		glutInitDisplayMode ( GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH );
		glutInitWindowSize ( WIDTH, HEIGHT );
		glutCreateWindow ( name );
		opened = true;
		return true;
	}
};

//================================================================//
// GLFixture
//================================================================//
class GLFixture : public GfxDeviceFixture {
protected:

	void SetUp () override {
		LuaScriptFixture::SetUp ();
		if ( !GLWindow::Open ()) {
			GTEST_SKIP () << "no X display";
		}
		this->StartDevice ( true );
		this->OpenContext ( GLWindow::WIDTH, GLWindow::HEIGHT );
	}

	// The window's context outlives the test: the next one starts from GL's
	// defaults, without the program this one drew with.
	void TearDown () override {
		if ( !this->IsSkipped ()) {
			glUseProgram ( 0 );
		}
		GfxDeviceFixture::TearDown ();
	}

	// The pixel at window coordinates (y down), packed red in the low byte.
	static u32 ReadPixel ( int x, int y ) {
		u8 rgba [ 4 ] = { 0, 0, 0, 0 };
		glReadPixels ( x, GLWindow::HEIGHT - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba );
		return ( u32 )rgba [ 0 ] | (( u32 )rgba [ 1 ] << 8 ) | (( u32 )rgba [ 2 ] << 16 ) | (( u32 )rgba [ 3 ] << 24 );
	}
};

#endif
