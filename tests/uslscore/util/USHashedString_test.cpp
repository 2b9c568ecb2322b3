/*
 * Pins the hash to fixed values and checks that equal text is interned as one record. The
 * parameterized cases compare against worked constants, and a second hash written here isolates
 * the handling of high bytes. The other tests compare record pointers, on one thread and then
 * across eight.
 */
#include "uslscore/util/USHashedString.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct HashCase {
	const char*     mBytes;
	size_t          mLength;
	u32             mHash;
};

// One case has null bytes, and streaming a null char pointer is undefined, hence the substitute
// text.
void PrintTo ( const HashCase& c, std::ostream* out ) {
	*out << ( c.mBytes ? c.mBytes : "(null)" ) << "/" << c.mLength;
}

class USHashedStringHash : public ::testing::TestWithParam < HashCase > {};

TEST_P ( USHashedStringHash, MatchesWorkedValues ) {
	const HashCase& c = GetParam ();
	EXPECT_EQ ( USHashedString::Hash ( c.mBytes, c.mLength ), c.mHash );
}

INSTANTIATE_TEST_SUITE_P ( Table, USHashedStringHash, ::testing::Values (
	HashCase { "abc", 3, 0x02062503u },
	HashCase { "\xE9", 1, 0xF0A9D8ECu },        // sign-extended before the XOR
	HashCase { "abc", 0, 0u },                  // no bytes, no final mix
	HashCase { nullptr, 5, 0u }
));

// Unsigned-byte FNV-1a with the same final mix: what the hash must not be.
u32 UnsignedByteHash ( unsigned char byte ) {
	u32 x = ( 2166136261u ^ byte ) * 16777619u;
	x *= 8193u; x ^= x >> 7; x *= 9u; x ^= x >> 17; x *= 33u;
	return x;
}

TEST ( USHashedString, HighBytesAreSignExtended ) {
	// As a signed byte 0xE9 widens to 0xFFFFFFE9, so the upper 24 bits change the XOR too; 'a' is
	// 0x61, below 0x80, where both ways agree.
	EXPECT_NE ( USHashedString::Hash ( "\xE9", 1 ), UnsignedByteHash ( 0xE9 ));
	EXPECT_EQ ( USHashedString::Hash ( "a", 1 ), UnsignedByteHash ( 'a' ));
}

TEST ( USHashedString, EmptyAndNullTextShareTheEmptyName ) {
	USHashedString empty ( "" );
	USHashedString null ( nullptr );
	USHashedString byDefault;
	EXPECT_EQ ( empty.GetRecord (), null.GetRecord ());
	EXPECT_EQ ( empty.GetRecord (), byDefault.GetRecord ());
	EXPECT_EQ ( empty.GetRecord (), g_emptyHashedString.GetRecord ());
	EXPECT_EQ ( empty.GetHash (), 0u );
	EXPECT_STREQ ( empty.GetText (), "" );
}

TEST ( USHashedString, InterningTwiceAnswersOneRecord ) {
	USHashedString first ( "abc" );
	// The copy has its own address, so a shared record must come from matching contents.
	std::string copy = "abc";
	USHashedString second ( copy.c_str ());
	EXPECT_EQ ( first.GetRecord (), second.GetRecord ());
	EXPECT_EQ ( first.GetHash (), 0x02062503u );
	EXPECT_TRUE ( first == second );
	EXPECT_TRUE ( first != USHashedString ( "abd" ));
}

TEST ( USHashedString, InterningFromManyThreadsAgreesOnRecords ) {
	const int threadCount = 8;
	// Sized before the threads start, so each writes its own element without a lock; the joins
	// order those writes before the reads.
	std::vector < const USHashedString::Record* > seen ( threadCount );
	std::vector < std::thread > threads;
	for ( int i = 0; i < threadCount; ++i ) {
		threads.emplace_back ([ &seen, i ] {
			for ( int n = 0; n < 200; ++n ) {
				std::string name = "zone" + std::to_string ( n );
				USHashedString::Intern ( name.c_str ());
			}
			seen [ i ] = USHashedString::Intern ( "zone7" );
		});
	}
	for ( std::thread& thread : threads ) thread.join ();
	for ( const USHashedString::Record* record : seen ) EXPECT_EQ ( record, seen [ 0 ]);
}

} // namespace
