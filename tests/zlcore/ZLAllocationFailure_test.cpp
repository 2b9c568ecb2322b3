/*
 * Arms ZLAllocationFailure to refuse chosen allocations and watches what the zl_ functions,
 * operator new and the memory reserve do then. The arming outlasts the call that sets it, so each
 * test disarms before it ends, the parameterized one in TearDown.
 */
#include "zlcore/ZLAllocationFailure.h"
#include "zlcore/ZLMemoryReserve.h"
#include "zlcore/zl_mem.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// Each allocation function counts as one allocation, whichever it is.
enum Call { MALLOC, CALLOC, REALLOC_NULL };

// Whether the call's block came, freeing it.
bool Allocates ( Call call ) {
	// Each call asks for 24 bytes, and a realloc of null acts as a malloc. A refused call leaves
	// null, which is passed to zl_free all the same.
	void* block = nullptr;
	switch ( call ) {
		case MALLOC:        block = zl_malloc ( 24 ); break;
		case CALLOC:        block = zl_calloc ( 3, 8 ); break;
		case REALLOC_NULL:  block = zl_realloc ( nullptr, 24 ); break;
	}
	zl_free ( block );
	return block != nullptr;
}

struct Case {
	const char*     mName;
	// Counted from 1; 0 refuses nothing and just counts.
	uint64_t        mNth;
	bool            mOnward;
	const char*     mOutcomes;  // one letter a call: 'y' served, 'n' refused
};

const Case CASES [] = {
	{ "CountingOnly",              0, false,   "yyyyyy" },
	{ "TheFirstAlone",            1, false,   "nyyyyy" },
	{ "TheThirdAlone",            3, false,   "yynyyy" },
	{ "TheThirdOnward",           3, true,    "yynnnn" },
	{ "TheFirstOnward",           1, true,    "nnnnnn" },
	{ "BeyondTheCalls",           9, true,    "yyyyyy" },
};

class ZLAllocationFailureTest : public ::testing::TestWithParam < Case > {
protected:
	void TearDown () override {
		ZLAllocationFailure::Disarm ();
	}
};

TEST_P ( ZLAllocationFailureTest, TheNthAllocationOfAnyFunctionFailsAloneOrOnward ) {

	const Case& c = GetParam ();
	// Each function comes twice, so the first and third refusals hit different functions.
	const Call calls [] = { MALLOC, CALLOC, REALLOC_NULL, MALLOC, CALLOC, REALLOC_NULL };

	ZLAllocationFailure::Arm ( c.mNth, c.mOnward );
	// operator new is counted too, so the six letters have to fit the string's inner buffer or the
	// count would pass 6.
	std::string outcomes;
	for ( Call call : calls ) {
		outcomes += Allocates ( call ) ? 'y' : 'n';
	}
	EXPECT_EQ ( outcomes, c.mOutcomes );
	// Refused calls count as well, so the total is 6 in every case.
	EXPECT_EQ ( ZLAllocationFailure::Counted (), 6u );
}

INSTANTIATE_TEST_SUITE_P ( Cases, ZLAllocationFailureTest, ::testing::ValuesIn ( CASES ),
	[]( const ::testing::TestParamInfo < Case >& test ) { return std::string ( test.param.mName ); });

TEST ( ZLAllocationFailure, AGrowingReallocFailsKeepingItsBlock ) {
	char* block = static_cast < char* >( zl_malloc ( 8 ));
	ASSERT_NE ( block, nullptr );
	block [ 0 ] = 'k';
	ZLAllocationFailure::Arm ( 1, false );
	// The result isn't stored in block: after a refusal the old block still belongs to the caller,
	// who must free it.
	EXPECT_EQ ( zl_realloc ( block, 4096 ), nullptr );
	ZLAllocationFailure::Disarm ();
	EXPECT_EQ ( block [ 0 ], 'k' );
	zl_free ( block );
}

TEST ( ZLAllocationFailure, OperatorNewThrowsWhereItsAllocationFails ) {
	ZLAllocationFailure::Arm ( 2, false );
	// An empty vector takes no storage of its own, so each new is one allocation and the second
	// one is refused.
	std::vector < int >* first = new std::vector < int >();
	EXPECT_THROW ( new std::vector < int >(), std::bad_alloc );
	std::vector < int >* third = new std::vector < int >();
	ZLAllocationFailure::Disarm ();
	delete first;
	delete third;
}

// Failing every allocation from some point on, the reserve cannot be
// taken back, as when memory is out for good: the end is decided.
TEST ( ZLAllocationFailure, TheReserveCannotBeTakenBackWhileAllocationsFail ) {
	ASSERT_TRUE ( ZLMemoryReserve::Install ( 4096, 4096, 8192 ));
	ZLMemoryReserve::RanOut ();
	ZLAllocationFailure::Arm ( 1, true );
	EXPECT_FALSE ( ZLMemoryReserve::TakeBack ());
	ZLAllocationFailure::Disarm ();
	EXPECT_TRUE ( ZLMemoryReserve::TakeBack ());
	// Ends the reserve so that it doesn't stay installed for later tests.
	ZLMemoryReserve::Uninstall ();
}

} // namespace
