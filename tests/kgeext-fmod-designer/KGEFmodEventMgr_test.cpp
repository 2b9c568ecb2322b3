/*
 * Drives the KGEFmodEventMgr functions from Lua scripts and compares what scripts see with the
 * native EventManager. SetUp writes the fixture project and starts the extension, but the sound
 * system waits for a script's init, which Started combines with loading the project. Scripts leave
 * objects in Lua globals so that later scripts or native code can look at them once Frame has
 * moved time on. Frame advances the clock, runs the simulation and node updates and then ticks the
 * audio, which is when moved sounds and delayed starts take effect. Because the manager is
 * process-wide, TearDown finalises the extension after each test.
 */
#include "kgeext-fmod-designer/AKU-fmod-designer.h"
#include "kgeext-fmod-designer/KGEFmodMicrophone.h"
#include "kgeext-fmod-designer/Source/DspEffect.h"
#include "kgeext-fmod-designer/Source/EventManager.h"
#include "support/AudioKitTestSupport.h"
#include "support/NodeScriptFixture.h"
#include "support/TempDir.h"
#include "support/VoiceBankWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Scripts in a context whose audio extension runs on the process-wide
// manager, the kit's manual clock and the fixture project (its path in the
// global PROJECT).
class KGEFmodEventMgrTest : public NodeScriptFixture {
protected:

	// No method uses this member by name; Frame moves the clock through the static
	// KitClock::Advance.
	KitClock    mClock;
	// Holds the project, voice bank and capture files. As a member it is destroyed after TearDown,
	// so the files outlast the extension that reads and writes them.
	TempDir     mFolder;

	// The context has to exist before the extension starts and before Script can set PROJECT. The
	// sound system is left off, because some tests check the time before init or pass their own
	// init table.
	void SetUp () override {
		NodeScriptFixture::SetUp ();
		mFolder.Write ( "kgetest.json", FixtureProjectJson ());
		AKUFmodDesignerInit ();
		Script ( "PROJECT = '" + mFolder.Path ( "kgetest.json" ) + "'" );
	}

	// The reverse of SetUp: the extension is finalised while the context it runs in still exists.
	void TearDown () override {
		AKUFmodDesignerFinalize ();
		NodeScriptFixture::TearDown ();
	}

	// One frame: the simulation step, its node updates, then the audio tick.
	static void Frame ( float seconds ) {
		// The clock counts whole milliseconds, so the step is rounded: 0.05 gives 50, and 1 / 60
		// gives 17. It moves before the audio tick, which then finds the new time.
		KitClock::Advance (( u64 )std::lround ( seconds * 1000.0f ));
		Step ( seconds );
		AKUFmodDesignerUpdate ( seconds );
	}

	// The order matters, as loadProject answers false until init has succeeded. Both calls are
	// asserted, so a failed start shows up here and not in a later check.
	void Started () {
		Script ( "assert ( KGEFmodEventMgr.init {} ) assert ( KGEFmodEventMgr.loadProject ( PROJECT ))" );
	}
};

} // namespace

