/*
 * Checks the text of random GUIDs in two ways. The fixture swaps in a random source that fills the
 * buffer with one repeated byte, so the exact text is known; the plain tests draw real random
 * bytes, so only shape and uniqueness can be checked. They rely on TearDown having taken the fixed
 * source out again.
 */
#include "uslscore/system/USGuid.h"
#include "uslscore/system/USSystemInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>

namespace {

bool sRandomWorks = true;
u8 sFill = 0;

bool FixedRandomBytes ( void* buffer, size_t size ) {
	// The buffer is filled even when failure is reported, so only the return value can lead to the
	// exception.
	memset ( buffer, sFill, size );
	return sRandomWorks;
}

USSystemSource MakeSource () {
	USSystemSource source = USSystemInfo::PlatformSource ();
	source.mRandomBytes = FixedRandomBytes;
	return source;
}

const USSystemSource sFixedSource = MakeSource ();

class USGuidFixedTest : public ::testing::Test {
protected:
	void SetUp () override {
		sRandomWorks = true;
		USSystemInfo::SetSource ( &sFixedSource );
	}
	void TearDown () override {
		USSystemInfo::SetSource ( nullptr );
	}
};

TEST_F ( USGuidFixedTest, VersionAndVariantBitsAreForced ) {
	sFill = 0xff;
	// Byte 6 keeps its low four bits under a 4, so 0xff gives 4f; byte 8 keeps its low six under
	// binary 10, so 0xff gives bf and 0x00 gives 80.
	EXPECT_EQ ( USGuid::GenerateRandom (), "ffffffff-ffff-4fff-bfff-ffffffffffff" );
	sFill = 0x00;
	EXPECT_EQ ( USGuid::GenerateRandom (), "00000000-0000-4000-8000-000000000000" );
}

TEST_F ( USGuidFixedTest, FailingRandomSourceThrowsTheSystemMessage ) {
	sRandomWorks = false;
	try {
		USGuid::GenerateRandom ();
		FAIL () << "no exception";
	}
	catch ( const std::runtime_error& error ) {
		EXPECT_STREQ ( error.what (), "system failed to generate random data." );
	}
}

TEST ( USGuid, RandomTextsHaveTheShapeAndDiffer ) {
	std::set < std::string > seen;
	for ( int i = 0; i < 200; ++i ) {
		std::string guid = USGuid::GenerateRandom ();
		ASSERT_EQ ( guid.size (), 36u );
		for ( size_t at : { 8, 13, 18, 23 }) {
			EXPECT_EQ ( guid [ at ], '-' ) << guid;
		}
		EXPECT_EQ ( guid [ 14 ], '4' ) << guid;
		EXPECT_NE ( std::string ( "89ab" ).find ( guid [ 19 ]), std::string::npos ) << guid;
		EXPECT_EQ ( guid.find_first_not_of ( "0123456789abcdef-" ), std::string::npos ) << guid;
		seen.insert ( guid );
	}
	EXPECT_EQ ( seen.size (), 200u );
}

TEST ( USGuid, MACAddressIsThePlaceholder ) {
	EXPECT_EQ ( USGuid::GetMACAddressStub (), "000000000000" );
}

} // namespace
