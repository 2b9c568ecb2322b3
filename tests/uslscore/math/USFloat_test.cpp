/*
 * Exercises the random generator, the float helpers and the value noise through a table of named
 * checks, each run as its own parameterized test. The generator's state is shared by the whole
 * process, so a check that depends on drawn values seeds it first. A USValueNoise object takes its
 * table from that generator when it is built, which is why seeding comes before construction.
 */
#include "EdgeCaseTable.h"

#include "uslscore/math/USFloat.h"
#include "uslscore/math/USRand.h"
#include "uslscore/math/USValueNoise.h"

#include <algorithm>
#include <cfloat>
#include <thread>
#include <vector>

namespace {

// A seed whose next draw is the generator's maximum: the state after the step
// must carry 0x7fff in bits 16-30.
u32 SeedBeforeMaximum () {
	// The generator steps with state = state * a + 2531011, so the wanted seed is ( target -
	// 2531011 ) times the inverse of a. An odd number times itself is 1 modulo 8, so a is its own
	// inverse to 3 bits, and each round doubles the correct bits: 6, 12, 24, 48, past the 32
	// needed.
	const u32 a = 214013u;
	u32 inverse = a;                    // Newton's iteration for the inverse modulo 2^32
	for ( int i = 0; i < 5; ++i ) inverse *= 2u - ( a * inverse );
	return ( 0x7fff0000u - 2531011u ) * inverse;
}

// Restarts the shared generator and leaves it count steps further on, so a caller that wants the
// same numbers again must seed again.
std::vector < int > Draw ( u32 seed, size_t count ) {
	USRand::Seed ( seed );
	std::vector < int > values ( count );
	for ( int& v : values ) v = USRand::Next ();
	return values;
}

const EdgeCase kCases [] = {

	{ "GeneratorSequence", [] {
		// With seed 1 the first state is 214013 + 2531011 = 2745024, and its bits from 16 up give
		// 41. DEFAULT_SEED must yield this same sequence.
		const std::vector < int > expected = { 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464 };
		EXPECT_EQ ( Draw ( 1, expected.size ()), expected );
		EXPECT_EQ ( Draw ( USRand::DEFAULT_SEED, expected.size ()), expected );
		EXPECT_NE ( Draw ( 2, expected.size ()), expected );
		for ( int v : Draw ( 12345, 5000 )) {
			EXPECT_GE ( v, 0 );
			EXPECT_LE ( v, USRand::MAX );
		}
	}},

	{ "GeneratorStepsAreAtomic", [] {
		const size_t perThread = 2000;
		// Two threads together must draw exactly the values one thread draws in 4000 steps. Which
		// thread gets which value is open, so both sides are sorted before comparing; a step lost
		// to a race would show as a repeated value.
		std::vector < int > expected = Draw ( 77, 2 * perThread );
		USRand::Seed ( 77 );
		std::vector < int > a ( perThread ), b ( perThread );
		auto fill = []( std::vector < int >* out ) { for ( int& v : *out ) v = USRand::Next (); };
		std::thread first ( fill, &a );
		std::thread second ( fill, &b );
		first.join ();
		second.join ();
		a.insert ( a.end (), b.begin (), b.end ());
		std::sort ( a.begin (), a.end ());
		std::sort ( expected.begin (), expected.end ());
		EXPECT_EQ ( a, expected );
	}},

	{ "RandRanges", [] {
		USRand::Seed ( 9 );
		for ( int i = 0; i < 1000; ++i ) {
			EXPECT_EQ ( USFloat::RandInt ( 3, 3 ), 3 );
			int v = USFloat::RandInt ( -2, 5 );
			EXPECT_GE ( v, -2 );
			EXPECT_LE ( v, 5 );
			float f = USFloat::Rand01 ();
			EXPECT_GE ( f, 0.0f );
			EXPECT_LE ( f, 1.0f );
		}
		// The largest draw is the one that makes Rand01 return exactly 1, so the upper end is
		// included. It is forced here because random draws would seldom meet it.
		USRand::Seed ( SeedBeforeMaximum ());
		EXPECT_EQ ( USFloat::Rand01 (), 1.0f );
		USRand::Seed ( SeedBeforeMaximum ());
		EXPECT_EQ ( USFloat::RandInt ( 0, 9 ), 9 );     // b + 1 folds into b
		USRand::Seed ( SeedBeforeMaximum ());
		// The widest range holds 2^32 values, more than an int can count, and must still end at
		// its upper bound.
		EXPECT_EQ ( USFloat::RandInt ( -2147483647 - 1, 2147483647 ), 2147483647 );
	}},

	{ "SineWithHalfTurnReduction", [] {
		// The float nearest pi lies about 8.7e-8 above it, so a plain sine would return a tiny
		// negative number; Sin must return exactly 0.
		EXPECT_EQ ( USFloat::Sin ( 3.1415927f ), 0.0f );
		EXPECT_NEAR ( USFloat::Sin ( 4.712389f ), -1.0f, 1e-6f );
		EXPECT_EQ ( USFloat::Cos ( 0.0f ), 1.0f );
		EXPECT_NEAR ( USFloat::Cos ( USFloat::PI ), -1.0f, 1e-6f );
		EXPECT_NEAR ( USFloat::Sin ( 0.5f ), 0.47942555f, 1e-7f );
		EXPECT_TRUE ( std::isnan ( USFloat::Sin ( kNaN )));
		EXPECT_TRUE ( std::isnan ( USFloat::Cos ( kInf )));
	}},

	{ "ScalarHelpers", [] {
		EXPECT_NEAR ( USFloat::Log2 ( 8 ), 3.0f, 1e-6f );
		EXPECT_NEAR ( USFloat::Log10 ( 1000 ), 3.0f, 1e-6f );
		EXPECT_NEAR ( USFloat::Ln ( 2.7182817f ), 1.0f, 1e-6f );
		EXPECT_EQ ( USFloat::Sqrt ( 16 ), 4.0f );
		EXPECT_NEAR ( USFloat::Tan ( 0.7853982f ), 1.0f, 1e-6f );
		// 0.4636476 is the arctangent of 0.5, so its cotangent is 1 / 0.5 = 2.
		EXPECT_NEAR ( USFloat::Cot ( 0.4636476f ), 2.0f, 1e-5f );
		EXPECT_NEAR ( USFloat::Acos ( 0 ), USFloat::HALF_PI, 1e-7f );
		EXPECT_NEAR ( USFloat::Asin ( 1 ), USFloat::HALF_PI, 1e-7f );
		EXPECT_NEAR ( USFloat::Atan ( 1 ), 0.7853982f, 1e-7f );
		EXPECT_TRUE ( std::isnan ( USFloat::Acos ( 2 )));     // no clamping
	}},

	{ "GlobalNoiseIsTheDefaultSequence", [] {
		USRand::Seed ( USRand::DEFAULT_SEED );
		USValueNoise fresh;
		// The first table entry is the first draw, 41, scaled by 0.00001. The product is formed in
		// double and then narrowed, and the comparison is exact.
		EXPECT_EQ ( USValueNoise::Noise1D ( 0, 1 ), ( float )( 41 * 0.00001 ));
		for ( int n = 0; n < USValueNoise::TABLE_PERIOD; ++n ) {
			EXPECT_EQ ( USValueNoise::Noise1D (( float )n, 1 ), fresh.Sample (( float )n, 1 )) << n;
		}
		EXPECT_EQ ( USValueNoise::Noise1D ( 510.5f, 1 ), fresh.Sample ( 510.5f, 1 ));   // reaches the last entry
		EXPECT_EQ ( USValueNoise::Noise1D ( 2.5f, 4 ), fresh.Sample ( 2.5f, 4 ));
	}},

	{ "SampleIntegersHalvesAndPeriod", [] {
		USRand::Seed ( 5 );
		USValueNoise noise;
		for ( int n = 0; n < 600; ++n ) {
			float entry = noise.Sample (( float )( n % USValueNoise::TABLE_PERIOD ), 1 );
			EXPECT_EQ ( noise.Sample (( float )n, 1 ), entry ) << n;
			// Position 510 blends towards the last entry, but sampling at 511 wraps to entry 0, so
			// no whole position can read that neighbour.
			if ( n % USValueNoise::TABLE_PERIOD == USValueNoise::TABLE_PERIOD - 1 ) continue;   // its neighbour is the last entry
			float next = noise.Sample (( float )(( n % USValueNoise::TABLE_PERIOD ) + 1 ), 1 );
			// The smoothing curve gives 0.5 at 0.5, so half way between two entries is their plain
			// mean.
			EXPECT_EQ ( noise.Sample ( n + 0.5f, 1 ), ( 0.5f * entry ) + ( 0.5f * next )) << n;
		}
		EXPECT_EQ ( noise.Sample ( 511, 1 ), noise.Sample ( 0, 1 ));
		// Frequency multiplies the position before it wraps: 255.5 * 2 = 511, one full period.
		EXPECT_EQ ( noise.Sample ( 255.5f, 2 ), noise.Sample ( 0, 1 ));
		EXPECT_EQ ( USValueNoise::SmoothStep ( 0 ), 0.0f );
		EXPECT_EQ ( USValueNoise::SmoothStep ( 0.5f ), 0.5f );
		EXPECT_EQ ( USValueNoise::SmoothStep ( 1 ), 1.0f );
	}},

	{ "SampleStaysInTableForAnyInput", [] {
		USRand::Seed ( 11 );
		USValueNoise noise;
		EXPECT_EQ ( noise.Sample ( -0.25f, 1 ), noise.Sample ( 510.75f, 1 ));     // negative inputs continue the period
		EXPECT_EQ ( noise.Sample ( -511, 1 ), noise.Sample ( 0, 1 ));
		// These go past the integer ranges, and some products, such as 1e30 * 1e10, overflow to
		// infinity. Each must still give a value from 0 to 1.
		const float inputs [] = { -1e-9f, -0.5f, -511.5f, -1e6f, -3e9f, -1e30f, 3e9f, 1e30f, FLT_MAX, -FLT_MAX, kNaN, kInf, -kInf };
		for ( float x : inputs ) {
			for ( float frequency : { 1.0f, 1e10f, -3.0f }) {
				float v = noise.Sample ( x, frequency );
				EXPECT_GE ( v, 0.0f ) << x << " × " << frequency;
				EXPECT_LE ( v, 1.0f ) << x << " × " << frequency;
			}
		}
		EXPECT_EQ ( noise.Sample ( kNaN, 1 ), noise.Sample ( 0, 1 ));
	}},

	{ "TruncationTowardZeroSaturates", [] {
		struct Row { double mValue; s64 mWanted; };
		// 2^63 is the first double too large for s64 and saturates, while -2^63 is INT64_MIN
		// itself. 9.2e18 lies just inside the limit of about 9.223e18.
		const Row rows [] = {
			{ 0.0, 0 }, { -0.0, 0 }, { 1.9, 1 }, { -1.9, -1 }, { 0.49, 0 }, { -0.99, 0 },
			{ 9.2e18, 9200000000000000000 }, { -9.2e18, -9200000000000000000 },
			{ 9223372036854775808.0, INT64_MAX }, { 1e300, INT64_MAX }, { ( double )kInf, INT64_MAX },
			{ -9223372036854775808.0, INT64_MIN }, { -1e300, INT64_MIN }, { -( double )kInf, INT64_MIN },
			{ ( double )kNaN, 0 },
		};
		for ( const Row& row : rows ) {
			EXPECT_EQ ( USFloat::TruncateToS64 ( row.mValue ), row.mWanted ) << row.mValue;
		}
	}},
};

class USFloatEdgeCases : public ::testing::TestWithParam < EdgeCase > {};

TEST_P ( USFloatEdgeCases, Hold ) {
	GetParam ().mCheck ();
}

// Googletest requires the generated names to be unique within the suite and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P ( Table, USFloatEdgeCases, ::testing::ValuesIn ( kCases ), EdgeCaseName );

} // namespace
