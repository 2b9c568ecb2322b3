/*
 * Evaluates Lua text in a debugged session and checks the answers a front end gets back. Each test
 * hands Session a script and a lambda that plays the front end; the lambda sets any breakpoint
 * first, calls go, and then talks to the client. An evaluation ends in a list of values or in an
 * error message. What it changed in the script is read from Lua globals once Session has returned.
 */
#include "SessionFixture.h"

#include <cmath>

namespace {

// Trace of f ( 3 ): a = 3, a2 = 6, s = 10 + 6 = 16, so result is 16 if nothing steps in. The tests
// name these lines by number, so adding or moving one shifts the breakpoint.
const char* const FRAMES =
	"local up = 10\n"                       // 1
	"local function f ( a )\n"              // 2
	"\tlocal a2 = a * 2\n"                  // 3
	"\tlocal s = up + a2\n"                 // 4
	"\treturn s\n"                          // 5
	"end\n"                                 // 6
	"result = f ( 3 )\n"                    // 7
	"seenUp = up\n";                        // 8

class EvaluationTest : public SessionFixture {};

//----------------------------------------------------------------//
std::string ErrorText ( const debug::DebugResponseMessage& response ) {
	EXPECT_TRUE ( response.HasExtension ( debug::evaluation_error ));
	EXPECT_EQ ( response.GetExtension ( debug::evaluation_error ).id (), 41 );
	return response.GetExtension ( debug::evaluation_error ).message ();
}

} // namespace

//----------------------------------------------------------------//
TEST_F ( EvaluationTest, FrameLocalsAndUpvaluesAreReadAndWritten ) {

	Session ( "@frames.lua", FRAMES, [ & ]( DebugTestClient& client, std::function < void ()> go ) {
		AddBreakpoint ( client, "frames.lua", 5 );
		go ();
		EXPECT_EQ ( StopLine ( client ), 5 );

		// frame counts from the innermost call: 0 is f, 1 is the main chunk that called it.
		struct Case { const char* text; int frame; double value; };
		const Case reads [] = {
			{ "a", 0, 3 },
			{ "a2", 0, 6 },
			{ "up", 0, 10 },
			{ "s", 0, 16 },
			{ "1 + 2", NO_FRAME, 3 },
			{ "return a2 * 10", 0, 60 },
			{ "up", 1, 10 },              // a local of the main chunk
		};
		for ( const Case& c : reads ) {
			EXPECT_EQ ( EvaluateNumber ( client, c.text, c.frame ), c.value ) << c.text;
		}

		debug::DebugResponseMessage two = Evaluate ( client, "return a, a2", 0 );
		const debug::EvaluationResult& result = two.GetExtension ( debug::evaluation_result );
		EXPECT_EQ ( result.id (), 41 );
		ASSERT_EQ ( result.values_size (), 2 );
		EXPECT_EQ ( result.values ( 0 ).number_value (), 3 );
		EXPECT_EQ ( result.values ( 1 ).number_value (), 6 );

		// frames that do not exist leave the globals only
		for ( int frame : { -1, 999 }) {
			// The script has no global a, so the name gives nil. That is still a result with one
			// value, not an error.
			debug::DebugResponseMessage none = Evaluate ( client, "a", frame );
			ASSERT_EQ ( none.GetExtension ( debug::evaluation_result ).values_size (), 1 );
			EXPECT_EQ ( none.GetExtension ( debug::evaluation_result ).values ( 0 ).type (), debug::LuaObject::TYPE_NIL );
		}

		Evaluate ( client, "s = 99", 0 );
		// up is one variable shared by f and the main chunk, so this write must show in seenUp. In
		// the next line fromFrame names no local or upvalue, so it becomes a global holding a,
		// which is 3.
		Evaluate ( client, "up = 20", 0 );
		Evaluate ( client, "fromFrame = a", 0 );
		// A new evaluation reads 99, so the write reached the frame's own variable and not a copy
		// that ended with the first evaluation.
		EXPECT_EQ ( EvaluateNumber ( client, "s", 0 ), 99 );
		ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
	});
	EXPECT_EQ ( GlobalNumber ( "result" ), 99 );
	EXPECT_EQ ( GlobalNumber ( "seenUp" ), 20 );
	EXPECT_EQ ( GlobalNumber ( "fromFrame" ), 3 );
}

