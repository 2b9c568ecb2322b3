/*
 * Covers spoken lines from their text codes to their playback. LineCode turns a text into an
 * index, a loaded bank fills the manager's table of lines under these indices, and a cache of
 * limited size opens a line's sound on a loader thread. Playing an event with a line index hands
 * the cached sound to that event. The tests write small banks into a temporary folder, load them
 * and then drive the cache with a test clock, while waits for the loader thread use real time.
 * Damaged banks, full caches and unknown lines are expected to be refused without disturbing what
 * is already loaded.
 */
#include "kgeext-fmod-designer/Source/LineCode.h"
#include "kgeext-fmod-designer/kit/AudioKitSystem.h"
#include "kgeext-fmod-designer/kit/AudioKitVoiceBank.h"
#include "support/AudioManagerFixture.h"
#include "support/TestClock.h"
#include "support/VoiceBankWriter.h"
#include "support/WithinASecond.h"
#include "uslscore/util/USHashedString.h"

#include "kgeext-fmod-designer/Source/FmodFileCallbacks.h"

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>
#include <unordered_map>

using namespace audiokit;

namespace {

// File callbacks whose opens wait until the test lets them through, so a
// line can be seen while it loads.
struct GatedFiles {
	// Shared by the test and the loader thread. A test must store a valid future here before the
	// kit can open a file through Open, since waiting on an empty one is undefined. Once its
	// promise is fulfilled, later opens pass straight through.
	static std::shared_future < void >& Gate () { static std::shared_future < void > gate; return gate; }
	static Result Open ( const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData ) {
		Gate ().wait ();
		return FmodFileOpen ( name, unicode, fileSize, handle, userData );
	}
};

class VoiceLinesTest : public AudioManagerFixture {
protected:

	void SetUp () override {
		AudioManagerFixture::SetUp ();
		TestClock::Install ();
	}

	void TearDown () override {
		// The manager shuts down first, while the test clock is still installed.
		AudioManagerFixture::TearDown ();
		TestClock::Uninstall ();
	}

	// Also loads a project whose line event may play four times at once.
	void StartWithCache ( s32 maxMB, s32 bufferMB ) {
		EventManagerInitParams params;
		params.m_iVoiceLRUMaxMB = maxMB;
		params.m_iVoiceLRUBufferMB = bufferMB;
		Start ( params );
		mFolder.Write ( "voicetest.json", VoiceProjectJson ());
		ASSERT_TRUE ( mManager.LoadProject ( mFolder.Path ( "voicetest.json" ).c_str ()));
	}

	std::string WriteBank ( const std::string& name, const VoiceBankLines& lines ) {
		mFolder.Write ( name, VoiceBankBytes ( lines ));
		return mFolder.Path ( name );
	}

	std::string WriteOrderedBank ( const std::string& name, const VoiceBankLines& lines ) {
		mFolder.Write ( name, OrderedVoiceBankBytes ( lines ));
		return mFolder.Path ( name );
	}

	// An unknown text still gets an index of its own from LineCode. Whether the line can play is
	// decided by the manager's table.
	Handle < EventInstance > PlayLine ( const char* code, const char* event = "voicetest/main/line" ) {
		Event line ( event );
		return mManager.PlayEvent2D ( line, false, LineCode::GetIndex ( code ));
	}

	// Null when the table has no such line. The tests look a line up again after each load,
	// because loading changes the table.
	const VoiceLineEntry* Line ( const char* code ) {
		return mManager.GetVoiceLine ( LineCode::GetIndex ( code ));
	}

	// The loader thread has finished with the line's sound (bounded wait).
	void WaitForLine ( s32 code ) {
		for ( int i = 0; i < 500; ++i ) {
			const Sound* sound = mManager.GetVoiceLRU ().Find ( code );
			// Starts as an error so that a query which fails to write the state ends the wait.
			int state = OPENSTATE_ERROR;
			if ( !sound || ( const_cast < Sound* >( sound )->getOpenState ( &state ), state != OPENSTATE_LOADING )) return;
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 10 ));
		}
	}

	EventProperties Props ( bool is3D = false ) {
		EventProperties properties;
		properties.m_b3D = is3D;
		return properties;
	}
};

} // namespace