//----------------------------------------------------------------//
TEST_F ( KGEFmodEventMgrTest, ScriptsStartTheSystemAndPlayEvents ) {
	// A second init while the system runs answers false. setPitch ( 2 ) reads back as 0.25, so the
	// getter does not return the number given to the setter. A missing volume is refused while
	// arguments are checked, leaving 0.5, and becomes 0 once the check is off; the check is a
	// global setting and is therefore turned on again. TONE keeps the stopped instance for the
	// script after the frame.
	Script ( R"(
		assert ( KGEFmodEventMgr.isEnabled () == false )
		assert ( KGEFmodEventMgr.init { soundMemoryMB = 8, nVirtualChannels = 64 } == true )
		assert ( KGEFmodEventMgr.isEnabled ())
		assert ( KGEFmodEventMgr.init {} == false )
		assert ( KGEFmodEventMgr.loadProject ( PROJECT ) == true )
		assert ( KGEFmodEventMgr.loadGroup ( 'kgetest/main' ) == true )
		assert ( KGEFmodEventMgr.unloadGroup ( 'kgetest/main' ) == false )

		local tone = KGEFmodEventMgr.playEvent2D ( 'kgetest/main/plain' )
		assert ( tone:getClassName () == 'KGEFmodEventInstance' )
		assert ( tone:isValid ())
		assert ( tone:getVolume () == 1 )
		assert ( tone:getPitch () == 0 )
		assert ( tone:getName () == 'kgetest/main/plain' )
		assert ( tone:getNumChannels () == 1 )
		tone:setVolume ( 0.5 )
		assert ( tone:getVolume () == 0.5 )
		tone:setPitch ( 2 )
		assert ( tone:getPitch () == 0.25 )

		-- Missing numbers fail the argument check; without it they take the defaults.
		tone:setVolume ()
		assert ( tone:getVolume () == 0.5 )
		KGELogMgr.setTypeCheckLuaParams ( false )
		tone:setVolume ()
		assert ( tone:getVolume () == 0 )
		tone:setPitch ()
		assert ( tone:getPitch () == 0 )
		KGELogMgr.setTypeCheckLuaParams ( true )
		tone:pause ()
		assert ( tone:isPaused ())
		tone:pause ( false )
		assert ( not tone:isPaused ())
		tone:stop ()
		TONE = tone
		assert ( KGEFmodEventMgr.getEventDuration ( 'kgetest/main/tone' ) == 1 )
		local current, peak = KGEFmodEventMgr.getMemoryStats ()
		assert ( current > 0 and peak >= current )
	)" );
	// A stopped instance is checked after one audio tick; from then on it is invalid and its
	// getters give nil instead of raising an error.
	Frame ( 0.05f );
	Script ( "assert ( TONE:isValid () == false ) assert ( TONE:getVolume () == nil )" );
}

//----------------------------------------------------------------//
TEST_F ( KGEFmodEventMgrTest, UnknownEventsAreWarnedAboutAndReturnNothing ) {
	Started ();
	// select ( '#', ... ) counts the returned values, so 0 means that nothing came back at all,
	// where a returned nil would count as 1. Empty names, a number and a missing argument are
	// treated like an unknown event.
	Script ( R"(
		assert ( select ( '#', KGEFmodEventMgr.playEvent2D ( 'kgetest/main/none' )) == 0 )
		assert ( select ( '#', KGEFmodEventMgr.playEvent3D ( 'kgetest/main/none', 1, 2, 3 )) == 0 )
		assert ( select ( '#', KGEFmodEventMgr.playEvent2D ( '' )) == 0 )
		assert ( select ( '#', KGEFmodEventMgr.playEvent2D ( 42 )) == 0 )
		assert ( select ( '#', KGEFmodEventMgr.playEvent2D ()) == 0 )
		assert ( select ( '#', KGEFmodEventMgr.loadProject ( '' )) == 0 )
		assert ( select ( '#', KGEFmodEventMgr.getEventDuration ( '' )) == 0 )
	)" );
	EXPECT_TRUE ( Logged ( "Could not find event kgetest/main/none" ));

	// A failed play of a known event still answers an object, one that does nothing.
	Script ( R"(
		assert ( KGEFmodEventMgr.playEvent2D ( 'kgetest/main/tone' ):isValid ())
		local again = KGEFmodEventMgr.playEvent2D ( 'kgetest/main/tone' )
		assert ( again and not again:isValid ())
		assert ( again:getVolume () == nil )
	)" );
	EXPECT_TRUE ( Logged ( "Failed to play 2D sound: kgetest/main/tone" ));
}

