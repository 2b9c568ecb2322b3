/*
 * Plays events of small projects held in memory through the event system and checks the sound that
 * comes out, read back from a WAV capture. Most tests take one path: add sample files, open an
 * output, load the project, start events, move the manual clock on, then release the system and
 * read the capture. A position in the capture is the clock time since the output opened, turned
 * into frames, so checks can name exact places. Messages gather in one static list, emptied before
 * each fixture test. The last test drives the WAV writer alone, on real files, links and pipes.
 */
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"
#include "kgeext-fmod-designer/kit/AudioKitVoiceBank.h"
#include "kgeext-fmod-designer/kit/AudioKitWavWriter.h"
#include "support/AudioKitTestSupport.h"
#include "support/SampleFileWriter.h"
#include "support/TempDir.h"
#include "support/WithinASecond.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace audiokit;
using samplefile::Capture;

namespace {

// At this rate a millisecond is exactly 48 frames, so the times in the tests turn into frame
// positions without rounding.
constexpr int kRATE = 48000;
constexpr int kWAV = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Collect is handed over as a plain static function with no object to write to, so the lines sit
// in static storage. They outlive a test, which is why SetUp has to empty them.
struct Messages {
	static std::vector < std::string >& Lines () { static std::vector < std::string > lines; return lines; }
	static void Collect ( const char* message ) { Lines ().push_back ( message ); }
	// Lines holding the text (and the other text, when given).
	static size_t Count ( const std::string& text, const std::string& also = "" ) {
		// Both texts have to be in the same line, and a line counts once however often it holds
		// them.
		return ( size_t )std::count_if ( Lines ().begin (), Lines ().end (), [ & ]( const std::string& line ) {
			return ( line.find ( text ) != std::string::npos ) && ( line.find ( also ) != std::string::npos );
		});
	}
};

// Events of a project read from memory, mixed at 48000 Hz into a WAV
// capture on the kit's manual clock.
class AudioKitCaptureTest : public ::testing::Test {
protected:

	// Held for its lifetime only: Run moves the clock through the static KitClock::Advance, not
	// through this member.
	KitClock        mClock;
	// Holds the capture file. It goes away after TearDown, so the path is still there when an
	// unfinished test releases its event system.
	TempDir         mFolder;
	// Null before create and again after Finish, which is how TearDown knows whether there is
	// still something to release.
	EventSystem*    mEvents = nullptr;
	// Borrowed from mEvents and not released on its own. It must not be used once Finish has
	// released the event system.
	System*         mSystem = nullptr;

	void SetUp () override {
		MemoryFiles::Reset ();
		Messages::Lines ().clear ();
		SetMessageHandler ( Messages::Collect );
		// When this fails googletest skips the test body but still runs TearDown, hence the null
		// check there.
		ASSERT_EQ ( EventSystem::create ( &mEvents ), RESULT_OK );
		mEvents->getSystemObject ( &mSystem );
		// Set before init and before a project loads, so the project and its sample files are
		// looked up in MemoryFiles and not on disk.
		mSystem->setFileSystem ( MemoryFiles::OpenFile, MemoryFiles::CloseFile, MemoryFiles::ReadFile, MemoryFiles::SeekFile, 4096 );
	}

	void TearDown () override {
		// Released while the message handler is still set, so a message given during the release
		// still has somewhere to go.
		if ( mEvents ) mEvents->release ();
		SetMessageHandler ( nullptr );
		// Drops a fault that FailNext armed and nothing used up, which would otherwise strike in a
		// later test.
		ClearFaults ();
	}

	// The output has to be chosen before init, which opens it. Without a name the driver data is
	// the path Finish reads back. A failed ASSERT here only leaves this helper; the test goes on
	// after the call.
	void Open ( int output = OUTPUT_WAVWRITER, const std::string& name = "" ) {
		std::string driverData = name.empty () ? this->CapturePath () : name;
		ASSERT_EQ ( mSystem->setOutput ( output ), RESULT_OK );
		ASSERT_EQ ( mEvents->init ( 64, 0, &driverData [ 0 ], 0 ), RESULT_OK );
	}

	std::string CapturePath () const { return mFolder.Path ( "capture.wav" ); }

