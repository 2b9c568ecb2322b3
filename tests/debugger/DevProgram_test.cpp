// The development program under a front end: found through its announcement,
// held at the first line of the script named after "--debug", let go by Continue.
#include "DebugTestClient.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

//----------------------------------------------------------------//
TEST ( DevProgramTest, DebugNameHoldsTheScriptUntilContinue ) {

	TempDir folder;
	std::string script = folder.Path ( "held.lua" );
	std::ofstream ( script ) << "print ( 'script ran' )\n";
	std::string output = folder.Path ( "out.txt" );

	BroadcastListener listener;

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init ( &actions );
	posix_spawn_file_actions_addopen ( &actions, 1, output.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0644 );
	const char* argv [] = { KGE_DEV_PROGRAM, "--debug", "arena", script.c_str (), nullptr };
	std::vector < std::string > environment = { "DISPLAY=", "ASAN_OPTIONS=detect_leaks=0" };
	std::vector < char* > envp;
	for ( std::string& entry : environment ) envp.push_back ( &entry [ 0 ]);
	envp.push_back ( nullptr );

	pid_t pid = 0;
	ASSERT_EQ ( posix_spawn ( &pid, KGE_DEV_PROGRAM, &actions, nullptr, ( char** )argv, envp.data ()), 0 );
	posix_spawn_file_actions_destroy ( &actions );

	broadcast::status_update update;
	bool announced = listener.Receive ( pid, update );
	EXPECT_TRUE ( announced );
	EXPECT_EQ ( update.instance_name (), "arena" );

	DebugTestClient client;
	if ( announced && client.Connect (( uint16_t )update.port ())) {
		debug::DebugResponseMessage response;
		for ( int i = 0; i < 500; ++i ) {
			client.SendEmpty ( debug::request_status );
			ASSERT_TRUE ( client.ReadUntil ( debug::status, response ));
			if ( response.GetExtension ( debug::status ).stack_size () > 0 ) break;
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 10 ));
		}
		const debug::Status& status = response.GetExtension ( debug::status );
		EXPECT_EQ ( status.state (), debug::Status::PAUSED );
		ASSERT_GE ( status.stack_size (), 1 );
		EXPECT_EQ ( status.stack ( 0 ).source (), "@" + script );
		EXPECT_EQ ( status.stack ( 0 ).currentline (), 1 );
		client.SendEmpty ( debug::request_continue );
		EXPECT_TRUE ( client.ReadsZeroFrameThenEnd ());
	}
	else {
		kill ( pid, SIGKILL );
	}

	int status = 0;
	ASSERT_EQ ( waitpid ( pid, &status, 0 ), pid );
	EXPECT_TRUE ( WIFEXITED ( status ) && WEXITSTATUS ( status ) == 0 );
	std::ifstream in ( output );
	std::string line;
	std::getline ( in, line );
	EXPECT_EQ ( line, "script ran" );
}
