#ifndef TESTS_STDERR_CAPTURE_H
#define TESTS_STDERR_CAPTURE_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

// Standard error goes to a file of its own while this lives. A line that
// another thread prints is waited for (WaitFor), so that the test neither
// guesses when that thread is done nor ends the capture before it has
// printed.
class StderrCapture {
	int             mFile = -1;
	int             mSaved = -1;

public:

	StderrCapture () {
		char path [] = "/tmp/kgestderrXXXXXX";
		mFile = mkstemp ( path );
		if ( mFile < 0 ) return;
		unlink ( path );
		fflush ( stderr );
		mSaved = dup ( STDERR_FILENO );
		dup2 ( mFile, STDERR_FILENO );
	}

	~StderrCapture () {
		if ( mFile < 0 ) return;
		fflush ( stderr );
		dup2 ( mSaved, STDERR_FILENO );
		close ( mSaved );
		close ( mFile );
	}

	StderrCapture ( const StderrCapture& ) = delete;
	StderrCapture& operator = ( const StderrCapture& ) = delete;

	// What was printed so far.
	std::string Text () const {
		std::string text;
		char buffer [ 4096 ];
		ssize_t got;
		while (( got = pread ( mFile, buffer, sizeof ( buffer ), ( off_t )text.size ())) > 0 ) {
			text.append ( buffer, ( size_t )got );
		}
		return text;
	}

	// Whether the text was printed within the time-out, which only a test
	// that fails waits out.
	bool WaitFor ( const std::string& text, double seconds = 10.0 ) const {
		auto deadline = std::chrono::steady_clock::now () + std::chrono::duration < double >( seconds );
		while ( this->Text ().find ( text ) == std::string::npos ) {
			if ( std::chrono::steady_clock::now () > deadline ) return false;
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 2 ));
		}
		return true;
	}
};

#endif