	// A project "p" of one group "g" holding these events.
	void Load ( const std::string& events, const std::string& categories = "[]" ) {
		// The events text is pasted between the brackets, so several events are separated by
		// commas. The names "p" and "g" give the path "p/g/<event>" that Start builds. The file
		// has a fixed key, so a second Load replaces the first project text.
		MemoryFiles::Files ()[ "sounds/p.json" ] = R"({ "name": "p", "categories": )" + categories + R"(, "groups": [ { "name": "g", "events": [ )" + events + " ] } ] }";
		EventProject* project = nullptr;
		ASSERT_EQ ( mEvents->load ( "sounds/p.json", nullptr, &project ), RESULT_OK );
	}

	// Project files name their samples without a folder, and they are found beside the project
	// under "sounds/", so the key needs that prefix.
	static void AddFile ( const std::string& name, const std::string& bytes ) {
		MemoryFiles::Files ()[ "sounds/" + name ] = bytes;
	}

	// Uses EXPECT because ASSERT can't be used in a function that returns a value. The result may
	// therefore be null after a failed lookup.
	SoundEvent* Start ( const char* name, Result expected = RESULT_OK ) {
		SoundEvent* event = nullptr;
		EXPECT_EQ ( mEvents->getEvent (( std::string ( "p/g/" ) + name ).c_str (), EVENT_NONBLOCKING, &event ), RESULT_OK );
		// A null event counts as RESULT_BAD_HANDLE, so a failed lookup shows up as a failed check
		// and not as a crash.
		EXPECT_EQ ( event ? event->start () : RESULT_BAD_HANDLE, expected ) << name;
		return event;
	}

	// Moves the clock on in steps of a 30 Hz caller, mixing each.
	void Run ( u64 ms, u64 step = 33 ) {
		// The last step is cut to what is left, so the clock lands exactly on ms: Run ( 100 )
		// takes steps of 33, 33, 33 and 1. An event started between two runs thus begins at a
		// known frame. A step of 0 would never end.
		for ( u64 done = 0; done < ms; ) {
			u64 now = std::min ( step, ms - done );
			// The clock moves first, so update mixes the stretch of time that has just passed.
			KitClock::Advance ( now );
			EXPECT_EQ ( mEvents->update (), RESULT_OK );
			done += now;
		}
	}

	Capture Finish () {
		// The release comes before the read so that the capture is complete. Events, channels and
		// mSystem are no longer usable afterwards.
		mEvents->release ();
		mEvents = nullptr;
		return samplefile::ReadCapture ( this->CapturePath ());
	}

	// Multiplies before dividing: 33 ms is 33 * 48000 / 1000 = 1584 frames. It counts at kRATE
	// even when a test sets another mixer rate.
	static size_t Frames ( u64 ms ) { return ( size_t )( ms * kRATE / 1000 ); }
};

// The level a sine of this amplitude has.
double SineRms ( double amplitude ) {
	// An amplitude of 0.5 gives about 0.354, one of 0.25 about 0.177.
	return amplitude / std::sqrt ( 2.0 );
}

} // namespace

//----------------------------------------------------------------//
TEST_F ( AudioKitCaptureTest, AToneEventLandsInTheCaptureAtItsTimeAndLength ) {
	AddFile ( "a440.wav", samplefile::ToneFile ( kWAV, 440.0, 0.5, kRATE, 0.2 ));
	Open ();
	Load ( R"({ "name": "tone", "sounds": [ { "file": "a440.wav" } ] })" );
	Run ( 100 );
	Start ( "tone" );
	Run ( 500 );
	Capture capture = Finish ();

	ASSERT_EQ ( capture.mRate, kRATE );
	ASSERT_EQ ( capture.mChannels, 2 );
	// The 100 ms before the start and the 300 ms after the tone count too: silence is written to
	// the capture like sound, 28800 frames in all.
	EXPECT_EQ ( capture.Frames (), Frames ( 600 ));
	EXPECT_NEAR (( double )capture.FirstLoud (), ( double )Frames ( 100 ), 1.0 );
	EXPECT_NEAR (( double )capture.LastLoud (), ( double )Frames ( 300 ), 2.0 );
	// The window from 120 to 270 ms lies well inside the tone, which sounds from 100 to 300 ms. It
	// holds 66 whole periods of 440 Hz, so a cut period doesn't skew the level.
	size_t middle = Frames ( 120 );
	for ( int channel : { 0, 1 }) {
		EXPECT_NEAR ( capture.ZeroCrossingHz ( middle, Frames ( 150 ), channel ), 440.0, 4.0 );
		EXPECT_NEAR ( capture.Rms ( middle, Frames ( 150 ), channel ), SineRms ( 0.5 ), 0.005 );
	}
	// Silence has to be exactly zero. The windows leave out the frames next to the tone's edges
	// that the checks above allow for.
	EXPECT_EQ ( capture.Rms ( 0, Frames ( 100 ) - 1, 0 ), 0.0 );
	EXPECT_EQ ( capture.Rms ( Frames ( 300 ) + 2, Frames ( 300 ), 0 ), 0.0 );
}

