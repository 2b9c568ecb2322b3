#ifndef TESTS_WITHIN_A_SECOND_H
#define TESTS_WITHIN_A_SECOND_H

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

// Runs the call and answers what it printed. A call still running after a
// second ends the test program: a refusal must neither wait on a pipe nor
// read through a large file, and a test of one must not hang the run.
template < typename CALL >
std::string PrintedWithinASecond ( CALL call ) {
	struct sigaction action = {};
	action.sa_handler = []( int ) {
		static const char text [] = "FAIL: a call did not return within a second\n";
		ssize_t written = write ( STDERR_FILENO, text, sizeof ( text ) - 1 );
		_exit ( written > 0 ? 1 : 2 );
	};
	sigaction ( SIGALRM, &action, nullptr );
	::testing::internal::CaptureStdout ();
	alarm ( 1 );
	call ();
	alarm ( 0 );
	return ::testing::internal::GetCapturedStdout ();
}

#endif
