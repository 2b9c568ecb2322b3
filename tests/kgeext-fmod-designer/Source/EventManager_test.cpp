/*
 * Checks how the manager starts and stops the kit, loads projects and counts sound groups. Results
 * are read back from the kit as well as from the manager, so a setting that is stored but not
 * passed on would show. A start has to succeed as a whole or leave nothing: no event system and no
 * memory in use. Groups are freed by count and then by time, through a list of pending unloads
 * that Update works off. Faults are injected by the name of a kit call and hit the next calls of
 * that name.
 */
#include "support/AudioManagerFixture.h"

#include <climits>

using namespace audiokit;

namespace {

// Leaves the manager stopped, unlike the playback fixture, because many tests are about the start
// itself or about calls made before it.
class EventManagerTest : public AudioManagerFixture {
protected:

	// Null while the manager is stopped, so check it before use where a start may have failed.
	System* LowLevel () {
		System* system = nullptr;
		if ( mManager.GetEventSystem ()) mManager.GetEventSystem ()->getSystemObject ( &system );
		return system;
	}

	// Asks the kit and not the manager's count, since a group whose count is 0 stays loaded while
	// its unload is pending. The lookup itself doesn't load the group. The manager must be
	// running.
	bool KitGroupLoaded ( const char* path ) {
		EventGroup* group = nullptr;
		return ( mManager.GetEventSystem ()->getGroup ( path, false, &group ) == RESULT_OK ) && group->IsLoaded ();
	}

	// Stopped, with the kit's pool let go and free for another start.
	void ExpectStopped () {
		EXPECT_FALSE ( mManager.IsInitialized ());
		EXPECT_EQ ( mManager.GetEventSystem (), nullptr );
		// Starts at -1, so the 0 below must have been written by the kit.
		int current = -1;
		MemoryGetStats ( &current, nullptr );
		EXPECT_EQ ( current, 0 );
	}
};

} // namespace

//----------------------------------------------------------------//
TEST_F ( EventManagerTest, DefaultsStartTheKitAndASecondInitIsRefused ) {
	ASSERT_TRUE ( mManager.Init ( EventManagerInitParams ()));
	System* system = LowLevel ();
	ASSERT_NE ( system, nullptr );

	Channel* channel = nullptr;
	// With 256 virtual channels the valid indices run from 0 to 255, so this pair of calls pins
	// the exact number.
	EXPECT_EQ ( system->getChannel ( 255, &channel ), RESULT_OK );
	EXPECT_EQ ( system->getChannel ( 256, &channel ), RESULT_INVALID_PARAM );
	u32 size = 0, unit = 0;
	system->getStreamBufferSize ( &size, &unit );
	EXPECT_EQ ( size, 16384u );
	EXPECT_EQ ( unit, ( u32 )TIMEUNIT_RAWBYTES );
	// The seeds differ from the expected values, so a call that writes nothing can't pass.
	int rate = 0, inputs = 0, outputs = -1;
	system->getSoftwareFormat ( &rate, nullptr, &outputs, &inputs, nullptr );
	EXPECT_EQ ( rate, 48000 );
	EXPECT_EQ ( outputs, 0 );
	EXPECT_EQ ( inputs, 6 );
	float doppler = -1.0f;
	system->get3DSettings ( &doppler, nullptr, nullptr );
	EXPECT_EQ ( doppler, 0.0f );
	AdvancedSettings advanced;
	system->getAdvancedSettings ( &advanced );
	EXPECT_EQ ( advanced.mMaxCompressedCodecs, 32 );
	EXPECT_EQ ( advanced.mMaxADPCMCodecs, 32 );
	EXPECT_EQ ( system->InitFlags (), 0u );

	EventManagerInitParams other;
	// Different from the default of 256, to show that the refused start doesn't overwrite the
	// parameters of the running one.
	other.m_iNumVirtualChannels = 8;
	EXPECT_FALSE ( mManager.Init ( other ));
	EXPECT_TRUE ( mManager.IsInitialized ());
	EXPECT_EQ ( mManager.GetInitParams ().m_iNumVirtualChannels, 256 );
}