//----------------------------------------------------------------//
// The mix is the sum of the two tones, sample for sample.
TEST_F ( AudioKitCaptureTest, TwoEventsMix ) {
	AddFile ( "a.wav", samplefile::ToneFile ( kWAV, 440.0, 0.25, kRATE, 0.3 ));
	AddFile ( "e.wav", samplefile::ToneFile ( kWAV, 660.0, 0.25, kRATE, 0.3 ));
	Open ();
	Load ( R"({ "name": "a", "sounds": [ { "file": "a.wav" } ] }, { "name": "e", "sounds": [ { "file": "e.wav" } ] })" );
	// Both events start before the clock moves, so both begin at frame 0 and capture frame i can
	// be compared with sample i of each tone.
	Start ( "a" );
	Start ( "e" );
	Run ( 400 );
	Capture capture = Finish ();

	std::vector < s16 > a = samplefile::Tone ( 440.0, 0.25, kRATE, Frames ( 300 ));
	std::vector < s16 > e = samplefile::Tone ( 660.0, 0.25, kRATE, Frames ( 300 ));
	float worst = 0.0f;
	for ( size_t i = 0; i < a.size (); ++i ) {
		// The peaks add up to at most 0.5, so the sum stays clear of clipping. Dividing by 32768
		// brings 16-bit samples to the capture's float scale.
		float expected = ( a [ i ] + e [ i ]) / 32768.0f;
		worst = std::max ({ worst, std::fabs ( capture.At ( i, 0 ) - expected ), std::fabs ( capture.At ( i, 1 ) - expected )});
	}
	EXPECT_LT ( worst, 3.0f / 32768.0f );
	// Tones of different pitch add by power, not by amplitude: the square root of 2 times 0.177 is
	// 0.25.
	EXPECT_NEAR ( capture.Rms ( 0, a.size (), 0 ), std::sqrt ( 2.0 ) * SineRms ( 0.25 ), 0.005 );
}

//----------------------------------------------------------------//
// Volume 0.5 halves the level; while paused the category is silent and its
// event holds its place, so it still plays its whole length.
TEST_F ( AudioKitCaptureTest, ACategorysVolumeAndPauseChangeTheCapturedLevel ) {
	AddFile ( "long.wav", samplefile::ToneFile ( kWAV, 500.0, 0.5, kRATE, 1.0 ));
	Open ();
	Load ( R"({ "name": "music", "category": "Music", "sounds": [ { "file": "long.wav" } ] })", R"([ { "name": "Music", "volume": 1.0 } ])" );
	EventCategory* music = nullptr;
	ASSERT_EQ ( mEvents->getCategory ( "Music", &music ), RESULT_OK );
	Start ( "music" );
	// The steps of 50 ms land on every change: full level to 200 ms, half to 400, paused to 700,
	// then half again for the 600 ms of sound that are left.
	Run ( 200, 50 );
	music->setVolume ( 0.5f );
	Run ( 200, 50 );
	music->setPaused ( true );
	Run ( 300, 50 );
	music->setPaused ( false );
	Run ( 800, 50 );
	Capture capture = Finish ();

	EXPECT_NEAR ( capture.Rms ( 0, Frames ( 200 ), 0 ), SineRms ( 0.5 ), 0.005 );
	// Starts 50 ms after the volume change and ends where the pause begins, at 400 ms.
	EXPECT_NEAR ( capture.Rms ( Frames ( 250 ), Frames ( 150 ), 0 ), SineRms ( 0.25 ), 0.005 );
	// Covers the whole pause and wants exact zeros, so neither a fade nor a late frame is allowed
	// at either end.
	EXPECT_EQ ( capture.Rms ( Frames ( 400 ), Frames ( 300 ), 0 ), 0.0 );
	EXPECT_NEAR ( capture.Rms ( Frames ( 750 ), Frames ( 200 ), 0 ), SineRms ( 0.25 ), 0.005 );
	// 1 s of sound and 0.3 s of pause.
	EXPECT_NEAR (( double )capture.LastLoud (), ( double )Frames ( 1300 ), 2.0 );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitCaptureTest, StoppingAnEventEndsItsSamples ) {
	AddFile ( "long.wav", samplefile::ToneFile ( kWAV, 300.0, 0.5, kRATE, 1.0 ));
	Open ();
	Load ( R"({ "name": "long", "sounds": [ { "file": "long.wav" } ] })" );
	SoundEvent* event = Start ( "long" );
	Run ( 250, 50 );
	EXPECT_EQ ( event->stop (), RESULT_OK );
	// The file has 750 ms left at the stop. Running on for 500 ms would show any sound that kept
	// playing, and the two frames of slack below leave no room for a fade.
	Run ( 500, 50 );
	Capture capture = Finish ();

	EXPECT_NEAR ( capture.Rms ( 0, Frames ( 250 ), 0 ), SineRms ( 0.5 ), 0.005 );
	EXPECT_NEAR (( double )capture.LastLoud (), ( double )Frames ( 250 ), 2.0 );
}

