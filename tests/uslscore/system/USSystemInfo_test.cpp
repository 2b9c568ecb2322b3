/*
 * Tests the machine facts that USSystemInfo reports, first over a table of fake platform calls and
 * then over the real ones. The fakes share sMachine, whose switches decide which calls fail; SetUp
 * resets it and installs the table, and a test then clears the switches it needs. The parser is
 * tested on plain text without any source. The platform test can check only the shape of the
 * answers, and it relies on TearDown having removed the fakes.
 */
#include "uslscore/system/USSystemInfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A machine whose every call can be made to fail.
struct FakeMachine {
	bool        mHostNameWorks = true;
	bool        mNodeNameWorks = true;
	bool        mAddressWorks = true;
	bool        mAdapterPresent = true;
	bool        mHomeKnown = true;
	bool        mUnameWorks = true;
	bool        mMemoryReadable = true;
	// 2097152 kB divided by 1024 is the 2048 MB expected below; the total comes first, so the
	// parser has to pass over a line with another key.
	std::string mMemoryText = "MemTotal:       16384000 kB\nMemAvailable:    2097152 kB\n";
};

FakeMachine sMachine;

// The name is written even when the call reports failure, so a caller that looked only at the text
// would take a wrong answer for a good one.
bool FakeHostName ( std::string& name ) { name = "builder"; return sMachine.mHostNameWorks; }
bool FakeNodeName ( std::string& name ) { name = "node-7"; return sMachine.mNodeNameWorks; }

bool FakeHostAddress ( const char* host, std::string& address ) {
	if ( !sMachine.mAddressWorks ) return false;
	// The address depends on the host asked for, builder ending in 5 and others in 9, so the test
	// sees that the name was passed on.
	address = std::string ( "10.0.0." ) + ( strcmp ( host, "builder" ) == 0 ? "5" : "9" );
	return true;
}

bool FakeHardwareAddress ( u8* address ) {
	static const u8 MAC [ 6 ] = { 0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xef };
	memcpy ( address, MAC, 6 );
	return sMachine.mAdapterPresent;
}

bool FakeHomeFolder ( std::string& path ) { path = "/home/player"; return sMachine.mHomeKnown; }
bool FakeKernelRelease ( std::string& release ) { release = "6.1.0-18-amd64"; return sMachine.mUnameWorks; }

bool FakeMemoryInfo ( std::string& text ) {
	text = sMachine.mMemoryText;
	return sMachine.mMemoryReadable;
}

bool FakeRandomBytes ( void* buffer, size_t size ) { return false; }

// The entries are matched by position, so their order must follow the members of USSystemSource.
const USSystemSource sFakeSource = {
	FakeHostName, FakeNodeName, FakeHostAddress, FakeHardwareAddress,
	FakeHomeFolder, FakeKernelRelease, FakeMemoryInfo, FakeRandomBytes,
};

class USSystemInfoTest : public ::testing::Test {
protected:
	void SetUp () override {
		sMachine = FakeMachine ();
		USSystemInfo::SetSource ( &sFakeSource );
	}
	void TearDown () override {
		USSystemInfo::SetSource ( nullptr );
	}
};

TEST_F ( USSystemInfoTest, FactsFromAWorkingMachine ) {
	EXPECT_EQ ( USSystemInfo::GetHostName (), "builder" );
	EXPECT_EQ ( USSystemInfo::GetHostIP ( "builder" ), "10.0.0.5" );
	// Each byte becomes two uppercase digits with its leading zero kept, so 0x00 gives 00 and the
	// text is 12 characters long.
	EXPECT_EQ ( USSystemInfo::GetUDID (), "001A2BC3D4EF" );
	EXPECT_EQ ( USSystemInfo::GetDocumentDirectory (), "/home/player/Documents" );
	EXPECT_EQ ( USSystemInfo::GetOSVersion (), "Linux 6.1.0-18-amd64" );
	u32 megabytes = 0;
	EXPECT_TRUE ( USSystemInfo::GetAvailableMemoryMB ( megabytes ));
	EXPECT_EQ ( megabytes, 2048u );
}

TEST_F ( USSystemInfoTest, HostNameFallsBackToTheNodeNameThenLocalhost ) {
	sMachine.mHostNameWorks = false;
	EXPECT_EQ ( USSystemInfo::GetHostName (), "node-7" );
	// The first switch stays off, so now both names fail and only the fixed fallback is left.
	sMachine.mNodeNameWorks = false;
	EXPECT_EQ ( USSystemInfo::GetHostName (), "localhost" );
}