//----------------------------------------------------------------//
TEST_F ( KGEFmodEventMgrTest, ADelayedEventBecomesValidWhenItStarts ) {
	Started ();
	// Both instances exist from the call on but are not valid yet. Stopping one before its start
	// must cancel the start itself, not merely silence the sound.
	Script ( R"(
		DELAYED = KGEFmodEventMgr.playEvent2D ( 'kgetest/main/delayed' )
		STOPPED = KGEFmodEventMgr.playEvent2D ( 'kgetest/main/delayed' )
		assert ( not DELAYED:isValid ())
		STOPPED:stop ()
	)" );
	// 39 frames of 0.05 s make 1.95 s, just short of the start; the frame after them reaches 2 s,
	// where DELAYED becomes valid. STOPPED stays invalid at the same moment, which proves that its
	// start was cancelled.
	for ( int i = 0; i < 39; ++i ) Frame ( 0.05f );
	Script ( "assert ( not DELAYED:isValid ())" );
	Frame ( 0.05f );
	Script ( "assert ( DELAYED:isValid ()) assert ( not STOPPED:isValid ())" );
}

//----------------------------------------------------------------//
TEST_F ( KGEFmodEventMgrTest, InstancesFollowTheirTransformAndTheMicrophoneMovesTheListener ) {
	Started ();
	// The sound is started at x = 4, yet the instance's own location reads 0: the play position is
	// not copied into its transform. getMicrophone hands out one shared object, so comparing two
	// calls must give equality, and new on it returns nothing and logs a message.
	Script ( R"(
		FAR = KGEFmodEventMgr.playEvent3D ( 'kgetest/main/far', 4, 0, 0 )
		assert ( FAR:isValid ())
		assert ( FAR:getLoc () == 0 )
		FAR:setLoc ( 7, 0, 0 )
		MIC = KGEFmodEventMgr.getMicrophone ()
		assert ( MIC == KGEFmodEventMgr.getMicrophone ())
		assert ( MIC:getClassName () == 'KGEFmodMicrophone' )
		MIC:setLoc ( 3, 2, 1 )
		MIC:setFlipForwardVector ( true )
		assert ( select ( '#', MIC:new ()) == 0 )
	)" );
	// The locations set by the script reach the manager in this frame, through the node updates
	// and the audio tick.
	Frame ( 0.05f );
	const audiokit::Vector& listener = EventManager::Get ().GetListenerPosition ();
	EXPECT_EQ ( listener.x, 3.0f );
	EXPECT_EQ ( listener.y, 2.0f );
	EXPECT_EQ ( listener.z, 1.0f );
	EXPECT_TRUE ( Logged ( "Method 'new' is unsupported" ));

	KGEFmodMicrophone* microphone = nullptr;
	lua_getglobal ( mState, "MIC" );
	microphone = mState.GetObjectArg < KGEFmodMicrophone >( -1, false );
	// Clearing the stack does not endanger the pointer, since the global MIC still refers to the
	// object.
	mState.SetStackTop ( 0 );
	ASSERT_NE ( microphone, nullptr );
	// Negative and positive zero compare equal, so an EXPECT_EQ could not tell whether a zero
	// component was negated by the flip; the sign bit can.
	EXPECT_TRUE ( std::signbit ( microphone->GetForward ().x ));
	EXPECT_EQ ( microphone->GetForward ().z, -1.0f );
	EXPECT_EQ ( microphone->GetUp ().y, 1.0f );

	// The function returns its instances as separate values, not as a table, so the braces collect
	// them.
	Script ( R"(
		local records = { KGEFmodEventMgr.debugGetAllEventInstances () }
		assert ( #records == 1 and records [ 1 ]:getName () == 'kgetest/main/far' )
	)" );
	// The script has just shown that there is one instance, so the front record belongs to FAR.
	// Its sound keeps playing, and the pointer is used again after the next frame.
	EventInstance* record = EventManager::Get ().GetInstances ().front ();
	EXPECT_EQ ( record->m_position.x, 7.0f );

	// Not finite: skipped, the sound stays where it was.
	Script ( "FAR:setLoc ( 0 / 0, 0, 0 ) MIC:setLoc ( 0 / 0, 1, 1 )" );
	Frame ( 0.05f );
	EXPECT_EQ ( record->m_position.x, 7.0f );
	EXPECT_EQ ( EventManager::Get ().GetListenerPosition ().x, 3.0f );
}

//----------------------------------------------------------------//
TEST_F ( KGEFmodEventMgrTest, CategoriesMutingAndReverbReachTheManager ) {
	Started ();
	// Unlike setVolume on an instance, a missing category volume is taken as 0 even with the
	// argument check on. An empty category name returns nothing, while an unknown one reads as
	// volume 0. Playing the duck event lowers Music, which the debug function then names. Projects
	// are unloaded by their name, not by the path they were loaded from.
	Script ( R"(
		KGEFmodEventMgr.setSoundCategoryVolume ( 'Music' )
		assert ( KGEFmodEventMgr.getSoundCategoryVolume ( 'Music' ) == 0 )
		KGEFmodEventMgr.setSoundCategoryVolume ( 'Music', 0.5 )
		assert ( KGEFmodEventMgr.getSoundCategoryVolume ( 'Music', true ) == 0.5 )
		KGEFmodEventMgr.muteSoundCategory ( 'Music' )
		assert ( KGEFmodEventMgr.isSoundCategoryMuted ( 'Music' ))
		KGEFmodEventMgr.pauseSoundCategory ( 'Music' )
		assert ( KGEFmodEventMgr.isSoundCategoryPaused ( 'Music' ))
		assert ( select ( '#', KGEFmodEventMgr.isSoundCategoryMuted ( '' )) == 0 )
		assert ( KGEFmodEventMgr.getSoundCategoryVolume ( 'Nothing' ) == 0 )

		local loop = KGEFmodEventMgr.playEvent2D ( 'kgetest/main/loop', true )
		KGEFmodEventMgr.muteAllEvents ()
		local duck = KGEFmodEventMgr.playEvent2D ( 'kgetest/main/duck' )
		assert ( KGEFmodEventMgr.debugGetAllDuckedCategories () == 'Music' )
		KGEFmodEventMgr.setDefaultReverb ( 'Cave' )
		KGEFmodEventMgr.setDistantOcclusion ( 1, 2, 0.5 )
		KGEFmodEventMgr.stopAllEvents ()
		assert ( KGEFmodEventMgr.unloadEvent ( 'kgetest/main/loop' ) == true )
		assert ( KGEFmodEventMgr.unloadProject ( 'kgetest' ) == true )
	)" );
	// Read after all events were stopped and the project unloaded, so the default reverb must
	// outlive both.
	EXPECT_EQ ( EventManager::Get ().GetDefaultReverbName (), "Cave" );
}

//----------------------------------------------------------------//
TEST_F ( KGEFmodEventMgrTest, EveryFunctionBeforeInitAnswersNotAvailable ) {
	// The function names are collected from the table itself, so a newly added function is covered
	// without a change here. init is left out because it would start the system. The count above
	// 20 guards against an empty list, with which the loop would pass without calling anything.
	// Each function is called without arguments and with five of wrong kinds, and none may raise
	// an error or enable the system. An instance made by new has no sound behind it, and its
	// methods must cope with that.
	Script ( R"(
		local names = {}
		for name, func in pairs ( getmetatable ( KGEFmodEventMgr ) or KGEFmodEventMgr ) do
			if type ( func ) == 'function' and name ~= 'init' and name ~= 'getMicrophone' and name ~= 'getClassName' then
				names [ #names + 1 ] = name
			end
		end
		assert ( #names > 20 )
		local junk = { {}, 'kgetest/main/tone', 0 / 0, true, function () end }
		for _, name in ipairs ( names ) do
			KGEFmodEventMgr [ name ]()
			KGEFmodEventMgr [ name ]( unpack ( junk ))
		end
		assert ( KGEFmodEventMgr.isEnabled () == false )
		assert ( KGEFmodEventMgr.loadProject ( PROJECT ) == false )
		assert ( KGEFmodEventMgr.playEvent2D ( 'kgetest/main/tone' ) == nil )
		assert ( KGEFmodEventMgr.unloadEvent ( 'kgetest/main/tone' ) == true )

		local orphan = KGEFmodEventInstance.new ()
		assert ( orphan:isValid () == false )
		assert ( orphan:getVolume () == nil )
		orphan:stop () orphan:mute () orphan:setParameter ( 'rpm', 1 )
	)" );
	// Before init even an event that the project file defines is reported as not found, because no
	// project could be loaded.
	EXPECT_TRUE ( Logged ( "Could not find event kgetest/main/tone" ));
}

//----------------------------------------------------------------//
TEST_F ( KGEFmodEventMgrTest, InitKeysOfTheWrongTypeKeepTheirDefaults ) {
	// The table has a string and a table where numbers belong, and a number where a boolean
	// belongs. init still succeeds and passes over the keys it cannot use.
	Script ( R"(
		assert ( KGEFmodEventMgr.init { soundMemoryMB = 'lots', nVirtualChannels = {}, enableSoundSystem = 1, dopplerScale = 'x' } )
	)" );
	// 32 and 256 are the values init uses when the keys are absent, so changing those defaults
	// means changing these checks.
	EXPECT_EQ ( EventManager::Get ().GetInitParams ().m_iSoundMemoryMB, 32 );
	EXPECT_EQ ( EventManager::Get ().GetInitParams ().m_iNumVirtualChannels, 256 );
	EXPECT_TRUE ( EventManager::Get ().GetInitParams ().m_bEnableSoundSystem );
}

//----------------------------------------------------------------//
TEST_F ( KGEFmodEventMgrTest, ParametersGoByNameThroughTheInstance ) {
	Started ();
	// An empty or unknown parameter name returns nothing, while setting a known one without a
	// value sets it to 0. keyOff, mute and unloadOnSilence are followed by no check, so for them
	// the script shows that they run without error. No frame has passed, hence the time of 0, and
	// -1 is the answer when there is no dominant frequency.
	Script ( R"(
		local tone = KGEFmodEventMgr.playEvent2D ( 'kgetest/main/tone' )
		tone:setParameter ( 'load', 0.75 )
		assert ( tone:getParameter ( 'load' ) == 0.75 )
		assert ( select ( '#', tone:getParameter ( '' )) == 0 )
		assert ( select ( '#', tone:getParameter ( 'speed' )) == 0 )
		tone:setParameter ( 'rpm' )
		assert ( tone:getParameter ( 'rpm' ) == 0 )
		tone:keyOff ( 'rpm' )
		tone:mute ()
		tone:mute ( false )
		tone:unloadOnSilence ()
		assert ( tone:getTempo () == 0 )
		assert ( tone:getBeatFraction () == 0 )
		assert ( tone:getMeasureFraction () == 0 )
		assert ( tone:getDominantFrequency () == -1 )
		assert ( tone:getTime () == 0 )
	)" );
}

//----------------------------------------------------------------//
TEST_F ( KGEFmodEventMgrTest, ScriptsLoadVoiceProjectsAndPlayTheirLines ) {
	// Provides the logged function that the script below calls, so it has to come first.
	RegisterLogFunctions ();
	mFolder.Write ( "voicetest.json", VoiceProjectJson ());
	// The bank's lines last 1 and 2 seconds, unlike the event's own duration of 3, so each result
	// of getEventDuration shows where it came from.
	mFolder.Write ( "lines.fsb", OrderedVoiceBankBytes ({{ "lua_a", 1.0f }, { "lua_b", 2.0f }}));
	// A line's index depends on its code, so the higher of the two plus one is the number of
	// entries a list needs to cover the bank.
	const size_t entries = ( size_t )std::max ( LineCode::GetIndex ( "lua_a" ), LineCode::GetIndex ( "lua_b" )) + 1;
	Script ( "BANK = '" + mFolder.Path ( "lines.fsb" ) + "' VOICES = '" + mFolder.Path ( "voicetest.json" ) + "' ENTRIES = " + std::to_string ( entries ));
	// Line codes match without regard to case, as LUA_B finds the 2 second line, and an empty code
	// falls back to the event's 3 seconds. The two odd entries put in front of the list must not
	// count towards its length. Mind the argument order: playVoiceLine takes the line first, while
	// preloadVoiceLine and getEventDuration take the event first. A voice line that cannot play
	// gives nil, not an invalid instance as playEvent2D does. After unloading, lua_b falls back to
	// 3 seconds as well.
	Script ( R"(
		assert ( KGEFmodEventMgr.loadVoiceProject ( BANK ) == false )
		assert ( KGEFmodEventMgr.init { voiceLRUMaxMB = 4, voiceLRUBufferMB = 2 } )
		assert ( KGEFmodEventMgr.loadProject ( VOICES ) )
		assert ( KGEFmodEventMgr.loadVoiceProject ( '' ) == nil )
		assert ( KGEFmodEventMgr.loadVoiceProject ( BANK ) == true )
		assert ( KGEFmodEventMgr.getEventDuration ( 'voicetest/main/line' ) == 3 )
		assert ( KGEFmodEventMgr.getEventDuration ( 'voicetest/main/line', 'LUA_B' ) == 2 )
		assert ( KGEFmodEventMgr.getEventDuration ( 'voicetest/main/line', '' ) == 3 )

		-- A list as long as the bank gives the durations; non-tables are skipped,
		-- tables of another form too, with a warning.
		local list = {}
		for i = 1, ENTRIES do list [ i ] = { 'list_line_' .. i, i } end
		table.insert ( list, 1, 'not an entry' )
		table.insert ( list, 2, { 'too', 1, 'long' })
		assert ( KGEFmodEventMgr.loadVoiceProject ( BANK, list ) == true )
		assert ( logged ( 'is not { lineCode, seconds }' ) )
		assert ( KGEFmodEventMgr.getEventDuration ( 'voicetest/main/line', 'list_line_2' ) == 2 )
		assert ( KGEFmodEventMgr.loadVoiceProject ( BANK ) == true )

		KGEFmodEventMgr.preloadVoiceLine ( 'voicetest/main/line', 'lua_a' )
		KGEFmodEventMgr.preloadVoiceLine ( 'voicetest/main/line' )
		local line = KGEFmodEventMgr.playVoiceLine ( 'lua_a', 'voicetest/main/line' )
		assert ( line:isValid () )
		assert ( logged ( 'Trying to play line: lua_a ' ) )
		assert ( KGEFmodEventMgr.playVoiceLine ( '', 'voicetest/main/line' ) == nil )
		assert ( KGEFmodEventMgr.playVoiceLine ( 'lua_a', '' ) == nil )
		assert ( KGEFmodEventMgr.playVoiceLine ( 'lua_a', 'voicetest/main/none' ) == nil )
		assert ( KGEFmodEventMgr.playVoiceLine ( string.rep ( 'x', 40 ), 'voicetest/main/line' ) == nil )
		assert ( logged ( 'refused' ) )
		assert ( KGEFmodEventMgr.playVoiceLine ( 'unknown_line', 'voicetest/main/line' ) == nil )   -- did not play

		assert ( KGEFmodEventMgr.unloadAllVoiceProjects () == true )
		assert ( KGEFmodEventMgr.getEventDuration ( 'voicetest/main/line', 'lua_b' ) == 3 )
	)" );
	// playVoiceLine answers nil for an unknown event without logging the warning that playEvent2D
	// gives.
	EXPECT_FALSE ( Logged ( "Could not find event voicetest/main/none" ));
}

//----------------------------------------------------------------//
// Raw sounds have no Lua function of their own, but a script that lists the
// records sees a played recording and its dominant frequency.
TEST_F ( KGEFmodEventMgrTest, ScriptsSeeTheDominantFrequencyOfARawSound ) {
	Started ();
	EventManager& manager = EventManager::Get ();
	manager.StartRecording ();
	// The recording runs over this one frame, so it is 0.4 s long.
	Frame ( 0.4f );
	Event recorded;
	manager.StopRecording ( &recorded );

	// The test keeps ownership of the chain and passes a bare pointer to PlayRawSound, so the
	// effects have to live until the sound is destroyed below; the unique_ptr holds them to the
	// end of the test.
	std::unique_ptr < DspEffect > chain ( new LowpassEffect ());
	chain->m_pNext = new CompressorEffect ();
	EventInstance* record = manager.PlayRawSound ( recorded, chain.get (), true ).Resolve ();
	// Resolve may give null when the sound did not play, so the record is tested before it is
	// used.
	ASSERT_TRUE ( record );
	record->SetPaused ( false );
	// Shorter than the 0.4 s recorded, so the sound has not run out when the script looks at it.
	Frame ( 0.35f );
	Script ( R"(
		local records = { KGEFmodEventMgr.debugGetAllEventInstances () }
		assert ( #records == 1 )
		local take = records [ 1 ]
		assert ( take:isValid ())
		assert ( take:getName () == 'RecordedSound' )
		assert ( take:getNumChannels () == 1 )
		assert ( take:getDominantFrequency () == 750 )
		assert ( select ( '#', take:getParameter ( 'rpm' )) == 0 )
	)" );
	manager.DestroyRawSound ( recorded );
	// No frame follows DestroyRawSound, so the list still holds the instance, but it must be
	// invalid at once. With an empty list the index would give nil and the script would fail.
	Script ( "assert ( not ({ KGEFmodEventMgr.debugGetAllEventInstances () })[ 1 ]:isValid ())" );
}

//----------------------------------------------------------------//
// The sample game's project and sounds, played by a script under the
// capture output: what the script reads back from the file is a chime.
TEST_F ( KGEFmodEventMgrTest, AScriptHearsTheSampleGamesChimeInTheCapture ) {
	std::string capture = mFolder.Path ( "chime.wav" );
	// Set before the script below calls init.
	setenv ( "KAVO_AUDIO_CAPTURE", capture.c_str (), 1 );
	// The path is joined from neighbouring string literals, so KGE_TEST_SUPPORT_DIR must itself be
	// defined as a quoted literal.
	Script ( "CAPTURE = '" + capture + "' SAMPLE = '" KGE_TEST_SUPPORT_DIR "../../Data/Audio/sample.json'" );
	Script ( R"(
		assert ( KGEFmodEventMgr.init {} )
		assert ( KGEFmodEventMgr.loadProject ( SAMPLE ))
		assert ( math.abs ( KGEFmodEventMgr.getEventDuration ( 'sample/ui/chime' ) - 0.8 ) < 1e-6 )
		assert ( KGEFmodEventMgr.playEvent2D ( 'sample/ui/chime' ):isValid ())
	)" );
	// Cleared as soon as the system is running, so that tests later in the same process do not
	// capture. The frames come after this, so the output must have been chosen during the script.
	unsetenv ( "KAVO_AUDIO_CAPTURE" );
	// One second in sixty steps, enough for the whole chime of 0.8 s.
	for ( int i = 0; i < 60; ++i ) {
		Frame ( 1.0f / 60.0f );
	}
	// The file is read while the system is still running, so its length is taken from the bytes
	// present: behind a 44 byte header each second has 48000 frames of two 16-bit samples, and 0.9
	// s needs 172800 bytes. Lua counts from 1, hence the start at 45. Samples are little-endian
	// and signed: bytes 00 80 make 32768, which becomes -32768. The loudness check keeps a silent
	// file of the right length from passing.
	Script ( R"(
		local file = assert ( io.open ( CAPTURE, 'rb' ))
		local bytes = file:read ( '*a' )
		file:close ()
		assert ( bytes:sub ( 1, 4 ) == 'RIFF' and bytes:sub ( 37, 40 ) == 'data' )
		local seconds = ( #bytes - 44 ) / ( 4 * 48000 )
		assert ( seconds > 0.9, 'captured ' .. seconds .. ' s' )
		local loudest = 0
		for at = 45, #bytes - 1, 2 do
			local low, high = bytes:byte ( at, at + 1 )
			local sample = high * 256 + low
			if sample >= 32768 then sample = sample - 65536 end
			loudest = math.max ( loudest, math.abs ( sample ))
		end
		assert ( loudest > 10000, 'loudest sample ' .. loudest )
	)" );
}