//----------------------------------------------------------------//
// A listener at the origin looking along +z, up +y: -x is its left. The
// sound 5 units off with the default roll-off is at a fifth of its level.
TEST_F ( AudioKitCaptureTest, A3DEventLeftOfTheListenerIsLouderInTheLeftChannel ) {
	AddFile ( "a.wav", samplefile::ToneFile ( kWAV, 440.0, 0.5, kRATE, 0.5 ));
	Open ();
	Load ( R"({ "name": "spot", "mode_3d": true, "sounds": [ { "file": "a.wav" } ] })" );
	struct Case { float mX; int mLoud; int mQuiet; };
	// The two cases play one after the other: the left one fills 0 to 500 ms of the capture, the
	// right one 500 to 1000 ms.
	for ( const Case& test : { Case { -5.0f, 0, 1 }, Case { 5.0f, 1, 0 }}) {
		SoundEvent* event = nullptr;
		ASSERT_EQ ( mEvents->getEvent ( "p/g/spot", EVENT_NONBLOCKING, &event ), RESULT_OK );
		Vector where = { test.mX, 0.0f, 0.0f };
		// Placed before the start, so the first mixed frame already has the right level and side.
		event->set3DAttributes ( &where, nullptr );
		ASSERT_EQ ( event->start (), RESULT_OK );
		Run ( 500 );
	}
	Capture capture = Finish ();

	// Each window skips the first and last 50 ms of its case, so the two positions don't run into
	// each other.
	for ( size_t first : { Frames ( 50 ), Frames ( 550 )}) {
		int loud = first < Frames ( 500 ) ? 0 : 1;
		// A fifth of 0.354 is about 0.071. Directly to one side, the far channel gets nothing at
		// all.
		EXPECT_NEAR ( capture.Rms ( first, Frames ( 400 ), loud ), 0.2 * SineRms ( 0.5 ), 0.003 ) << first;
		EXPECT_EQ ( capture.Rms ( first, Frames ( 400 ), 1 - loud ), 0.0 ) << first;
	}
}