//----------------------------------------------------------------//
TEST ( LineCodeTest, TextsAreCaseInsensitiveAndShorterThan32 ) {
	s32 hello = LineCode::GetIndex ( "vo_hello_01" );
	ASSERT_GE ( hello, 0 );
	EXPECT_EQ ( LineCode::GetIndex ( "VO_Hello_01" ), hello );
	EXPECT_EQ ( *LineCode::GetText ( hello ), "VO_HELLO_01" );
	EXPECT_NE ( LineCode::GetIndex ( "vo_hello_02" ), hello );

	// 31 characters is the longest text accepted. 32 and more, the empty text and null all give
	// kInvalid.
	const std::string longest ( 31, 'L' ), tooLong ( 32, 'L' ), farTooLong ( 300, 'x' );
	EXPECT_GE ( LineCode::GetIndex ( longest.c_str ()), 0 );
	for ( const char* text : { ( const char* )nullptr, "", tooLong.c_str (), farTooLong.c_str ()}) {
		EXPECT_EQ ( LineCode::GetIndex ( text ), LineCode::kInvalid );
	}
	EXPECT_EQ ( LineCode::GetText ( -1 ), nullptr );
	EXPECT_EQ ( LineCode::GetText ( 1 << 30 ), nullptr );
}

//----------------------------------------------------------------//
TEST ( LineCodeTest, TextsWhoseHashesCollideKeepIndicesOfTheirOwn ) {
	std::unordered_map < u32, std::string > seen;
	std::string first, second;
	// The hash has 32 bits, so among two million texts a pair with equal hashes is practically
	// certain if the hash spreads well; about 80,000 are usually enough. The texts use a capital
	// letter and digits because codes are kept in upper case, and other letters would be hashed in
	// a different form.
	for ( u32 i = 0; first.empty () && ( i < 2000000 ); ++i ) {
		std::string text = "C" + std::to_string ( i );
		// emplace leaves the map alone when the hash is taken, and its result then points at the
		// earlier text, giving both halves of the pair.
		auto found = seen.emplace ( USHashedString::Hash ( text.data (), text.size ()), text );
		if ( !found.second ) {
			first = found.first->second;
			second = text;
		}
	}
	ASSERT_FALSE ( first.empty ());
	s32 a = LineCode::GetIndex ( first.c_str ());
	s32 b = LineCode::GetIndex ( second.c_str ());
	EXPECT_NE ( a, b );
	// Asked again after both are stored, so a lookup that compared hashes alone would return the
	// wrong index for one of them.
	EXPECT_EQ ( LineCode::GetIndex ( first.c_str ()), a );
	EXPECT_EQ ( LineCode::GetIndex ( second.c_str ()), b );
	EXPECT_EQ ( *LineCode::GetText ( b ), second );
}

//----------------------------------------------------------------//
TEST ( VoiceBankTest, DamagedBanksAreRefused ) {
	const std::string plain = VoiceBankBytes ( {{ "A.wav", 0.5f }, { "B", 0.25f }}, nullptr );
	const std::string scrambled = VoiceBankBytes ( {{ "A.wav", 0.5f }, { "B", 0.25f }}, "key" );
	std::string hugeCount = plain;
	// Sets the four bytes of the entry count to their highest value, so the reader must check the
	// count against the size of the data before relying on it.
	hugeCount [ 4 ] = hugeCount [ 5 ] = hugeCount [ 6 ] = hugeCount [ 7 ] = ( char )0xFF;
	std::string badVersion = plain;
	badVersion [ 3 ] = 9;

	struct Case { const char* what; std::string bytes; const char* key; Result result; size_t count; };
	const Case cases [] = {
		{ "plain", plain, nullptr, RESULT_OK, 2 },
		{ "plain, key unused", plain, "key", RESULT_OK, 2 },
		{ "scrambled", scrambled, "key", RESULT_OK, 2 },
		{ "scrambled, wrong key", scrambled, "other", RESULT_FILE_DAMAGED, 0 },
		{ "scrambled, no key", scrambled, nullptr, RESULT_FILE_DAMAGED, 0 },
		{ "no magic", "RIFF" + plain.substr ( 4 ), nullptr, RESULT_FILE_DAMAGED, 0 },
		{ "empty", "", nullptr, RESULT_FILE_DAMAGED, 0 },
		{ "magic only", "FSB", nullptr, RESULT_FILE_DAMAGED, 0 },
		{ "cut in the table", plain.substr ( 0, 30 ), nullptr, RESULT_FILE_DAMAGED, 0 },
		{ "cut in the samples", plain.substr ( 0, plain.size () - 1 ), nullptr, RESULT_FILE_DAMAGED, 0 },
		{ "huge count", hugeCount, nullptr, RESULT_FILE_DAMAGED, 0 },
		{ "wrong version", badVersion, nullptr, RESULT_FILE_DAMAGED, 0 },
	};
	for ( const Case& c : cases ) {
		std::string bytes = c.bytes;
		// Fresh for each case, so a count of 0 shows that a refused bank leaves no entries behind,
		// even when the damage comes after the table.
		std::vector < VoiceBankEntry > entries;
		EXPECT_EQ ( ParseVoiceBank ( bytes, c.key, entries ), c.result ) << c.what;
		EXPECT_EQ ( entries.size (), c.count ) << c.what;
	}

	std::string bytes = scrambled;
	std::vector < VoiceBankEntry > entries;
	ASSERT_EQ ( ParseVoiceBank ( bytes, "key", entries ), RESULT_OK );
	// The parser keeps the extension. It is dropped when a project is loaded, as the lookup of
	// "Hero_Hi" in the next test shows.
	EXPECT_EQ ( entries [ 0 ].mName, "A.wav" );
	EXPECT_EQ ( entries [ 0 ].LengthMs (), 500u );
	EXPECT_EQ ( entries [ 1 ].LengthMs (), 250u );
}