//----------------------------------------------------------------//
TEST_F ( EventManagerTest, SettingsReachTheKit ) {
	// The values differ from the defaults checked above, so a setting that got lost on the way
	// would show as its default.
	EventManagerInitParams params;
	params.m_bEnableRightHandedCoordinates = true;
	params.m_bEnableDistantLowpass = true;
	params.m_bDisableSound = true;
	params.m_iNumCompressedCodecs = 4;
	params.m_iNumADPCMCodecs = 5;
	params.m_iMaxInputChannels = 2;
	params.m_fDopplerScale = 0.5f;
	params.m_iNumVirtualChannels = 12;
	ASSERT_TRUE ( mManager.Init ( params ));
	System* system = LowLevel ();

	int output = -1, inputs = 0;
	float doppler = 0.0f;
	AdvancedSettings advanced;
	Channel* channel = nullptr;
	system->getOutput ( &output );
	system->getSoftwareFormat ( nullptr, nullptr, nullptr, &inputs, nullptr );
	system->get3DSettings ( &doppler, nullptr, nullptr );
	system->getAdvancedSettings ( &advanced );
	EXPECT_EQ ( output, OUTPUT_NOSOUND );
	EXPECT_EQ ( system->InitFlags (), ( u32 )( INIT_RIGHTHANDED_3D | INIT_DISTANT_LOWPASS ));
	EXPECT_EQ ( inputs, 2 );
	EXPECT_EQ ( doppler, 0.5f );
	EXPECT_EQ ( advanced.mMaxCompressedCodecs, 4 );
	EXPECT_EQ ( advanced.mMaxADPCMCodecs, 5 );
	// Index 12 is the first one past the 12 channels asked for.
	EXPECT_EQ ( system->getChannel ( 12, &channel ), RESULT_INVALID_PARAM );
}

//----------------------------------------------------------------//
TEST_F ( EventManagerTest, DisabledOrOutOfRangeSettingsLeaveItStopped ) {
	EventManagerInitParams disabled;
	disabled.m_bEnableSoundSystem = false;
	EXPECT_FALSE ( mManager.Init ( disabled ));
	ExpectStopped ();
	// Turning sound off is a choice and not an error, so nothing is reported, in contrast to the
	// cases below.
	EXPECT_TRUE ( LuaReports::Lines ().empty ());

	struct Case { s32 mMemoryMB; s32 mChannels; const char* mMessage; };
	// Both sides of the memory range and of the channel minimum are tried. INT_MAX is there
	// because that many MiB, counted in bytes, doesn't fit in 32 bits: the range has to be checked
	// before any such multiplication.
	const Case cases [] = {
		{ 0, 256, "Sound memory of 0 MiB is outside 1 to 1024 MiB" },
		{ -32, 256, "Sound memory of -32 MiB is outside" },
		{ 1025, 256, "Sound memory of 1025 MiB is outside" },
		{ INT_MAX, 256, "Sound memory of 2147483647 MiB is outside" },
		{ 32, 0, "needs at least one virtual channel, not 0" },
		{ 32, -4, "needs at least one virtual channel, not -4" },
	};
	for ( const Case& test : cases ) {
		EventManagerInitParams params;
		params.m_iSoundMemoryMB = test.mMemoryMB;
		params.m_iNumVirtualChannels = test.mChannels;
		EXPECT_FALSE ( mManager.Init ( params )) << test.mMessage;
		EXPECT_TRUE ( Logged ( test.mMessage )) << test.mMessage;
		// Each refused start is followed by another on the same manager, so whatever one left
		// behind would disturb the next.
		ExpectStopped ();
	}
	// 1 MiB is the lower bound itself and still starts.
	EventManagerInitParams smallest;
	smallest.m_iSoundMemoryMB = 1;
	EXPECT_TRUE ( mManager.Init ( smallest ));
}