//----------------------------------------------------------------//
// The bank's line, a 16 kHz tone, is what the event's programmer slot plays.
TEST_F ( AudioKitCaptureTest, AVoiceBankLinePlaysItsSamples ) {
	VoiceBankEntry entry;
	entry.mName = "HELLO";
	entry.mRate = 16000;
	// 3200 samples at 16000 Hz last 200 ms, less than the event's 300 ms, so the sound ends with
	// its samples and not with the event.
	entry.mSamples = 3200;
	entry.mPcm = samplefile::Tone ( 400.0, 0.5, 16000, 3200 );
	// Opened by this very name through createSound, not through a project, so the key has no
	// "sounds/" prefix.
	MemoryFiles::Files ()[ "voice.fsb" ] = WriteVoiceBank ({ entry }, nullptr );
	Open ();
	Load ( R"({ "name": "line", "length_ms": 300, "sounds": [ { "name": "slot", "programmer": true } ] })" );

	Sound* bank = nullptr;
	Sound* line = nullptr;
	ASSERT_EQ ( mSystem->createSound ( "voice.fsb", 0, nullptr, &bank ), RESULT_OK );
	ASSERT_EQ ( bank->getSubSound ( 0, &line ), RESULT_OK );
	SoundEvent* event = nullptr;
	ASSERT_EQ ( mEvents->getEvent ( "p/g/line", EVENT_NONBLOCKING, &event ), RESULT_OK );
	// The lambda captures nothing; the line comes back to it as the last argument, the user data
	// given to setCallback. For the create callback data2 points at the place for the sound the
	// slot is to play.
	event->setCallback ([]( SoundEvent*, int kind, void*, void* data2, void* given ) -> Result {
		if ( kind == EVENT_CALLBACK_SOUNDDEF_CREATE ) *( Sound** )data2 = ( Sound* )given;
		return RESULT_OK;
	}, line );
	ASSERT_EQ ( event->start (), RESULT_OK );
	Run ( 400 );
	Capture capture = Finish ();
	// The event plays a sound that belongs to the bank, so the bank is kept until playback is
	// over.
	bank->release ();

	// Three output frames are made from each 16 kHz sample, so 30 frames of slack are ten samples
	// of the line.
	EXPECT_NEAR (( double )capture.LastLoud ( 0.01f ), ( double )Frames ( 200 ), 30.0 );
	EXPECT_NEAR ( capture.ZeroCrossingHz ( Frames ( 20 ), Frames ( 160 ), 0 ), 400.0, 4.0 );
	EXPECT_NEAR ( capture.Rms ( Frames ( 20 ), Frames ( 160 ), 0 ), SineRms ( 0.5 ), 0.01 );
}

//----------------------------------------------------------------//
// A sound's pitch plays it faster: an octave up, the tone doubles and its
// samples last half as long.
TEST_F ( AudioKitCaptureTest, PitchAndRateChangeHowFastASoundPlays ) {
	AddFile ( "slow.wav", samplefile::ToneFile ( kWAV, 300.0, 0.5, 24000, 0.4 ));
	Open ();
	Load ( R"({ "name": "slow", "length_ms": 1000, "sounds": [ { "file": "slow.wav" } ] })" );
	SoundEvent* event = Start ( "slow" );
	// Set after the start but before the clock moves, so no frame is mixed at the old speed. The
	// 24000 Hz file then gives one sample per output frame: its 9600 samples last 200 ms, and 300
	// Hz sounds as 600 Hz.
	event->setPitch ( 1.0f, PITCHUNITS_OCTAVES );
	Run ( 500 );
	Capture capture = Finish ();

	EXPECT_NEAR ( capture.ZeroCrossingHz ( Frames ( 20 ), Frames ( 150 ), 0 ), 600.0, 6.0 );
	EXPECT_NEAR (( double )capture.LastLoud (), ( double )Frames ( 200 ), 3.0 );
}

//----------------------------------------------------------------//
// The project loads; each bad file is reported once and its event refuses
// to start with the file's result and plays nothing, while a good event of
// the same group plays.
TEST_F ( AudioKitCaptureTest, EventsOfBadSampleFilesReportTheKitsResultAndPlayNothing ) {
	std::string wav = samplefile::ToneFile ( kWAV, 440.0, 0.5, kRATE, 0.2 );
	std::string flac = samplefile::ToneFile ( SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 440.0, 0.5, kRATE, 0.5 );
	AddFile ( "good.wav", wav );
	// The header is kept whole while half of the file is gone, so it promises more samples than
	// there are.
	AddFile ( "cut.wav", wav.substr ( 0, wav.size () / 2 ));
	AddFile ( "cut.flac", flac.substr ( 0, flac.size () / 3 ));
	AddFile ( "words.ogg", "not an ogg file at all" );
	AddFile ( "fast.wav", samplefile::RawWav ( 500000, 1, std::string ( 1000, '\1' ), 1000 ));
	struct Case { const char* mEvent; const char* mFile; Result mResult; };
	const Case cases [] = {
		{ "missing", "gone.wav", RESULT_FILE_NOT_FOUND },
		{ "cut", "cut.wav", RESULT_FILE_DAMAGED },
		{ "cutflac", "cut.flac", RESULT_FILE_DAMAGED },
		{ "words", "words.ogg", RESULT_FORMAT },
		{ "fast", "fast.wav", RESULT_FORMAT },
	};
	Open ();
	Load ( R"({ "name": "missing", "sounds": [ { "file": "gone.wav" } ] },
		{ "name": "cut", "sounds": [ { "file": "cut.wav" } ] },
		{ "name": "cutflac", "sounds": [ { "file": "cut.flac" } ] },
		{ "name": "words", "sounds": [ { "file": "words.ogg" } ] },
		{ "name": "fast", "sounds": [ { "file": "fast.wav" } ] },
		{ "name": "good", "sounds": [ { "file": "good.wav" } ] })" );
	for ( const Case& test : cases ) {
		Start ( test.mEvent, test.mResult );
		// The second start has to give the same result again without adding a message.
		Start ( test.mEvent, test.mResult );
		std::string message = std::string ( "Sample file sounds/" ) + test.mFile + " can't be played";
		EXPECT_EQ ( Messages::Count ( message, ErrorString ( test.mResult )), 1u ) << test.mEvent;
		// Counting without the error text as well shows that no other line gives a different
		// reason for the same file.
		EXPECT_EQ ( Messages::Count ( message ), 1u ) << test.mEvent;
	}
	Run ( 300 );
	// The bad events had 300 ms to make a sound. The first loud frame at 300 ms shows that they
	// made none.
	Start ( "good" );
	Run ( 300 );
	Capture capture = Finish ();
	EXPECT_NEAR (( double )capture.FirstLoud (), ( double )Frames ( 300 ), 2.0 );
}