//----------------------------------------------------------------//
TEST_F ( VoiceLinesTest, ProjectsFillTheLineTableFromEntriesOrFromAList ) {
	StartWithCache ( 4, 1 );
	const std::string bank = WriteBank ( "Hero_Lines_Streaming.fsb", {{ "hero_hi.wav", 1.5f }, { "HERO_BYE", 2.0f }});
	ASSERT_TRUE ( mManager.LoadVoiceProject ( bank.c_str (), nullptr ));
	ASSERT_NE ( Line ( "Hero_Hi" ), nullptr );
	EXPECT_EQ ( Line ( "hero_hi" )->m_line, LineCode::GetIndex ( "HERO_HI" ));
	EXPECT_EQ ( Line ( "hero_hi" )->m_bank, 0 );
	EXPECT_FLOAT_EQ ( Line ( "hero_hi" )->m_fDuration, 1.5f );
	EXPECT_FLOAT_EQ ( Line ( "hero_bye" )->m_fDuration, 2.0f );

	// A list as long as the bank names the lines and their durations; any
	// other length falls back to the entries.
	const VoiceLineList listed = {{ "listed_one", 7.0f }, { "listed_two", 8.0f }};
	// Loading the same file again adds a second bank, so its lines carry bank index 1. The list
	// has two names for two entries and therefore replaces both names and durations.
	ASSERT_TRUE ( mManager.LoadVoiceProject ( bank.c_str (), &listed ));
	EXPECT_FLOAT_EQ ( Line ( "LISTED_TWO" )->m_fDuration, 8.0f );
	EXPECT_EQ ( Line ( "LISTED_TWO" )->m_bank, 1 );
	const VoiceLineList tooShort = {{ "short_one", 3.0f }};
	ASSERT_TRUE ( mManager.LoadVoiceProject ( bank.c_str (), &tooShort ));
	EXPECT_TRUE ( Logged ( "lists 1 lines for 2 entries" ));
	EXPECT_EQ ( Line ( "short_one" ), nullptr );
	// The fallback registered the bank's own names again, and the line now points at the latest
	// load, bank 2.
	EXPECT_EQ ( Line ( "hero_bye" )->m_bank, 2 );

	// A smaller bank shortens the table to its entries plus one.
	const std::string small = WriteBank ( "small.fsb", {{ "tiny", 0.5f }});
	ASSERT_TRUE ( mManager.LoadVoiceProject ( small.c_str (), nullptr ));
	// The table is indexed by line code, so it must reach at least the code of "tiny" plus one,
	// whatever the number of entries. That code depends on how many texts were registered before
	// it in the process.
	EXPECT_EQ ( mManager.GetVoiceLineCount (), std::max < size_t >( 2, LineCode::GetIndex ( "tiny" ) + 1 ));

	EXPECT_TRUE ( mManager.UnloadAllVoiceProjects ());
	EXPECT_EQ ( mManager.GetVoiceLineCount (), 0u );
	EXPECT_TRUE ( mManager.GetVoiceBanks ().empty ());
	EXPECT_EQ ( Line ( "tiny" ), nullptr );
}

