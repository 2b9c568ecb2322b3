/*
 * Runs one table of numbers through four float-to-integer conversions and compares each result
 * with its own column. Inside its range each conversion drops the fraction. Outside it they
 * differ: TruncateToS64 saturates, TruncateToS32 gives 0, ClampToU32 stops at the nearer end, and
 * TruncateToU64 wraps negatives and takes the signed limit from 2^64 up. NaN gives 0 in all four.
 */
#include "uslscore/math/USFloat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

const double kInf = std::numeric_limits < double >::infinity ();
const double kNaN = std::numeric_limits < double >::quiet_NaN ();

//----------------------------------------------------------------//
// Each number through the whole family: inside a range the value is cut
// toward zero, and every function keeps its own rule beyond it.
TEST ( USFloatTruncation, EachConversionKeepsItsOverflowRule ) {

	// The rows sit on both sides of each limit. 18446744073709549568 is 2^64 - 2048, the largest
	// double below 2^64, so it still converts exactly to u64, while 2^64 itself drops to
	// INT64_MAX. A negative in range wraps modulo 2^64: -1.9 is cut to -1 and becomes UINT64_MAX.
	const struct {
		double      mValue;
		s64         mS64;
		u64         mU64;
		s32         mS32;
		u32         mU32;
	} rows [] = {
		{ 0.0,                      0,              0,                      0,              0 },
		{ 1.9,                      1,              1,                      1,              1 },
		{ -1.9,                     -1,             UINT64_MAX,             -1,             0 },
		{ -0.5,                     0,              0,                      0,              0 },
		{ 2147483520.0,             2147483520,     2147483520,             2147483520,     2147483520u },
		{ 2147483647.0,             2147483647,     2147483647,             0,              2147483647u },    // 2^31 as a float
		{ 2147483648.0,             2147483648,     2147483648,             0,              2147483648u },
		{ -2147483648.0,            -2147483648LL,  0xFFFFFFFF80000000ull,  INT32_MIN,      0 },
		{ -2147483904.0,            -2147483904LL,  0xFFFFFFFF7FFFFF00ull,  0,              0 },
		{ 4294967294.5,             4294967294,     4294967294,             0,              4294967294u },
		{ 4294967295.0,             4294967295,     4294967295,             0,              UINT32_MAX },
		{ 1e10,                     10000000000,    10000000000,            0,              UINT32_MAX },
		{ 18446744073709549568.0,   INT64_MAX,      18446744073709549568ull, 0,             UINT32_MAX },
		{ 18446744073709551616.0,   INT64_MAX,      ( u64 )INT64_MAX,       0,              UINT32_MAX },
		{ -1e300,                   INT64_MIN,      ( u64 )INT64_MIN,       0,              0 },
		{ kInf,                     INT64_MAX,      ( u64 )INT64_MAX,       0,              UINT32_MAX },
		{ -kInf,                    INT64_MIN,      ( u64 )INT64_MIN,       0,              0 },
		{ kNaN,                     0,              0,                      0,              0 },
	};
	for ( const auto& row : rows ) {
		EXPECT_EQ ( USFloat::TruncateToS64 ( row.mValue ), row.mS64 ) << row.mValue;
		EXPECT_EQ ( USFloat::TruncateToU64 ( row.mValue ), row.mU64 ) << row.mValue;
		// This conversion takes a float, so the value is rounded before it is cut. 2147483520 is
		// the largest float below 2^31 and survives, but 2147483647 rounds up to 2^31 and gives 0.
		EXPECT_EQ ( USFloat::TruncateToS32 (( float )row.mValue ), row.mS32 ) << row.mValue;
		EXPECT_EQ ( USFloat::ClampToU32 ( row.mValue ), row.mU32 ) << row.mValue;
	}
}

} // namespace