//----------------------------------------------------------------//
// Lengths come from the files where the project gives none: a sound's is
// its file's, an event's its longest sound's.
TEST_F ( AudioKitCaptureTest, EventsAndSoundsTakeTheirFilesLengths ) {
	AddFile ( "short.ogg", samplefile::ToneFile ( SF_FORMAT_OGG | SF_FORMAT_VORBIS, 440.0, 0.5, 44100, 0.75 ));
	AddFile ( "long.flac", samplefile::ToneFile ( SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 440.0, 0.5, 44100, 1.25 ));
	Open ();
	Load ( R"({ "name": "both", "sounds": [ { "file": "short.ogg" }, { "file": "long.flac", "length_ms": 900 } ] },
		{ "name": "given", "length_ms": 300, "sounds": [ { "file": "short.ogg" } ] })" );
	struct Case { const char* mEvent; int mLengthMs; };
	// In "both" the project's 900 ms replace the 1250 ms of long.flac and still beat the 750 ms of
	// short.ogg. In "given" the event's own 300 ms win over its file.
	for ( const Case& test : { Case { "both", 900 }, Case { "given", 300 }}) {
		SoundEvent* event = nullptr;
		EventInfo info;
		ASSERT_EQ ( mEvents->getEvent (( std::string ( "p/g/" ) + test.mEvent ).c_str (), EVENT_INFOONLY, &event ), RESULT_OK );
		event->getInfo ( nullptr, nullptr, &info );
		EXPECT_EQ ( info.mLengthMs, test.mLengthMs ) << test.mEvent;
	}
	SoundEvent* event = Start ( "both" );
	ChannelGroup* group = nullptr;
	Channel* channel = nullptr;
	Sound* sound = nullptr;
	u32 length = 0;
	int type = 0;
	// The sound is reached through the channel it plays on, so the event has to be started first.
	// Channel 0 carries the first sound of the list, short.ogg.
	event->getChannelGroup ( &group );
	group->getChannel ( 0, &channel );
	channel->getCurrentSound ( &sound );
	sound->getLength ( &length, TIMEUNIT_MS );
	sound->getFormat ( &type, nullptr, nullptr, nullptr );
	EXPECT_EQ ( length, 750u );
	EXPECT_EQ ( type, SOUND_TYPE_OGGVORBIS );
	sound->getLength ( &length, TIMEUNIT_PCM );
	// Counted at the file's own rate: 0.75 s * 44100 = 33075, not the 36000 frames it would fill
	// at 48000 Hz.
	EXPECT_EQ ( length, 33075u );
}