//----------------------------------------------------------------//
TEST_F ( VoiceLinesTest, BadBanksFailAndKeepTheirPath ) {
	StartWithCache ( 4, 1 );
	struct Case { const char* what; std::string bytes; bool loads; };
	const std::string good = VoiceBankBytes ( {{ "ok_line", 1.0f }}, nullptr );
	const Case cases [] = {
		{ "scrambled with the manager's key", VoiceBankBytes ( {{ "key_line", 1.0f }}, EventManager::kDEFAULT_BANK_KEY ), true },
		{ "scrambled with another key", VoiceBankBytes ( {{ "odd_line", 1.0f }}, "not the key" ), false },
		{ "truncated", good.substr ( 0, good.size () - 3 ), false },
		{ "garbage", "this is no bank at all", false },
	};
	size_t banks = 0;
	for ( const Case& c : cases ) {
		mFolder.Write ( "case.fsb", c.bytes );
		EXPECT_EQ ( mManager.LoadVoiceProject ( mFolder.Path ( "case.fsb" ).c_str (), nullptr ), c.loads ) << c.what;
		// The count rises for each case, loaded or not, because a failed bank keeps its place in
		// the list.
		EXPECT_EQ ( mManager.GetVoiceBanks ().size (), ++banks ) << c.what;
	}
	// The first case's line is still there after three failed loads, so a bad bank doesn't clear
	// the table.
	EXPECT_NE ( Line ( "key_line" ), nullptr );
	EXPECT_FALSE ( mManager.LoadVoiceProject ( mFolder.Path ( "missing.fsb" ).c_str (), nullptr ));
	EXPECT_TRUE ( Logged ( "Voice project" ));
}

//----------------------------------------------------------------//
// A named pipe as a bank is refused at once and named once, by the file
// layer, beside the load's own warning.
TEST_F ( VoiceLinesTest, ANamedPipeAsABankIsRefusedAtOnceAndNamedOnce ) {
	StartWithCache ( 4, 1 );
	const std::string pipe = mFolder.Path ( "pipe.fsb" );
	// Opening a pipe for reading normally blocks until something opens it for writing, and nothing
	// does here. The load therefore runs inside a helper with a time limit.
	ASSERT_EQ ( mkfifo ( pipe.c_str (), 0600 ), 0 );
	bool loaded = true;
	EXPECT_EQ ( PrintedWithinASecond ([ & ]() { loaded = mManager.LoadVoiceProject ( pipe.c_str (), nullptr ); }),
		"ZLFile: cannot open '" + pipe + "': not a regular file\nVoice project " + pipe + " failed to load, 'File not found.'\n" );
	EXPECT_FALSE ( loaded );
	EXPECT_EQ ( mManager.GetVoiceBanks ().size (), 1u );
}

//----------------------------------------------------------------//
TEST_F ( VoiceLinesTest, CacheRefusesBeyondTheHardLimitAndEvictsFinishedLines ) {
	// Soft limit 0: every frame may evict one line that has finished.
	StartWithCache ( 1, 1 );
	const std::string bank = WriteOrderedBank ( "long.fsb", {{ "long_a", 20.0f }, { "long_b", 20.0f }, { "long_c", 20.0f }, { "long_d", 20.0f }});
	ASSERT_TRUE ( mManager.LoadVoiceProject ( bank.c_str (), nullptr ));
	VoiceLRU& cache = mManager.GetVoiceLRU ();
	const s32 codes [] = { LineCode::GetIndex ( "long_a" ), LineCode::GetIndex ( "long_b" ), LineCode::GetIndex ( "long_c" ), LineCode::GetIndex ( "long_d" )};
	// 20 seconds take 307200 bytes, or 15360 per second. Three lines make 921600 and fit into 1 MB
	// (1048576 bytes); a fourth would make 1228800.
	EXPECT_EQ ( cache.SizeOf ( codes [ 0 ]), 307200u );

	const u32 now = VoiceLRU::NowMs ();
	for ( int i = 0; i < 3; ++i ) EXPECT_NE ( cache.Acquire ( codes [ i ], now, Props ( i == 1 )), nullptr );
	EXPECT_EQ ( cache.GetCurrentSize (), 3 * 307200u );
	EXPECT_EQ ( cache.Acquire ( codes [ 3 ], now, Props ()), nullptr );
	// A line already in the cache is handed out again even when there is no room for another, as
	// it adds nothing to the size.
	EXPECT_EQ ( cache.Acquire ( codes [ 0 ], now, Props ()), cache.Find ( codes [ 0 ]));

	// Still playing (20 s + 1 s): nothing goes.
	TestClock::Advance ( 21.0 );
	mManager.Update ( 0.1f );
	EXPECT_EQ ( cache.GetCurrentSize (), 3 * 307200u );
	// Past it: one line per frame, the oldest use first.
	TestClock::Advance ( 0.5 );
	mManager.Update ( 0.1f );
	EXPECT_EQ ( cache.GetCurrentSize (), 2 * 307200u );
	mManager.Update ( 0.1f );
	EXPECT_EQ ( cache.GetCurrentSize (), 307200u );
	// With one line left there is room again, so the line refused above can now be loaded.
	EXPECT_NE ( cache.Acquire ( codes [ 3 ], VoiceLRU::NowMs (), Props ()), nullptr );

	// An invalid code and one far beyond the table have no size, no sound and no entry.
	for ( const s32 code : { LineCode::kInvalid, 1 << 20 }) {
		EXPECT_EQ ( cache.SizeOf ( code ), 0u );
		EXPECT_EQ ( cache.Acquire ( code, now, Props ()), nullptr );
		EXPECT_EQ ( mManager.GetVoiceLine ( code ), nullptr );
	}
	// Empties the cache at once, the line acquired just before included, without waiting for its
	// time to run out.
	mManager.StopAll ();
	EXPECT_EQ ( cache.GetCurrentSize (), 0u );
}