//----------------------------------------------------------------//
TEST_F ( EventManagerTest, AnyFailingStartUpStepLeavesItStoppedWithThePoolFreed ) {
	// Kit calls made during a start, each of which must succeed. A new call whose failure should
	// stop the start belongs in this list.
	const char* steps [] = {
		"Memory::initialize", "EventSystem::create", "EventSystem::getSystemObject", "System::setAdvancedSettings",
		"System::getNumDrivers", "System::getDriverCaps", "System::setSpeakerMode", "System::getDriverInfo",
		"System::getSoftwareFormat", "System::setSoftwareFormat", "System::init", "EventSystem::setMediaPath",
		"System::set3DSettings", "System::getSpeakerMode", "System::setFileSystem",
	};
	for ( const char* step : steps ) {
		FailNext ( step, RESULT_INVALID_PARAM );
		EXPECT_FALSE ( mManager.Init ( EventManagerInitParams ())) << step;
		// A later step fails with more already set up, so this checks the way back from each
		// depth, down to the pool's memory.
		ExpectStopped ();
		// A fault that wasn't used up would otherwise hit the next round and make the wrong step
		// fail.
		ClearFaults ();
	}
	// Steps whose results don't matter.
	FailNext ( "System::setOutput", RESULT_INVALID_PARAM );
	EventManagerInitParams quiet;
	// Asks for the output without sound, so that setOutput is called and meets the fault. The
	// start goes on regardless.
	quiet.m_bDisableSound = true;
	EXPECT_TRUE ( mManager.Init ( quiet ));
}

//----------------------------------------------------------------//
TEST_F ( EventManagerTest, TheDriverDecidesOutputRateBuffersAndSpeakers ) {
	struct Case {
		DriverDesc  mDriver;
		int         mRate;
		int         mSpeakerMode;
		u32         mDSPBuffers;
		bool        mCentreActive;
	};
	// The rate follows the driver, 44100 or 22050, except for the "SigmaTel HD" one, which reports
	// 44100 and gets 48000. An emulated driver gets 10 buffers in place of 4, which gives the
	// mixer more time.
	const Case cases [] = {
		{ { "Plain", 44100, 0, SPEAKERMODE_STEREO, true }, 44100, SPEAKERMODE_STEREO, 4, true },
		{ { "SigmaTel HD", 44100, 0, SPEAKERMODE_STEREO, true }, 48000, SPEAKERMODE_STEREO, 4, true },
		{ { "Emulated", 22050, CAPS_HARDWARE_EMULATED, SPEAKERMODE_STEREO, true }, 22050, SPEAKERMODE_STEREO, 10, true },
		// A surround driver keeps its layout without the centre speaker ...
		{ { "Surround", 48000, 0, SPEAKERMODE_5POINT1, true }, 48000, SPEAKERMODE_5POINT1, 4, false },
		// ... unless it refuses it: then stereo, on the second try.
		{ { "Refusing", 48000, 0, SPEAKERMODE_5POINT1, false }, 48000, SPEAKERMODE_STEREO, 4, true },
	};
	for ( const Case& test : cases ) {
		// Has to come before Init, which asks for the drivers while it starts.
		SetOutputDrivers ( &test.mDriver, 1 );
		ASSERT_TRUE ( mManager.Init ( EventManagerInitParams ())) << test.mDriver.mName;
		int rate = 0, format = 0, mode = -1, buffers = 0;
		bool active = false;
		LowLevel ()->getSoftwareFormat ( &rate, &format, nullptr, nullptr, nullptr );
		LowLevel ()->getSpeakerMode ( &mode );
		LowLevel ()->getDSPBufferSize ( nullptr, &buffers );
		// Speaker 2 is the front centre one.
		LowLevel ()->getSpeakerPosition ( 2, nullptr, nullptr, &active );
		EXPECT_EQ ( rate, test.mRate ) << test.mDriver.mName;
		EXPECT_EQ ( mode, test.mSpeakerMode ) << test.mDriver.mName;
		EXPECT_EQ ( buffers, ( int )test.mDSPBuffers ) << test.mDriver.mName;
		EXPECT_EQ ( active, test.mCentreActive ) << test.mDriver.mName;
		// Without this the next round's Init would be refused, as the manager would still be
		// running.
		mManager.Finalize ();
	}

	// The stereo retry can fail too.
	SetOutputDrivers ( &cases [ 4 ].mDriver, 1 );
	FailNext ( "System::init", RESULT_OUTPUT_FORMAT, 2 );
	EXPECT_FALSE ( mManager.Init ( EventManagerInitParams ()));
	ExpectStopped ();

	// Without drivers there is no sound device at all.
	SetOutputDrivers ( nullptr, 0 );
	// Having no driver isn't a failure: the start succeeds and the rest of the game can use the
	// manager as usual.
	ASSERT_TRUE ( mManager.Init ( EventManagerInitParams ()));
	int output = -1;
	LowLevel ()->getOutput ( &output );
	EXPECT_EQ ( output, OUTPUT_NOSOUND );
}