//----------------------------------------------------------------//
// A file longer than the streaming threshold plays as the stream thread
// decodes it. Where the stream thread falls behind the mixer hears
// silence and goes on where the stream left off, so the loud samples, in
// order, are the file's (they never pass zero).
TEST_F ( AudioKitCaptureTest, ALongFileStreamsItsSamplesInOrder ) {
	// One second over the threshold, so the file is streamed. The low rate keeps the long file
	// small.
	size_t frames = ( size_t )( Sound::STREAM_ABOVE_SECONDS + 1 ) * 8000;
	// The offset of 0.5 keeps the samples between 0.3 and 0.7. A zero in the capture can then only
	// be a gap, never part of the tone.
	std::vector < s16 > samples = samplefile::Tone ( 200.0, 0.2, 8000, frames, 1, 0.5 );
	AddFile ( "long.wav", samplefile::Bytes ( kWAV, 8000, 1, samples ));
	// Has to come before Open. With the mixer at the file's rate each sample comes out as one
	// frame, without resampling, and can be compared directly.
	ASSERT_EQ ( mSystem->setSoftwareFormat ( 8000, SOUND_FORMAT_PCM16, 0, 2, 1 ), RESULT_OK );
	Open ();
	Load ( R"({ "name": "long", "sounds": [ { "file": "long.wav" } ] })" );
	SoundEvent* event = Start ( "long" );
	ChannelGroup* group = nullptr;
	Channel* channel = nullptr;
	Sound* sound = nullptr;
	event->getChannelGroup ( &group );
	group->getChannel ( 0, &channel );
	channel->getCurrentSound ( &sound );
	EXPECT_TRUE ( sound->IsStream ());
	EXPECT_FALSE ( sound->HasSamples ());
	for ( int i = 0; i < 100; ++i ) {
		// The stream thread works in real time while the clock is moved by hand. Each turn gives
		// it 2 ms to decode for 20 ms of sound, so gaps can occur and are allowed.
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 2 ));
		Run ( 20, 20 );
	}
	Capture capture = Finish ();

	std::vector < float > heard;
	for ( size_t i = 0; i < capture.Frames (); ++i ) {
		// Dropping the gaps leaves the played samples in order, so a lost, doubled or swapped
		// stretch would shift the comparison below and fail it.
		if ( capture.At ( i, 0 ) != 0.0f ) heard.push_back ( capture.At ( i, 0 ));
	}
	ASSERT_GT ( heard.size (), 4000u );
	for ( size_t i = 0; i < heard.size (); ++i ) {
		ASSERT_NEAR ( heard [ i ], samples [ i ] / 32768.0f, 1.5f / 32768.0f ) << i;
	}
}

//----------------------------------------------------------------//
// Autodetect takes the capture file, or no device, from the environment.
TEST_F ( AudioKitCaptureTest, TheEnvironmentChoosesTheAutodetectedOutput ) {
	setenv ( "KAVO_AUDIO_CAPTURE", CapturePath ().c_str (), 1 );
	Open ( OUTPUT_AUTODETECT, "ignored.wav" );
	// The variable is needed only while the output opens; left set, it would steer later systems
	// too.
	unsetenv ( "KAVO_AUDIO_CAPTURE" );
	int output = -1;
	mSystem->getOutput ( &output );
	EXPECT_EQ ( output, OUTPUT_WAVWRITER );
	Run ( 100 );
	// Finish reads CapturePath, so the right number of frames also shows that the file from the
	// environment was written and not "ignored.wav".
	EXPECT_EQ ( Finish ().Frames (), Frames ( 100 ));

	setenv ( "KAVO_AUDIO_DEVICE", "none", 1 );
	System quiet;
	ASSERT_EQ ( quiet.Init ( 4, 0 ), RESULT_OK );
	quiet.getOutput ( &output );
	EXPECT_EQ ( output, OUTPUT_NOSOUND );
	EXPECT_TRUE ( Messages::Lines ().empty ());
}

