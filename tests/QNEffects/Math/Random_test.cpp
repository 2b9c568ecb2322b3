/*
 * Checks the random number generator and the two low-discrepancy point functions against known
 * values. The generator is compared with std::mt19937 loaded with the same seed words; its first
 * 624 draws are handled apart because they temper those words directly. The library's shared
 * generators are only peeked at, so their state stays as it was. The point functions are checked
 * against digit reversals written out as fractions.
 */
#include "QNEffects/Src/Math/Random.h"
#include "QNEffects/Src/Math/Vector.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// The published generator, given the same seeded state: its stream reader
// takes the 624 words and regenerates before its first draw.
std::mt19937 PublishedFromSeed ( u32 seed ) {
	std::stringstream words;
	u32 word = seed;
	// Each word is the previous one times 69069, wrapping modulo 2^32.
	for ( u32 i = 0; i < RandomNumberGenerator::kuN; ++i ) {
		words << word << ' ';
		word *= 69069u;
	}
	// Position 624 marks the block as used up, which is what forces the regeneration.
	words << RandomNumberGenerator::kuN;
	std::mt19937 published;
	words >> published;
	return published;
}

TEST ( RandomNumberGenerator, TheFirstDrawsTemperTheSeededWords ) {
	RandomNumberGenerator rng;
	// Seed 1 makes the first word 1, which the tempering steps turn into 0x81, 0x400081 and then
	// 0x400091.
	EXPECT_EQ ( rng.Peek (), 0x00400091u );
	EXPECT_EQ ( rng.Next (), 0x00400091u );
	EXPECT_EQ ( rng.Next (), 0xADC3709Cu );
	EXPECT_EQ ( rng.GetSeed (), 1u );
}

// From the 625th draw on, the sequence is the published MT19937's.
TEST ( RandomNumberGenerator, TheRegeneratedWordsFollowThePublishedGenerator ) {
	for ( u32 seed : { 1u, 4357u, 0xDEADBEEFu }) {
		RandomNumberGenerator rng;
		rng.Seed ( seed );
		for ( u32 i = 0; i < RandomNumberGenerator::kuN; ++i ) rng.Next ();

		std::mt19937 published = PublishedFromSeed ( seed );
		// 2000 draws cover three full blocks of 624 and part of a fourth, so regeneration is
		// checked repeatedly.
		for ( u32 i = 0; i < 2000; ++i ) {
			u32 expected = ( u32 )published ();
			ASSERT_EQ ( rng.Peek (), expected ) << "draw " << 625 + i << " of seed " << seed;
			ASSERT_EQ ( rng.Next (), expected );
		}
	}
}

TEST ( RandomNumberGenerator, SeedZeroIsSeedOne ) {
	RandomNumberGenerator zero;
	RandomNumberGenerator one;
	// Multiplying by 69069 would keep a zero seed at zero in every word, so zero is replaced.
	zero.Seed ( 0 );
	one.Seed ( 1 );
	EXPECT_EQ ( zero.GetSeed (), 1u );
	for ( int i = 0; i < 700; ++i ) {
		ASSERT_EQ ( zero.Next (), one.Next ());
	}
}

// Reseeding starts over: the sequence of a reseeded generator is a fresh one's.
TEST ( RandomNumberGenerator, ReseedingRestartsTheSequence ) {
	RandomNumberGenerator fresh;
	RandomNumberGenerator used;
	// 1000 draws stop inside the second block, so Seed must reset the position as well as the
	// words.
	for ( int i = 0; i < 1000; ++i ) used.Next ();
	used.Seed ( 1 );
	for ( int i = 0; i < 1000; ++i ) {
		ASSERT_EQ ( used.Next (), fresh.Next ());
	}
}

TEST ( RandomNumberGenerator, UnitFloatsStayBelowOne ) {
	EXPECT_EQ ( RandomNumberGenerator::ToUnitFloat ( 0 ), 0.0f );
	EXPECT_EQ ( RandomNumberGenerator::ToUnitFloat ( 0x80000000u ), 0.5f );
	EXPECT_LT ( RandomNumberGenerator::ToUnitFloat ( RandomNumberGenerator::kuMax ), 1.0f );
	EXPECT_GT ( RandomNumberGenerator::ToUnitFloat ( RandomNumberGenerator::kuMax ), 0.9999f );
}

// The library's generators start seeded with 1 and are drawn by nobody
// before the program runs.
TEST ( RandomNumberGenerator, TheLibrarysGeneratorsStartFresh ) {
	EXPECT_EQ ( g_rngSimulation.Peek (), 0x00400091u );
	EXPECT_EQ ( g_rngEffects.Peek (), 0x00400091u );
	EXPECT_EQ ( g_rngSpare.Peek (), 0x00400091u );
}

// Base 2 and base 3 radical inverses from the first index on.
TEST ( HaltonPoints, MirrorTheIndexDigitsInBasesTwoAndThree ) {
	Vector2D points [ 5 ];
	// A guard past the four requested points, to catch a write beyond the count.
	points [ 4 ].Set ( -1.0f, -1.0f );
	HaltonPoints ( 4, points, 1 );
	// Index 4 is 100 in base 2, giving 0.001 = 1/8, and 11 in base 3, giving 0.11 = 4/9.
	const float expected [ 4 ][ 2 ] = {{ 0.5f, 1.0f / 3.0f }, { 0.25f, 2.0f / 3.0f }, { 0.75f, 1.0f / 9.0f }, { 0.125f, 4.0f / 9.0f }};
	for ( int k = 0; k < 4; ++k ) {
		EXPECT_FLOAT_EQ ( points [ k ].x, expected [ k ][ 0 ]) << k;
		EXPECT_FLOAT_EQ ( points [ k ].y, expected [ k ][ 1 ]) << k;
	}
	EXPECT_EQ ( points [ 4 ].x, -1.0f );

	HaltonPoints ( 1, points, 0 );
	EXPECT_EQ ( points [ 0 ].x, 0.0f );
	EXPECT_EQ ( points [ 0 ].y, 0.0f );
	HaltonPoints ( 1, points, 11 );
	EXPECT_FLOAT_EQ ( points [ 0 ].x, 0.8125f );            // 1011 -> 0.1101
	EXPECT_FLOAT_EQ ( points [ 0 ].y, 2.0f / 3.0f + 0.0f / 9.0f + 1.0f / 27.0f );  // 102 -> 0.201
}

TEST ( HammersleyPoint, ReversesTheBitsAndScramblesThem ) {
	// The scramble is XORed after the reversal: 1 reverses to 0x80000000, which the same scramble
	// cancels to 0. Unscrambled, 6 is 110 and becomes 0.011 = 0.375.
	const struct { u32 i, scramble; float mPoint; } cases [] = {
		{ 0, 0, 0.0f },
		{ 1, 0, 0.5f },
		{ 3, 0, 0.75f },
		{ 6, 0, 0.375f },
		{ 1, 0x80000000u, 0.0f },
		{ 0, 0x40000000u, 0.25f },
		{ 0x80000000u, 0, 1.0f / 4294967296.0f },
	};
	for ( const auto& c : cases ) {
		EXPECT_EQ ( HammersleyPoint ( c.i, c.scramble ), c.mPoint ) << c.i << " " << c.scramble;
	}
}

} // namespace