//----------------------------------------------------------------//
TEST_F ( VoiceLinesTest, ReadyMeansCachedAndOpened ) {
	StartWithCache ( 2, 1 );
	const std::string bank = WriteOrderedBank ( "ready.fsb", {{ "ready_one", 1.0f }, { "ready_two", 1.0f }});
	ASSERT_TRUE ( mManager.LoadVoiceProject ( bank.c_str (), nullptr ));
	const s32 one = LineCode::GetIndex ( "ready_one" );
	const s32 two = LineCode::GetIndex ( "ready_two" );
	EXPECT_FALSE ( mManager.IsVoiceLineReady ( one ));

	// Loading is not ready.
	std::promise < void > open;
	// Set before the callbacks are installed, so that the loader thread finds a valid future. If
	// the test leaves early, the destroyed promise makes the future ready too and the thread isn't
	// held up.
	GatedFiles::Gate () = open.get_future ().share ();
	System* system = nullptr;
	mManager.GetEventSystem ()->getSystemObject ( &system );
	system->setFileSystem ( GatedFiles::Open, FmodFileClose, FmodFileRead, FmodFileSeek, 2048 );
	// Acquire answers the sound while its file is still waiting to be opened, so a non-null result
	// doesn't mean the line can be played.
	ASSERT_NE ( mManager.GetVoiceLRU ().Acquire ( one, VoiceLRU::NowMs (), Props ()), nullptr );
	EXPECT_FALSE ( mManager.IsVoiceLineReady ( one ));
	open.set_value ();
	WaitForLine ( one );
	EXPECT_TRUE ( mManager.IsVoiceLineReady ( one ));

	// A bank gone before its line is opened: the line fails and is not ready.
	mFolder.Write ( "ready.fsb", "gone" );
	ASSERT_NE ( mManager.GetVoiceLRU ().Acquire ( two, VoiceLRU::NowMs (), Props ()), nullptr );
	WaitForLine ( two );
	EXPECT_FALSE ( mManager.IsVoiceLineReady ( two ));
}

//----------------------------------------------------------------//
TEST_F ( VoiceLinesTest, WithoutACacheNoLineIsLoaded ) {
	StartWithCache ( 0, 0 );
	const std::string bank = WriteOrderedBank ( "none.fsb", {{ "none_one", 1.0f }});
	ASSERT_TRUE ( mManager.LoadVoiceProject ( bank.c_str (), nullptr ));
	const s32 code = LineCode::GetIndex ( "none_one" );
	// The line is in the table, but a cache of size 0 has no room for it, so neither loading nor
	// playing can succeed.
	EXPECT_EQ ( mManager.GetVoiceLRU ().Acquire ( code, VoiceLRU::NowMs (), Props ()), nullptr );
	EXPECT_FALSE ( mManager.IsVoiceLineReady ( code ));
	EXPECT_FALSE ( PlayLine ( "none_one" ).IsValid ());
}