//----------------------------------------------------------------//
// An output that can't open, or a device that goes away, leaves the null
// output running with one message; the clock keeps time as before.
TEST_F ( AudioKitCaptureTest, AnOutputThatFailsFallsBackToTheNullOutput ) {
	struct Case { int mOutput; std::string mName; const char* mMessage; };
	const Case cases [] = {
		{ OUTPUT_ALSA, "no such device", "Sound output not opened: the sound device 'no such device' can't be opened" },
		{ OUTPUT_WAVWRITER, mFolder.Path ( "missing/folder/capture.wav" ), "Sound output not opened: the capture file" },
	};
	for ( const Case& test : cases ) {
		System system;
		ASSERT_EQ ( system.setOutput ( test.mOutput ), RESULT_OK );
		// Init still succeeds when the output can't open. Only getOutput and the message tell that
		// the null output took over.
		ASSERT_EQ ( system.Init ( 4, 0, test.mName.c_str ()), RESULT_OK ) << test.mMessage;
		int output = -1;
		system.getOutput ( &output );
		EXPECT_EQ ( output, OUTPUT_NOSOUND ) << test.mMessage;
		EXPECT_EQ ( Messages::Count ( test.mMessage ), 1u ) << test.mMessage;
	}

	// ALSA's null device takes frames without a sound card; then it fails.
	Open ( OUTPUT_ALSA, "null" );
	int output = -1;
	mSystem->getOutput ( &output );
	ASSERT_EQ ( output, OUTPUT_ALSA );
	Run ( 200 );
	FailNext ( "AlsaOutput::write", RESULT_OUTPUT_FORMAT );
	// The failure may take some real time to show, so this waits for up to 200 turns of 5 ms and
	// stops as soon as the output has changed.
	for ( int i = 0; ( i < 200 ) && ( output == OUTPUT_ALSA ); ++i ) {
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 5 ));
		Run ( 33 );
		mSystem->getOutput ( &output );
	}
	EXPECT_EQ ( output, OUTPUT_NOSOUND );
	Run ( 100 );
	EXPECT_EQ ( Messages::Count ( "Sound output lost: the sound device 'null' went away" ), 1u );
	u32 low = 0;
	mSystem->getDSPClock ( nullptr, &low );
	// The number of turns above varies, so the expected count comes from the clock. It spans the
	// time before and after the loss: the change of output must neither restart the count nor skip
	// frames.
	EXPECT_EQ ( low, ( u32 )Frames ( KitClock::Now () - mSystem->InitMs ()));
}

//----------------------------------------------------------------//
// The capture is written as a save is: into the file a link names, the link
// kept; a named pipe is refused at once and left as it is.
TEST ( AudioKitWavWriter, CapturesThroughALinkAndNeverIntoASpecialFile ) {
	TempDir folder;
	// Nobody reads from this pipe, and a plain open for writing would wait for a reader forever.
	// That is why the call below is held to a second.
	ASSERT_EQ ( mkfifo ( folder.Path ( "pipe" ).c_str (), 0600 ), 0 );
	ASSERT_TRUE ( folder.Write ( "kept/capture.wav", "old" ));
	// The target is relative, so it is resolved from the folder the link is in, not from the
	// working directory.
	ASSERT_EQ ( symlink ( "kept/capture.wav", folder.Path ( "link.wav" ).c_str ()), 0 );

	std::string problem;
	// Starts as true, so the check below passes only if Open ran and refused.
	bool opened = true;
	{
		WavWriter writer;
		PrintedWithinASecond ([ & ]() { opened = writer.Open ( folder.Path ( "pipe" ), kRATE, problem ); });
	}
	EXPECT_FALSE ( opened );
	EXPECT_EQ ( problem, "the capture file " + folder.Path ( "pipe" ) + " can't be written (not a regular file)" );
	{
		// The block ends the writer's life before the file is read back.
		WavWriter writer;
		// Six values are three frames, left and right in turn.
		const float frames [ 6 ] = { 0.5f, -0.5f, 0.25f, -0.25f, 0.0f, 0.0f };
		ASSERT_TRUE ( writer.Open ( folder.Path ( "link.wav" ), kRATE, problem )) << problem;
		ASSERT_TRUE ( writer.Write ( frames, 3, problem )) << problem;
	}
	struct stat status;
	// lstat looks at the link itself where stat would follow it, so a link replaced by a regular
	// file would be noticed.
	EXPECT_TRUE ( lstat ( folder.Path ( "link.wav" ).c_str (), &status ) == 0 && S_ISLNK ( status.st_mode ));
	EXPECT_TRUE ( lstat ( folder.Path ( "pipe" ).c_str (), &status ) == 0 && S_ISFIFO ( status.st_mode ));
	// Read by the target's own path: the frames have to be in the file the link names, in place of
	// "old".
	Capture capture = samplefile::ReadCapture ( folder.Path ( "kept/capture.wav" ));
	EXPECT_EQ ( capture.mRate, kRATE );
	EXPECT_EQ ( capture.Frames (), 3u );
}
