#ifndef TESTS_FRAME_SCRIPT_HOST_H
#define TESTS_FRAME_SCRIPT_HOST_H

#include "kgecore/lua/KGEStartupScript.h"
#include "sim_host/SimTestHost.h"
#include "support/GLFixture.h"

#include <cstdio>
#include <memory>
#include <string>

//================================================================//
// FrameScriptHost
//================================================================//
// A context built as the host builds it (every class, the start-up script)
// drawing into the test window (GLWindow, 64 x 64) under the test clock.
// Before the script, FrameHelpers.lua gives it frames ( count ), which runs
// simulation steps each followed by a rendered frame, grab (), which renders
// a frame into a new image, drawnTriangles (), the triangles that GL drew
// from the batch since the last call, and checks on the pixels of an image
// (tests/support/FrameHelpers.lua); then the
// script's check () decides as in SimTestHost. Without a display Open
// answers false and the test skips itself.
//
//     TEST ( MyFrames, Script ) {
//         FrameScriptHost host;
//         if ( !host.Open ()) GTEST_SKIP () << "no X display";
//         EXPECT_EQ ( host.Run ( path ), "" );
//     }
class FrameScriptHost {
private:

	SimTestHost     mHost;
	bool            mOpened = false;
	std::unique_ptr < GLRecorder > mGL;     // passes every call on to the window's context

	static FrameScriptHost*& Current () { static FrameScriptHost* host = nullptr; return host; }

	//----------------------------------------------------------------//
	// Triangles of the recorded glDrawArrays calls (GL_TRIANGLES and strips).
	static int _drawnTriangles ( lua_State* L ) {
		GLRecorder& gl = *Current ()->mGL;
		u32 triangles = 0;
		for ( const std::string& call : gl.All ()) {
			unsigned mode = 0, first = 0, count = 0;
			if ( sscanf ( call.c_str (), "DrawArrays(%u,%u,%u)", &mode, &first, &count ) != 3 ) continue;
			triangles += ( mode == GL_TRIANGLES ) ? count / 3 : ((( mode == GL_TRIANGLE_STRIP ) && ( count > 2 )) ? count - 2 : 0 );
		}
		gl.Clear ();
		lua_pushnumber ( L, triangles );
		return 1;
	}

	//----------------------------------------------------------------//
	static int _frames ( lua_State* L ) {
		int count = ( int )luaL_optnumber ( L, 1, 1.0 );
		for ( int i = 0; i < count; ++i ) {
			// one tick more than a step: the simulation's difference of two
			// clock readings then never falls short of its step
			TestClock::AdvanceSteps ( 1.0 );
			TestClock::Ticks () += 1;
			AKUUpdate ();
			AKURender ();
		}
		return 0;
	}

	//----------------------------------------------------------------//
	static int _renderFrame ( lua_State* L ) {
		AKURender ();
		return 0;
	}

public:

	//----------------------------------------------------------------//
	const std::vector < std::string >& GetErrors () const { return mHost.GetErrors (); }

	//----------------------------------------------------------------//
	bool Open () {
		if ( !GLWindow::Open ()) return false;
		mOpened = true;
		Current () = this;
		mGL.reset ( new GLRecorder ( true ));
		AKUDetectGfxContext ();
		AKUSetScreenSize ( GLWindow::WIDTH, GLWindow::HEIGHT );
		AKUSetViewSize ( GLWindow::WIDTH, GLWindow::HEIGHT );
		AKURunData ( gKGEStartupScript, gKGEStartupScriptSize );
		lua_State* L = AKUGetLuaState ();
		lua_register ( L, "frames", _frames );
		lua_register ( L, "renderFrame", _renderFrame );
		lua_register ( L, "drawnTriangles", _drawnTriangles );
		AKURunScript ( KGE_TEST_SUPPORT_DIR "FrameHelpers.lua" );
		// the simulation's first update only starts its clock: from here on
		// each of frames () is one step
		AKUUpdate ();
		return true;
	}

	//----------------------------------------------------------------//
	std::string Run ( const std::string& script ) {
		return mHost.Run ( script );
	}

	//----------------------------------------------------------------//
	// The window's context outlives the host: the next test starts from
	// GL's defaults, without the program this one drew with.
	~FrameScriptHost () {
		if ( mOpened ) {
			glUseProgram ( 0 );
			Current () = nullptr;
		}
	}
};

#endif