//----------------------------------------------------------------//
TEST_F ( VoiceLinesTest, AtMostThreeLinesPlayAndEachHandsItsSoundToTheEvent ) {
	StartWithCache ( 8, 4 );
	const std::string bank = WriteOrderedBank ( "play.fsb", {{ "play_1", 1.0f }, { "play_2", 1.0f }, { "play_3", 1.0f }, { "play_4", 1.0f }});
	ASSERT_TRUE ( mManager.LoadVoiceProject ( bank.c_str (), nullptr ));
	for ( const char* code : { "play_1", "play_2", "play_3", "play_4" }) {
		Event line ( "voicetest/main/line" );
		ASSERT_TRUE ( line.Resolve ( mManager ));
		// Done for all four lines ahead of playing, and waited for, so that a refusal further down
		// can't come from a sound that is still loading. The event has to be resolved before it is
		// passed in.
		mManager.PreloadVoiceLine ( line, LineCode::GetIndex ( code ));
		WaitForLine ( LineCode::GetIndex ( code ));
	}

	// A code the table doesn't hold is refused with a warning.
	EXPECT_FALSE ( PlayLine ( "never_loaded_code" ).IsValid ());
	EXPECT_TRUE ( Logged ( "Programmer sound in voicetest/main/line is unsupported" ));

	std::vector < Handle < EventInstance >> playing;
	for ( const char* code : { "play_1", "play_2", "play_3" }) {
		playing.push_back ( PlayLine ( code ));
		ASSERT_TRUE ( playing.back ().IsValid ()) << code;
		EventInstance* record = playing.back ().Resolve ();
		EXPECT_TRUE ( record->GetFlag ( EventInstance::kSIF_ResidentVoice ));
		ChannelGroup* group = nullptr;
		Channel* channel = nullptr;
		Sound* sound = nullptr;
		(( SoundEvent* )record->m_pInternalData )->getChannelGroup ( &group );
		// Follows the event's group to its channel and on to the sound being played. Its name must
		// be the line's code, which proves that the event got this line's sound and not another
		// one.
		ASSERT_EQ ( group->getChannel ( 0, &channel ), RESULT_OK ) << code;
		channel->getCurrentSound ( &sound );
		char name [ 32 ] = {};
		sound->getName ( name, sizeof ( name ));
		EXPECT_STREQ ( name, code );
	}
	EXPECT_EQ ( mManager.GetNumActiveVoices (), 3 );
	// The project's event allows four plays at once and the line is loaded, so the refusal comes
	// from the manager's own limit of three voices.
	EXPECT_FALSE ( PlayLine ( "play_4" ).IsValid ());

	// A finished line frees its place.
	playing [ 0 ].Resolve ()->Stop ( true );
	EXPECT_EQ ( mManager.GetNumActiveVoices (), 2 );
	EXPECT_TRUE ( PlayLine ( "play_4" ).IsValid ());

	// Unloading the voice projects stops the playing lines.
	EXPECT_TRUE ( mManager.UnloadAllVoiceProjects ());
	EXPECT_EQ ( mManager.GetNumActiveVoices (), 0 );
	EXPECT_EQ ( mManager.GetVoiceLRU ().GetCurrentSize (), 0u );
	for ( const auto& handle : playing ) {
		EventInstance* record = handle.Resolve ();
		// A handle may still resolve after unloading, but its record must no longer count as a
		// resident voice.
		EXPECT_TRUE ( !record || !record->GetFlag ( EventInstance::kSIF_ResidentVoice ));
	}
}

//----------------------------------------------------------------//
TEST_F ( VoiceLinesTest, BankNamesGivePrefixAndStreamingFile ) {
	struct Case { const char* name; bool found; const char* prefix; };
	// The prefix is the text before the underscore and may be empty, as in "_x". Without an
	// underscore the result is false and the prefix is the whole name.
	const Case cases [] = {{ "Hero_Lines", true, "Hero" }, { "_x", true, "" }, { "NoUnderscore", false, "NoUnderscore" }};
	for ( const Case& c : cases ) {
		std::string prefix;
		EXPECT_EQ ( EventManager::GetBankPrefix ( c.name, prefix ), c.found ) << c.name;
		EXPECT_EQ ( prefix, c.prefix ) << c.name;
	}
	StartWithCache ( 1, 0 );
	// For the folder "Hero_Lines" the file is named after the part behind the prefix, with
	// "_Streaming.fsb" added. Its content is no valid bank, so the check is about presence alone.
	mFolder.Write ( "Hero_Lines/Lines_Streaming.fsb", "x" );
	EXPECT_TRUE ( mManager.IsVoiceBankPresent ( mFolder.Path ( "Hero_Lines" )));
	EXPECT_FALSE ( mManager.IsVoiceBankPresent ( mFolder.Path ( "Hero_Other" )));
}