//----------------------------------------------------------------//
TEST_F ( EvaluationTest, BadTextAnswersEvaluationError ) {

	struct Case { const char* text; const char* contains; };
	// The first two texts fail to compile, the last two fail while running. The first case also
	// shows that the text itself names the chunk in the message.
	const Case cases [] = {
		{ "1 +", "[string \"1 +\"]:1:" },
		{ "return return", "'return'" },
		{ "error ( 'went wrong' )", "went wrong" },
		{ "nosuch.field", "attempt to index" },
	};
	Session ( "@frames.lua", FRAMES, [ & ]( DebugTestClient& client, std::function < void ()> go ) {
		go ();
		for ( const Case& c : cases ) {
			std::string message = ErrorText ( Evaluate ( client, c.text ));
			EXPECT_NE ( message.find ( c.contains ), std::string::npos ) << c.text << ": " << message;
		}
	});
}

//----------------------------------------------------------------//
// Break on error pauses inside the failing code with an Error; after Continue
// the EvaluationError carries the message.
TEST_F ( EvaluationTest, BreakOnErrorPausesThenAnswersTheMessage ) {

	Session ( "@frames.lua", FRAMES, [ & ]( DebugTestClient& client, std::function < void ()> go ) {
		go ();
		debug::DebugRequestMessage request;
		debug::RequestEvaluate* evaluate = request.MutableExtension ( debug::request_evaluate );
		evaluate->set_id ( 41 );
		evaluate->set_text ( "error ( 'oops' )" );
		evaluate->set_break_on_error ( true );
		ASSERT_TRUE ( client.Send ( request ));

		debug::DebugResponseMessage response;
		ASSERT_TRUE ( client.ReadUntil ( debug::error, response ));
		// error refers into response, which the next ReadUntil fills again, so its fields are
		// checked before that.
		const debug::Error& error = response.GetExtension ( debug::error );
		EXPECT_NE ( error.message ().find ( "oops" ), std::string::npos );
		EXPECT_EQ ( error.level (), 0 );
		EXPECT_GE ( error.stack_size (), 1 );
		ASSERT_TRUE ( client.SendEmpty ( debug::request_status ));       // answered from the pause
		ASSERT_TRUE ( client.ReadUntil ( debug::status, response ));
		EXPECT_EQ ( response.GetExtension ( debug::status ).state (), debug::Status::PAUSED );

		ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
		ASSERT_TRUE ( client.ReadUntil ( debug::evaluation_error, response ));
		EXPECT_NE ( response.GetExtension ( debug::evaluation_error ).message ().find ( "oops" ), std::string::npos );
	});
}

//----------------------------------------------------------------//
// The values of one answer share what was already expanded; a script's
// message carries only its last value.
TEST_F ( EvaluationTest, SharedTablesAndScriptMessages ) {

	// shared is a global because an evaluation that names no frame could not see a local.
	const char* script = "shared = { 1, 2 }\nQN2trel.sendMessage ( 'not sent', { answer = 42 })\n";
	Session ( "@message.lua", script, [ & ]( DebugTestClient& client, std::function < void ()> go ) {
		go ();
		debug::DebugResponseMessage response;
		ASSERT_TRUE ( client.ReadUntil ( debug::message, response ));
		const debug::LuaObject& value = response.GetExtension ( debug::message ).value ();
		EXPECT_EQ ( value.type (), debug::LuaObject::TYPE_TABLE );
		ASSERT_EQ ( value.children ().keys_size (), 1 );
		EXPECT_EQ ( value.children ().keys ( 0 ).string_value (), "answer" );
		EXPECT_EQ ( value.children ().values ( 0 ).number_value (), 42 );

		debug::DebugResponseMessage answer = Evaluate ( client, "return shared, shared" );
		const debug::EvaluationResult& result = answer.GetExtension ( debug::evaluation_result );
		ASSERT_EQ ( result.values_size (), 2 );
		// The same table comes twice: the first value holds its two entries, the second only the
		// pointer id that leads back to the first.
		EXPECT_EQ ( result.values ( 0 ).children ().values_size (), 2 );
		EXPECT_FALSE ( result.values ( 1 ).has_children ());
		EXPECT_EQ ( result.values ( 1 ).pointer_id (), result.values ( 0 ).pointer_id ());
	});
}
