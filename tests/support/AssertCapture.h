#ifndef TESTS_ASSERT_CAPTURE_H
#define TESTS_ASSERT_CAPTURE_H

#include "zlcore/ZLAssert.h"

#include <string>
#include <vector>

// Collects the engine assertions that fire while it lives, instead of
// reporting them on standard error.
class AssertCapture {
	static std::vector < std::string >& Fired () {
		static std::vector < std::string > fired;
		return fired;
	}

	static void Record ( const char* expression, const char* file, int line ) {
		Fired ().push_back ( expression );
	}

	ZLAssertHandler mPrevious;

public:

	AssertCapture () : mPrevious ( zl_set_assert_handler ( Record )) { Fired ().clear (); }
	~AssertCapture () { zl_set_assert_handler ( mPrevious ); }

	const std::vector < std::string >& Expressions () const { return Fired (); }
};

#endif