TEST_F ( USSystemInfoTest, FailingLookupsFallBack ) {
	sMachine.mAddressWorks = false;
	sMachine.mAdapterPresent = false;
	sMachine.mHomeKnown = false;
	sMachine.mUnameWorks = false;
	EXPECT_EQ ( USSystemInfo::GetHostIP ( "builder" ), "127.0.0.1" );
	EXPECT_EQ ( USSystemInfo::GetUDID (), "000000000000" );   // the half-written address is not used
	// With no home folder the result is empty, not a bare "/Documents".
	EXPECT_EQ ( USSystemInfo::GetDocumentDirectory (), "" );
	EXPECT_EQ ( USSystemInfo::GetOSVersion (), "LinuxUnknown" );
}

TEST_F ( USSystemInfoTest, UnreadableMemoryStatusLeavesTheFigureUnknown ) {
	sMachine.mMemoryReadable = false;
	// The fake still supplies a good table here, so an unchanged 77 shows that the figure is not
	// written once the read has failed.
	u32 megabytes = 77;
	EXPECT_FALSE ( USSystemInfo::GetAvailableMemoryMB ( megabytes ));
	EXPECT_EQ ( megabytes, 77u );
}

TEST ( USSystemInfoParse, MemoryStatusTable ) {
	struct Case {
		const char* mText;
		bool        mKnown;
		u32         mMegabytes;
	};
	// Kilobytes are divided by 1024 and rounded down: 1049599 is one short of 1025 MB and gives
	// 1024. The 17-digit figure fits in 64 bits but its megabytes exceed a u32, so it is clamped;
	// the 24-digit one does not fit in 64 bits and counts as unknown.
	const Case cases [] = {
		{ "MemAvailable: 1048576 kB\n", true, 1024 },
		{ "MemTotal: 99 kB\nMemAvailable:\t 1049599 kB\n", true, 1024 },    // rounds down
		{ "MemAvailable: 1023 kB\n", true, 0 },
		{ "XMemAvailable: 5000 kB\nMemAvailable: 2048 kB\n", true, 2 },      // whole key only
		{ "MemAvailable: 99999999999999999 kB\n", true, 0xffffffffu },       // clamped
		{ "", false, 0 },
		{ "MemTotal: 1024 kB\n", false, 0 },
		{ "MemAvailable: lots kB\n", false, 0 },
		{ "MemAvailable: -5 kB\n", false, 0 },
		{ "MemAvailable: 2048\n", false, 0 },                                // no unit
		{ "MemAvailable: 999999999999999999999999 kB\n", false, 0 },         // out of range
	};
	for ( const Case& c : cases ) {
		u32 megabytes = 0;
		EXPECT_EQ ( USSystemInfo::ParseAvailableMemory ( c.mText, megabytes ), c.mKnown ) << c.mText;
		// The figure is compared only for known rows; the zero in the others is a filler.
		if ( c.mKnown ) {
			EXPECT_EQ ( megabytes, c.mMegabytes ) << c.mText;
		}
	}
}

// The platform's own calls on this machine.
TEST ( USSystemInfoPlatform, AnswersInTheExpectedShape ) {
	EXPECT_FALSE ( USSystemInfo::GetHostName ().empty ());
	EXPECT_FALSE ( USSystemInfo::GetHostIP ( USSystemInfo::GetHostName ()).empty ());
	std::string udid = USSystemInfo::GetUDID ();
	// The all-zero fallback has this shape too, so the check also holds on a machine without a
	// network adapter.
	EXPECT_EQ ( udid.size (), 12u );
	EXPECT_EQ ( udid.find_first_not_of ( "0123456789ABCDEF" ), std::string::npos );
	// The space matters: the fallback "LinuxUnknown" has none, so this passes only if the kernel
	// release was really read.
	EXPECT_EQ ( USSystemInfo::GetOSVersion ().rfind ( "Linux ", 0 ), 0u );
	u32 megabytes = 0;
	EXPECT_TRUE ( USSystemInfo::GetAvailableMemoryMB ( megabytes ));
	u8 bytes [ 64 ] = {};
	EXPECT_TRUE ( USSystemInfo::GetRandomBytes ( bytes, sizeof ( bytes )));
}

} // namespace