//----------------------------------------------------------------//
TEST_F ( EventManagerTest, ProjectLoadsAnswerAndLogTheKitsResults ) {
	// While stopped, loading fails but unloading answers true, as there is nothing left to unload.
	EXPECT_FALSE ( mManager.LoadProject ( mFolder.Path ( "kgetest.json" ).c_str ()));
	EXPECT_TRUE ( mManager.UnloadProject ( "kgetest" ));
	ASSERT_TRUE ( mManager.Init ( EventManagerInitParams ()));

	// Text that is no JSON is named with the place of its first fault; a
	// JSON file that is no project is garbage.
	mFolder.Write ( "broken.json", "{ \"name\": \"broken\",\n  \"groups\": [ { \"name\": \"g\" } ]\n  \"categories\": [] }\n" );
	std::string broken = mFolder.Path ( "broken.json" );
	EXPECT_FALSE ( mManager.LoadProject ( broken.c_str ()));
	EXPECT_TRUE ( Logged ( "Sound project " + broken + " failed to load, 'The file is not well-formed JSON: line 3, column 14: '}' expected near '\"categories\"'.'" ));
	// Must stay ahead of the next case, whose file name contains the word and would put it in the
	// log.
	EXPECT_FALSE ( Logged ( "garbage" ));

	// Well-formed, but not a project the kit accepts, so it takes the other message.
	mFolder.Write ( "garbage.json", "{ \"name\": \"a/b\" }" );
	std::string garbage = mFolder.Path ( "garbage.json" );
	EXPECT_FALSE ( mManager.LoadProject ( garbage.c_str ()));
	EXPECT_TRUE ( Logged ( garbage + " is garbage and will crash the game. Someone probably forgot to check in a wav file." ));

	std::string missing = mFolder.Path ( "missing.json" );
	EXPECT_FALSE ( mManager.LoadProject ( missing.c_str ()));
	EXPECT_TRUE ( Logged ( "Sound project " + missing + " failed to load, 'File not found.'" ));

	EXPECT_TRUE ( mManager.LoadProject ( mFolder.Path ( "kgetest.json" ).c_str ()));
	EXPECT_FALSE ( mManager.UnloadProject ( "other" ));
	EXPECT_TRUE ( mManager.UnloadProject ( "kgetest" ));
	// Unloading the project also drops what was known about its events.
	EXPECT_EQ ( mManager.GetEventProperties ( Event ( "kgetest/main/plain" )), nullptr );
}

