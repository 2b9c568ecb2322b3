/*
 * Runs a Lua script under the debugger while a test client talks to it. Session starts the
 * debugger, hands the client to the caller's drive function and holds the script back until drive
 * calls go. After that, drive sends requests and reads answers from the same response stream, so
 * each helper consumes what it reads while waiting. Log lines met by Sync and NextStop gather in
 * sLogs, which is shared by the whole class and cleared at the start of each Session.
 */
#ifndef SESSION_FIXTURE_H
#define SESSION_FIXTURE_H

// A front end driving a script under the debugger: it sets what it needs,
// lets the script start, then steps, evaluates and continues.

#include "DebuggerFixture.h"

#include <cmath>
#include <string>

class SessionFixture : public DebuggerFixture {
protected:

	// Stands for "no frame given"; Evaluate then leaves frame_level unset, so 0 and small negative
	// levels can still be sent as real values.
	static const int NO_FRAME = -1000;

	// Log lines the front end read while waiting for something else.
	inline static std::vector < std::string > sLogs;

	//----------------------------------------------------------------//
	// `drive` calls `go` once its breakpoints are set; the script then runs
	// on the main thread under the chunk name.
	void Session ( const std::string& chunk, const std::string& code, std::function < void ( DebugTestClient& client, std::function < void ()> go )> drive ) {

		StartDebugger ();
		sLogs.clear ();
		std::atomic < bool > ready { false };
		WithClient ([ & ] {
			DebugTestClient client;
			Connect ( client );
			drive ( client, [ & ] {
				// A failed assertion in Sync returns from Sync alone, so ready is still set and
				// the main thread leaves its waiting loop.
				Sync ( client );
				ready = true;
			});
		}, [ & ] {
			// The loop ends only through go, so drive must call it on every path. Polling here
			// lets requests be handled before any script code runs.
			while ( !ready ) {
				ScriptDebuggerPoll ();
				std::this_thread::sleep_for ( std::chrono::milliseconds ( 2 ));
			}
			ASSERT_EQ ( luaL_loadbuffer ( L, code.data (), code.size (), chunk.c_str ()), 0 );
			// The message is evaluated only when the call fails, when the error value is on top of
			// the stack.
			EXPECT_EQ ( lua_pcall ( L, 0, 0, 0 ), 0 ) << lua_tostring ( L, -1 );
		});
	}

	//----------------------------------------------------------------//
	// Returns once every request sent before has been handled.
	static void Sync ( DebugTestClient& client ) {
		ASSERT_TRUE ( client.SendEmpty ( debug::request_status ));
		debug::DebugResponseMessage response;
		// Any Status ends this wait and is dropped, a PAUSED one included, so a stop read here
		// will not reach NextStop.
		while ( client.ReadResponse ( response ) && !response.HasExtension ( debug::status )) {
			KeepLog ( response );
		}
	}

	//----------------------------------------------------------------//
	static void KeepLog ( const debug::DebugResponseMessage& response ) {
		if ( response.HasExtension ( debug::log_output )) {
			sLogs.push_back ( response.GetExtension ( debug::log_output ).text ());
		}
	}

	//----------------------------------------------------------------//
	static void AddBreakpoint ( DebugTestClient& client, const std::string& file, int line, const char* condition = nullptr ) {
		debug::DebugRequestMessage request;
		debug::RequestBreakpointAdd* add = request.MutableExtension ( debug::request_breakpoint_add );
		add->set_file ( file );
		add->set_line ( line );
		if ( condition ) {
			add->set_condition ( condition );
		}
		ASSERT_TRUE ( client.Send ( request ));
	}

	//----------------------------------------------------------------//
	// The next Status saying the game stopped; log lines are kept.
	static debug::Status NextStop ( DebugTestClient& client ) {
		debug::DebugResponseMessage response;
		while ( client.ReadResponse ( response )) {
			KeepLog ( response );
			if ( response.HasExtension ( debug::status ) && response.GetExtension ( debug::status ).state () == debug::Status::PAUSED ) {
				return response.GetExtension ( debug::status );
			}
		}
		ADD_FAILURE () << "the game did not stop";
		return debug::Status ();
	}

	//----------------------------------------------------------------//
	static int StopLine ( DebugTestClient& client ) {
		debug::Status status = NextStop ( client );
		// Gives -1 for a stop with an empty stack, and also when NextStop fails, since its default
		// Status has no stack entries.
		return status.stack_size () ? status.stack ( 0 ).currentline () : -1;
	}

	//----------------------------------------------------------------//
	static void Step ( DebugTestClient& client, debug::RequestStep::StepKind kind ) {
		debug::DebugRequestMessage request;
		request.MutableExtension ( debug::request_step )->set_kind ( kind );
		ASSERT_TRUE ( client.Send ( request ));
	}

	//----------------------------------------------------------------//
	// The answer: an EvaluationResult or an EvaluationError.
	static debug::DebugResponseMessage Evaluate ( DebugTestClient& client, const std::string& text, int frame = NO_FRAME, uint32_t depth = 0, bool breakOnError = false ) {
		debug::DebugRequestMessage request;
		debug::RequestEvaluate* evaluate = request.MutableExtension ( debug::request_evaluate );
		// Every request carries the same id and answers are not matched by it, so evaluate one
		// expression at a time.
		evaluate->set_id ( 41 );
		evaluate->set_text ( text );
		if ( frame != NO_FRAME ) {
			evaluate->set_frame_level ( frame );
		}
		if ( depth ) {
			evaluate->set_depth ( depth );
		}
		if ( breakOnError ) {
			evaluate->set_break_on_error ( true );
		}
		debug::DebugResponseMessage response;
		EXPECT_TRUE ( client.Send ( request ));
		// Other messages read here are discarded, log lines and stops included.
		while ( client.ReadResponse ( response )) {
			if ( response.HasExtension ( debug::evaluation_result ) || response.HasExtension ( debug::evaluation_error )) break;
		}
		return response;
	}

	//----------------------------------------------------------------//
	// The single number an evaluation answers, or NaN.
	static double EvaluateNumber ( DebugTestClient& client, const std::string& text, int frame = NO_FRAME ) {
		debug::DebugResponseMessage response = Evaluate ( client, text, frame );
		const debug::EvaluationResult& result = response.GetExtension ( debug::evaluation_result );
		// An EvaluationError also ends as NaN: the missing result extension reads as a default
		// message with no values. NaN equals nothing, so an equality check on it fails.
		if ( result.values_size () != 1 || result.values ( 0 ).type () != debug::LuaObject::TYPE_NUMBER ) return std::nan ( "" );
		return result.values ( 0 ).number_value ();
	}

	//----------------------------------------------------------------//
	double GlobalNumber ( const char* name ) {
		lua_getglobal ( L, name );
		// A global that is nil or not convertible to a number reads as 0.
		double value = lua_tonumber ( L, -1 );
		lua_pop ( L, 1 );
		return value;
	}
};

#endif
