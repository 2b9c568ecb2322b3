#ifndef DEBUGGER_FIXTURE_H
#define DEBUGGER_FIXTURE_H

// A Lua state under the debugger, and a front end on a thread of its own
// while the test's main thread plays the game's main thread.

#include "DebugTestClient.h"

#include "debugger/Src/DebugServer.h"
#include "debugger/Src/ScriptDebugger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class DebuggerFixture : public ::testing::Test {
protected:

	lua_State* L = nullptr;

	//----------------------------------------------------------------//
	// A test may make the state first, to run scripts before the debugger exists.
	void NewState () {
		L = luaL_newstate ();
		luaL_openlibs ( L );
	}

	//----------------------------------------------------------------//
	void StartDebugger ( const char* instanceName = nullptr ) {
		if ( !L ) {
			NewState ();
		}
		ScriptDebuggerInit ( L, instanceName );
		ASSERT_NE ( ScriptDebugger::Get (), nullptr );
	}

	//----------------------------------------------------------------//
	uint16_t Port () {
		for ( int i = 0; i < 1000 && ScriptDebugger::Get ()->GetServer ().GetPort () == 0; ++i ) {
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 5 ));
		}
		return ScriptDebugger::Get ()->GetServer ().GetPort ();
	}

	//----------------------------------------------------------------//
	// Connects and waits until the server knows the connection (a Status
	// answered), while the main thread polls.
	void Connect ( DebugTestClient& client ) {
		ASSERT_TRUE ( client.Connect ( Port ()));
		ASSERT_TRUE ( client.SendEmpty ( debug::request_status ));
		debug::DebugResponseMessage response;
		ASSERT_TRUE ( client.ReadUntil ( debug::status, response ));
	}

	//----------------------------------------------------------------//
	// The main thread runs `work` (by default it polls) while `front` runs on a
	// thread. Should the main thread still be held when the front end is done,
	// a rescue front end keeps sending Continue, so a failing test ends.
	void WithClient ( std::function < void ()> front, std::function < void ()> work = nullptr ) {

		std::atomic < bool > frontDone { false };
		std::atomic < bool > workDone { false };
		uint16_t port = Port ();

		std::thread thread ([ & ] {
			front ();
			frontDone = true;
			for ( int i = 0; i < 200 && !workDone; ++i ) {
				std::this_thread::sleep_for ( std::chrono::milliseconds ( 10 ));
			}
			while ( !workDone ) {
				DebugTestClient rescue;
				if ( rescue.Connect ( port, 1.0 )) {
					rescue.SendEmpty ( debug::request_continue );
				}
				std::this_thread::sleep_for ( std::chrono::milliseconds ( 100 ));
			}
		});

		if ( work ) {
			work ();
		}
		while ( !frontDone ) {
			ScriptDebuggerPoll ();
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 2 ));
		}
		workDone = true;
		thread.join ();
	}

	//----------------------------------------------------------------//
	void TearDown () override {
		ScriptDebuggerShutdown ();
		if ( L ) {
			lua_close ( L );
		}
	}
};

#endif