//----------------------------------------------------------------//
TEST_F ( EventManagerTest, GroupsAreCountedAndUnloadFiveSecondsAfterTheirLastUse ) {
	Start ();
	const char* group = "kgetest/extra";
	EXPECT_FALSE ( KitGroupLoaded ( group ));
	EXPECT_TRUE ( mManager.LoadGroup ( group ));
	EXPECT_TRUE ( Logged ( "Attempting to load group kgetest/extra" ));
	EXPECT_TRUE ( KitGroupLoaded ( group ));
	// The second load just raises the count to 2.
	EXPECT_TRUE ( mManager.LoadGroup ( group ));
	EXPECT_EQ ( mManager.GetGroupData ( group )->m_iRefCount, 2 );

	// False means that the group isn't freed yet. The first call lowers the count from 2 to 1 and
	// schedules nothing; the second brings it to 0 and starts the five seconds.
	EXPECT_FALSE ( mManager.UnloadGroup ( group, false ));
	EXPECT_TRUE ( mManager.GetPendingUnloads ().empty ());
	EXPECT_FALSE ( mManager.UnloadGroup ( group, false ));
	ASSERT_EQ ( mManager.GetPendingUnloads ().size (), 1u );
	EXPECT_EQ ( mManager.GetPendingUnloads ()[ 0 ].m_fPendingUnloadTime, 5.0f );
	EXPECT_TRUE ( Logged ( "Adding kgetest/extra to PendingUnloads list" ));

	// Loaded again within the five seconds: off the list, without asking the kit.
	mManager.Update ( 4.0f );
	// The first load logged the same "Attempting to load group" line, so the log is emptied before
	// checking that it doesn't come again.
	LuaReports::Lines ().clear ();
	EXPECT_TRUE ( mManager.LoadGroup ( group ));
	EXPECT_TRUE ( Logged ( "Load soundgroup kgetest/extra while it was pending unload" ));
	EXPECT_FALSE ( Logged ( "Attempting to load group" ));
	EXPECT_TRUE ( mManager.GetPendingUnloads ().empty ());

	// The wait starts over at 5 s; the 4 s spent earlier don't count. After 4.9 s the group is
	// still loaded, and 0.2 s more make 5.1.
	EXPECT_FALSE ( mManager.UnloadGroup ( group, false ));
	mManager.Update ( 4.9f );
	EXPECT_TRUE ( KitGroupLoaded ( group ));
	mManager.Update ( 0.2f );
	EXPECT_FALSE ( KitGroupLoaded ( group ));
	EXPECT_TRUE ( mManager.GetPendingUnloads ().empty ());
	EXPECT_TRUE ( Logged ( "Removing kgetest/extra from PendingUnloads list" ));

	// The count is already 0, so this call has no load to match. It answers true, as nothing is
	// loaded, and warns.
	EXPECT_TRUE ( mManager.UnloadGroup ( group, false ));
	EXPECT_TRUE ( Logged ( "Called UnloadGroup on kgetest/extra without matching LoadGroup. This is very likely an audio memory leak." ));
}

//----------------------------------------------------------------//
TEST_F ( EventManagerTest, ImmediateUnloadsFreeAtOnceOrRetryNextFrame ) {
	Start ();
	const char* group = "kgetest/extra";
	mManager.LoadGroup ( group );
	// With immediate set the answer is true, because the group is freed within the call.
	EXPECT_TRUE ( mManager.UnloadGroup ( group, true ));
	EXPECT_FALSE ( KitGroupLoaded ( group ));

	mManager.LoadGroup ( group );
	// The kit refuses to free the data once. The group then goes on the list with no time left, so
	// the very next update tries again, however short it is.
	FailNext ( "EventGroup::freeEventData", RESULT_EVENT_FAILED );
	EXPECT_FALSE ( mManager.UnloadGroup ( group, true ));
	ASSERT_EQ ( mManager.GetPendingUnloads ().size (), 1u );
	EXPECT_EQ ( mManager.GetPendingUnloads ()[ 0 ].m_fPendingUnloadTime, 0.0f );
	mManager.Update ( 0.01f );
	EXPECT_TRUE ( mManager.GetPendingUnloads ().empty ());
	EXPECT_FALSE ( KitGroupLoaded ( group ));

	mManager.LoadGroup ( group );
	mManager.UnloadGroup ( group, false );
	// Passing true doesn't wait for the five seconds the group still has.
	mManager.UnloadPendingUnloads ( true );
	EXPECT_TRUE ( mManager.GetPendingUnloads ().empty ());
	EXPECT_FALSE ( KitGroupLoaded ( group ));
}

//----------------------------------------------------------------//
TEST_F ( EventManagerTest, UnknownGroupsAreWarnedAboutOnlyWhileRunning ) {
	// Even a group that exists in the project counts as unknown before the start. No warning is
	// logged, so code that runs without sound stays quiet.
	EXPECT_FALSE ( mManager.LoadGroup ( "kgetest/main" ));
	EXPECT_TRUE ( mManager.UnloadGroup ( "kgetest/main", false ));
	EXPECT_TRUE ( LuaReports::Lines ().empty ());

	Start ();
	EXPECT_FALSE ( mManager.LoadGroup ( "kgetest/none" ));
	EXPECT_TRUE ( Logged ( "Tried to load non-extant sound group kgetest/none" ));
	// True although the group doesn't exist: the answer tells that nothing is left loaded, not
	// that something was freed.
	EXPECT_TRUE ( mManager.UnloadGroup ( "kgetest/none", false ));
	EXPECT_TRUE ( Logged ( "Tried to unload non-extant sound group kgetest/none" ));
	EXPECT_TRUE ( mManager.UnloadGroup ( "", false ));
}
