/*
 * Checks the environment keys that scripts read, the setting of values and listeners, and GUID
 * generation. One fixture starts up on a fake system source whose calls succeed or fail together,
 * so exact values and fallbacks can be compared. The other runs on the real machine, where formats
 * are checked and values are changed from Lua and native code to watch what the listener is told.
 */
#include "support/StartupFixture.h"

#include "kgecore/core/KGEEnvironment.h"

#include <cstring>

namespace {

//================================================================//
// machines
//================================================================//

bool sMachineWorks = true;

// The fake calls fill their output even when they report failure. A failing run that shows builder
// instead of localhost therefore means that the return value was ignored.
bool HostName ( std::string& name ) { name = "builder"; return sMachineWorks; }
bool NodeName ( std::string& name ) { name = "node-7"; return sMachineWorks; }
bool HostAddress ( const char* host, std::string& address ) { address = "10.1.2.3"; return sMachineWorks; }
bool HardwareAddress ( u8* address ) { memset ( address, 0xab, 6 ); return sMachineWorks; }
bool HomeFolder ( std::string& path ) { path = "/home/player"; return sMachineWorks; }
bool KernelRelease ( std::string& release ) { release = "6.1.0"; return sMachineWorks; }
// 3145728 kB / 1024 = 3072, the devmem value expected below.
bool MemoryInfo ( std::string& text ) { text = "MemAvailable: 3145728 kB\n"; return sMachineWorks; }
bool RandomBytes ( void* buffer, size_t size ) { memset ( buffer, 0, size ); return sMachineWorks; }

const USSystemSource sMachine = {
	HostName, NodeName, HostAddress, HardwareAddress, HomeFolder, KernelRelease, MemoryInfo, RandomBytes,
};

// The environment of a machine whose calls all answer, or all fail.
class KGEEnvironmentMachineTest : public StartupFixture, public ::testing::WithParamInterface < bool > {
protected:
	const USSystemSource* Machine () override {
		// Sets the flag before handing out the source, so that its first call already answers in
		// the chosen way.
		sMachineWorks = GetParam ();
		return &sMachine;
	}
};

TEST_P ( KGEEnvironmentMachineTest, KeysAreFilledBeforeAnyScriptRuns ) {
	struct Key {
		const char* mName;
		const char* mWorking;
		const char* mFailing;
	};
	// osBrand reads the same in both runs, as it does not depend on these calls. devmem has no
	// fallback value: when the memory call fails, the key reads as nil.
	const Key keys [] = {
		{ "hostName", "builder", "localhost" },
		{ "hostIP", "10.1.2.3", "127.0.0.1" },
		{ "osBrand", "Linux", "Linux" },
		{ "udid", "ABABABABABAB", "000000000000" },
		{ "documentDirectory", "/home/player/Documents", "" },
		{ "osVersion", "Linux 6.1.0", "LinuxUnknown" },
		{ "devmem", "3072", "nil" },
	};
	for ( const Key& key : keys ) {
		EXPECT_EQ ( Text ( std::string ( "KGEEnvironment." ) + key.mName ), GetParam () ? key.mWorking : key.mFailing ) << key.mName;
	}
}

TEST_P ( KGEEnvironmentMachineTest, GUIDFromTheRandomSource ) {
	if ( GetParam ()) {
		// The random bytes are all zero, so the digits left standing are the fixed ones. The 4 is
		// the version; the 8 is the variant bits 10 on top of two zero bits, binary 1000.
		EXPECT_EQ ( Text ( "KGEEnvironment.generateGUID ()" ), "00000000-0000-4000-8000-000000000000" );
		return;
	}
	Script (
		"local ok, message = pcall ( KGEEnvironment.generateGUID )\n"
		"assert ( not ok )\n"
		"assert ( message == 'system failed to generate random data.', message )\n"
	);
}

INSTANTIATE_TEST_SUITE_P ( Machines, KGEEnvironmentMachineTest, ::testing::Bool ());

//================================================================//
// this machine
//================================================================//

class KGEEnvironmentTest : public StartupFixture {};

TEST_F ( KGEEnvironmentTest, KeysOfThisMachine ) {
	// Real values differ between machines, so their form is checked: the udid is six bytes as
	// twelve upper-case hex digits, and the space in '^Linux ' rejects the LinuxUnknown fallback.
	Script (
		"for _, key in ipairs { 'hostName', 'hostIP', 'osBrand', 'udid', 'documentDirectory', 'osVersion' } do\n"
		"	assert ( type ( KGEEnvironment [ key ]) == 'string', key )\n"
		"end\n"
		"assert ( KGEEnvironment.osBrand == 'Linux' )\n"
		"assert ( KGEEnvironment.osVersion:find ( '^Linux ' ))\n"
		"assert ( #KGEEnvironment.udid == 12 and not KGEEnvironment.udid:find ( '[^0-9A-F]' ))\n"
		"assert ( type ( KGEEnvironment.devmem ) == 'number' and KGEEnvironment.devmem % 1 == 0 )\n"
		"assert ( KGEEnvironment.OS_BRAND_LINUX == 3 and KGEEnvironment.OS_BRAND_UNAVAILABLE == 5 )\n"
		"assert ( KGEEnvironment.CONNECTION_TYPE_WWAN == 2 and KGEEnvironment.EVENT_VALUE_CHANGED == 0 )\n"
	);
	EXPECT_EQ ( KGEEnvironment::GetHostName (), Text ( "KGEEnvironment.hostName" ));
}

TEST_F ( KGEEnvironmentTest, SetValueStoresAndTellsTheListener ) {
	// The call count shows what was told: 1 after the first store, still 1 after the two refused
	// calls, and 2 after the clearing, which arrives with a nil value. rawget looks into the
	// metatable directly, so no __index can supply an entry.
	Script (
		"calls = {}\n"
		"KGEEnvironment.setListener ( KGEEnvironment.EVENT_VALUE_CHANGED, function ( key, value )\n"
		"	calls [ #calls + 1 ] = { key = key, value = value }\n"
		"end )\n"
		"KGEEnvironment.setValue ( 'level', 7 )\n"
		"assert ( KGEEnvironment.level == 7 )\n"
		"assert ( #calls == 1 and calls [ 1 ].key == 'level' and calls [ 1 ].value == 7 )\n"
		// a key that is not a string: nothing stored, nobody told
		"KGEEnvironment.setValue ( 5, 'x' )\n"
		"KGEEnvironment.setValue ()\n"
		"assert ( rawget ( getmetatable ( KGEEnvironment ), 5 ) == nil and #calls == 1 )\n"
		// a missing value clears the key
		"KGEEnvironment.setValue ( 'level' )\n"
		"assert ( KGEEnvironment.level == nil )\n"
		"assert ( #calls == 2 and calls [ 2 ].key == 'level' and calls [ 2 ].value == nil )\n"
	);
}

TEST_F ( KGEEnvironmentTest, NativeValuesReachTheListener ) {
	Script (
		"seen = {}\n"
		"KGEEnvironment:setListener ( KGEEnvironment.EVENT_VALUE_CHANGED, function ( key, value )\n"
		"	seen [ #seen + 1 ] = key .. '=' .. tostring ( value )\n"
		"end )\n"
	);
	KGEEnvironment* environment = KGEGlobals::Get < KGEEnvironment >();
	environment->SetValue ( "horizontalResolution", 640u );
	environment->SetValue ( "verticalResolution", 480u );
	// Values set from native code reach the listener in call order and can be read as keys
	// afterwards.
	EXPECT_EQ ( Text ( "table.concat ( seen, ' ' )" ), "horizontalResolution=640 verticalResolution=480" );
	EXPECT_EQ ( Text ( "KGEEnvironment.verticalResolution" ), "480" );
}

TEST_F ( KGEEnvironmentTest, ListenerErrorIsReportedAndTheValueKept ) {
	// Three values are set but one error may be reported, that of the first listener. The second
	// call runs with the listener cleared, and the third looks for a stray 'never' from the
	// function offered under 'x'.
	Script (
		"KGEEnvironment.setListener ( KGEEnvironment.EVENT_VALUE_CHANGED, function () error ( 'listener broke' ) end )\n"
		"KGEEnvironment.setValue ( 'mode', 'fast' )\n"
		"assert ( KGEEnvironment.mode == 'fast' )\n"
		// clearing the listener, in the form with the class first
		"KGEEnvironment:setListener ( KGEEnvironment.EVENT_VALUE_CHANGED, nil )\n"
		"KGEEnvironment.setValue ( 'mode', 'slow' )\n"
		// a non-number event id sets nothing
		"KGEEnvironment.setListener ( 'x', function () error ( 'never' ) end )\n"
		"KGEEnvironment.setValue ( 'mode', 'slower' )\n"
	);
	ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
	EXPECT_NE ( LuaReports::Errors ()[ 0 ].mMessage.find ( "listener broke" ), std::string::npos );
}

TEST_F ( KGEEnvironmentTest, GUIDsAndTheMACPlaceholder ) {
	// The groups before the third take 8 + 1 + 4 + 1 = 14 characters, so the version digit is at
	// 15 and the variant digit, one group and a dash later, at 20. The final true makes find
	// search for plain text, not a pattern.
	Script (
		"local a, b = KGEEnvironment.generateGUID (), KGEEnvironment.generateGUID ()\n"
		"assert ( a ~= b )\n"
		"for _, guid in ipairs { a, b } do\n"
		"	assert ( #guid == 36 and guid:find ( '^%x+%-%x+%-%x+%-%x+%-%x+$' ), guid )\n"
		"	assert ( guid:sub ( 15, 15 ) == '4', guid )\n"
		"	assert (( '89ab' ):find ( guid:sub ( 20, 20 ), 1, true ), guid )\n"
		"end\n"
		"assert ( KGEEnvironment.getMACAddress () == '000000000000' )\n"
	);
}

} // namespace
