/*
 * Sends failed assertions to one replaceable, process-wide handler.
 */
#include "zlcore/ZLAssert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void ReportToStandardError ( const char* expression, const char* file, int line ) {
	fprintf ( stderr, "Assertion failed!\n\nFile: %s\nLine: %d\n\nExpression: %s\n", file, line, expression );
	// abort need not flush streams, so the report is pushed out first.
	fflush ( stderr );
}

std::atomic < ZLAssertHandler > sHandler { ReportToStandardError };

} // namespace

void zl_assert_fail ( const char* expression, const char* file, int line ) {
	sHandler.load ()( expression, file, line );
}

void zl_assert_fail_fatal ( const char* expression, const char* file, int line ) {
	zl_assert_fail ( expression, file, line );
	// Reached whenever the handler returns, so a replaced handler does not make the failure
	// survivable.
	abort ();
}

ZLAssertHandler zl_set_assert_handler ( ZLAssertHandler handler ) {
	// Null never gets stored, so zl_assert_fail calls the handler without a check.
	return sHandler.exchange ( handler ? handler : ReportToStandardError );
}
