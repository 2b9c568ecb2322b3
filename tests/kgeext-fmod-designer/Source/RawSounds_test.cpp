/*
 * Tests sounds made from memory or from the recording input rather than from a designed project.
 * The fixture builds sine tones whose frequency falls exactly on a spectrum bin, plays them
 * through the manager and moves a simulated clock forward; each manager update then mixes the
 * channels and fills the capture buffer. From there the tests read channel state, dominant
 * frequencies, captured samples and the processed or recorded events made from them. Kit failures
 * are injected by function name before the call that should meet them. A capture has to be turned
 * into a processed sound before another raw sound can play, which decides the order of steps in
 * several tests.
 */
#include "kgeext-fmod-designer/Source/DspEffect.h"
#include "kgeext-fmod-designer/kit/AudioKitDSP.h"
#include "kgeext-fmod-designer/kit/AudioKitGeometry.h"
#include "support/AssertCapture.h"
#include "support/AudioManagerFixture.h"

#include <cmath>
#include <deque>

using namespace audiokit;

namespace {

// At this rate one millisecond is 48 frames, which is how the tests below turn frame counts into
// times for Run.
constexpr int kRATE = 48000;

//----------------------------------------------------------------//
// A tone on spectrum bin 'bin' (2.9296875 Hz each).
std::vector < s16 > ToneSamples ( int bin, float amplitude, u32 frames ) {
	std::vector < s16 > samples ( frames );
	for ( u32 i = 0; i < frames; ++i ) {
		// Bin 256 gives 256 * 2.9296875 = 750 Hz, and bin 100 gives 292.96875 Hz. An amplitude of
		// 0.5 peaks near 16384, half of the 16-bit range.
		samples [ i ] = ( s16 )std::lround ( amplitude * 32767.0 * std::sin ( 2.0 * M_PI * bin * EventManager::kSPECTRUM_BIN_HZ * i / kRATE ));
	}
	return samples;
}

// The manager started on the fixture project, with raw sounds of the test's
// own made in the kit and released again at the end.
class RawSoundsTest : public AudioManagerFixture {
protected:

	// A deque, because Tone hands out references to its elements. Appending at the end leaves them
	// valid, while a growing vector would move the events and break them.
	std::deque < Event >    mTones;

	void SetUp () override {
		AudioManagerFixture::SetUp ();
		Start ();
		mLogMgr->SetLogLevel ( KGELogMgr::LOG_STATUS );
	}

	void TearDown () override {
		// Runs before the base class ends the manager, which is needed to release the sounds.
		// Tones a test has destroyed itself have a null sound and are skipped.
		for ( Event& tone : mTones ) {
			if ( tone.GetSound ()) mManager.DestroyRawSound ( tone );
		}
		ResetRecordDrivers ();
		AudioManagerFixture::TearDown ();
	}

	// Makes a mono 16-bit sound of the given number of frames and keeps its event in mTones, so
	// that TearDown releases it. The length in the info counts bytes, hence two per frame.
	Event& Tone ( int bin, float amplitude, u32 frames, const char* name = "tone" ) {
		std::vector < s16 > samples = ToneSamples ( bin, amplitude, frames );
		CreateSoundInfo info;
		info.mLength = frames * 2;
		info.mNumChannels = 1;
		info.mFormat = SOUND_FORMAT_PCM16;
		info.mDefaultFrequency = kRATE;
		Sound* sound = nullptr;
		// The sample vector is gone when this method returns while the sound is played later, so
		// the mode must not be one that keeps pointing at the caller's memory.
		EXPECT_EQ ( mManager.GetLowLevel ()->createSound (( const char* )samples.data (), MODE_OPENMEMORY | MODE_OPENRAW, &info, &sound ), RESULT_OK );
		mTones.emplace_back ( sound, name );
		return mTones.back ();
	}

	// Runs the clock and the manager's update, which mixes the raw channels.
	void Run ( u32 ms ) {
		// The clock has to move first, since the update mixes the time that has passed on it. Run
		// ( 100 ) covers 4800 frames.
		KitClock::Advance ( ms );
		mManager.Update ( ms * 0.001f );
	}

	// Plays and unpauses: raw sounds start paused.
	EventInstance* PlayRaw ( Event& event, const DspEffect* chain, bool silent = false ) {
		// Returns a bare pointer, or null when the manager refused, so callers assert it before
		// use. The pointer doesn't tell when the record is removed; a test that follows a sound to
		// its end keeps the handle instead.
		Handle < EventInstance > handle = mManager.PlayRawSound ( event, chain, silent );
		EventInstance* record = handle.Resolve ();
		EXPECT_TRUE ( record );
		if ( record ) record->SetPaused ( false );
		return record;
	}

	// Holds for raw sounds alone. The record of a designed event keeps a SoundEvent in the same
	// field, and a record whose sound has ended holds null there.
	static Channel* ChannelOf ( EventInstance* record ) { return ( Channel* )record->m_pInternalData; }

	// Lists the unit types by position on the channel, index 0 first, so a comparison checks the
	// order of the units as well as their number.
	static std::vector < int > UnitTypes ( Channel* channel ) {
		std::vector < int > types;
		int count = 0;
		channel->getNumDSPs ( &count );
		for ( int i = 0; i < count; ++i ) {
			DSP* dsp = nullptr;
			int type = -1;
			channel->getDSP ( i, &dsp );
			dsp->getType ( &type );
			types.push_back ( type );
		}
		return types;
	}

	static u32 Frames ( const Event& event ) {
		u32 frames = 0;
		if ( event.GetSound ()) event.GetSound ()->getLength ( &frames, TIMEUNIT_PCM );
		return frames;
	}
};

//----------------------------------------------------------------//
DspEffect* LowpassThenCompressor () {
	// The caller takes over the returned head; the tests put it in a unique_ptr.
	DspEffect* chain = new LowpassEffect ();
	chain->m_pNext = new CompressorEffect ();
	return chain;
}

} // namespace

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, ARawToneThroughLowpassAndCompressorMakesTwoUnitsAndPeaksAtItsBin ) {
	std::unique_ptr < DspEffect > chain ( LowpassThenCompressor ());

	// The chain alone adds its two units to a channel, lowpass first.
	Event& tone = Tone ( 256, 0.5f, kRATE );
	Channel* channel = nullptr;
	// Started paused, so the units can be inspected before anything is mixed. ApplyChain answers
	// the channel it was given on success and null on failure.
	ASSERT_EQ ( mManager.GetLowLevel ()->playSound ( CHANNEL_FREE, tone.GetSound (), true, &channel ), RESULT_OK );
	EXPECT_EQ ( chain->ApplyChain ( channel ), channel );
	EXPECT_EQ ( UnitTypes ( channel ), std::vector < int >({ DSP_TYPE_LOWPASS, DSP_TYPE_COMPRESSOR }));
	DSP* lowpass = nullptr;
	float cutoff = 0.0f;
	channel->getDSP ( 0, &lowpass );
	lowpass->getParameter ( 0, &cutoff );
	// The effect was built without arguments, so this is its default cutoff, read back from the
	// unit itself.
	EXPECT_EQ ( cutoff, 5000.0f );
	channel->stop ();

	// Played as a raw sound, the capturing unit follows them.
	EventInstance* record = PlayRaw ( tone, chain.get ());
	ASSERT_TRUE ( record );
	EXPECT_TRUE ( record->GetFlag ( EventInstance::kSIF_RawSound ));
	EXPECT_EQ ( UnitTypes ( ChannelOf ( record )), std::vector < int >({ DSP_TYPE_LOWPASS, DSP_TYPE_COMPRESSOR, DSP_TYPE_CUSTOM }));
	DSP* copy = nullptr;
	void* userData = nullptr;
	char name [ 32 ];
	ChannelOf ( record )->getDSP ( 2, &copy );
	copy->getUserData ( &userData );
	copy->getName ( name, sizeof ( name ));
	EXPECT_EQ ( userData, ( void* )0x12345678 );
	EXPECT_STREQ ( name, "Copy DSP" );

	// 500 ms are 24000 frames. A bin of 2.9296875 Hz at 48000 Hz means a window of 16384 samples,
	// so the spectrum is full while the one-second tone is still playing.
	Run ( 500 );
	// The product is exactly 750 and fits a float without rounding, so the comparison can be
	// exact.
	EXPECT_EQ ( record->GetDominantFrequency (), 256 * 2.9296875f );
	EXPECT_EQ ( record->GetNumChannels (), 1 );
}

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, RawSoundsPlayPausedInTheVoiceCategoryAndEndTheirRecord ) {
	// 4800 frames, or 100 ms. The runs below are chosen around that length.
	Event& tone = Tone ( 256, 0.5f, kRATE / 10 );
	// Calls the manager directly because PlayRaw would unpause the sound. The last argument asks
	// for a silent play, seen below as volume 0.
	Handle < EventInstance > handle = mManager.PlayRawSound ( tone, nullptr, true );
	EventInstance* record = handle.Resolve ();
	ASSERT_TRUE ( record );
	EXPECT_TRUE ( record->IsPaused ());
	EXPECT_EQ ( record->GetVolume (), 0.0f );

	ChannelGroup* group = nullptr;
	ChannelGroup* voice = nullptr;
	ChannelOf ( record )->getChannelGroup ( &group );
	mManager.GetCategory ( "Voice/Main" )->m_pCategory->getChannelGroup ( &voice );
	EXPECT_EQ ( group, voice );

	// Paused, nothing plays or is captured.
	Run ( 200 );
	EXPECT_EQ ( mManager.GetCaptureBuffer ()->m_uCount, 0u );
	record->SetPaused ( false );
	Run ( 50 );
	// 50 of the 100 ms have passed, so the channel is still attached. The next 100 ms take the
	// sound past its end.
	EXPECT_TRUE ( record->m_pInternalData );
	Run ( 100 );
	// The channel ran out: the record lost it, and the next tick removed it.
	EXPECT_FALSE ( handle.Resolve () && handle.Resolve ()->m_pInternalData );
	Run ( 50 );
	EXPECT_FALSE ( handle.IsValid ());
	// All 4800 frames were captured although the volume is 0, so a silent play still yields its
	// samples.
	EXPECT_EQ ( mManager.GetCaptureBuffer ()->m_uCount, ( u32 )kRATE / 10 );
}

//----------------------------------------------------------------//
// The processed sound holds every captured sample, the last one included.
TEST_F ( RawSoundsTest, TheProcessedSoundKeepsEveryCapturedSample ) {
	// One frame more than 100 ms and an odd count, so a length rounded to whole milliseconds or to
	// pairs would lose the last sample.
	const u32 frames = 4801;
	Event& tone = Tone ( 100, 0.5f, frames );
	ASSERT_TRUE ( PlayRaw ( tone, nullptr ));
	Run ( 200 );
	ASSERT_EQ ( mManager.GetCaptureBuffer ()->m_uCount, frames );

	Event processed;
	// Moves the capture into a sound of its own and gives up the buffer, which is why the manager
	// answers null for it afterwards.
	mManager.MakeProcessedSound ( processed );
	EXPECT_EQ ( mManager.GetCaptureBuffer (), nullptr );
	ASSERT_TRUE ( processed.IsRaw ());
	EXPECT_EQ ( processed.GetName (), "ProcessedSound" );
	EXPECT_EQ ( Frames ( processed ), frames );

	// Captured at 30000 of full scale.
	std::vector < u8 > bytes;
	processed.Copy ( bytes );
	ASSERT_EQ ( bytes.size (), 2u * frames );
	std::vector < s16 > source = ToneSamples ( 100, 0.5f, frames );
	const s16* samples = ( const s16* )bytes.data ();
	for ( u32 i : { 0u, 1u, 333u, frames - 1 }) {
		// Source sample 1 is 628, so 628 * 30000 / 32768 = 574.95 is expected. The tolerance of
		// one step allows for rounding or cutting to whole numbers. Index frames - 1 covers the
		// last sample.
		EXPECT_NEAR ( samples [ i ], source [ i ] * 30000.0 / 32768.0, 1.0 ) << i;
	}
	mManager.DestroyRawSound ( processed );
	EXPECT_EQ ( processed.GetSound (), nullptr );

	// Nothing captured: an empty event.
	Event none ( tone.GetSound (), "left" );
	mManager.MakeProcessedSound ( none );
	EXPECT_FALSE ( none.IsRaw ());
	EXPECT_EQ ( none.GetId (), Event::kINVALID_ID );
	EXPECT_EQ ( none.GetSound (), nullptr );
}

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, TheStartUpNameNamesRecordedAndProcessedSounds ) {
	// The fixture has already started the manager, so it is ended first and started again with the
	// new name. The tone is made after that, because it belongs to the running kit.
	mManager.Finalize ();
	EventManagerInitParams params;
	params.m_soundName = "Take";
	Start ( params );
	ASSERT_TRUE ( PlayRaw ( Tone ( 100, 0.5f, 480 ), nullptr ));
	Run ( 100 );
	Event processed;
	mManager.MakeProcessedSound ( processed );
	EXPECT_EQ ( processed.GetName (), "Take" );

	// Stopped without any time passing: the recorded event is still raw and carries the configured
	// name.
	mManager.StartRecording ();
	Event recorded;
	mManager.StopRecording ( &recorded );
	EXPECT_EQ ( recorded.GetName (), "Take" );
	EXPECT_TRUE ( recorded.IsRaw ());
	// What the test doesn't destroy goes with the kit at shutdown.
}

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, CaptureBeyondTheBufferDropsTheExtraSamples ) {
	// The 1000 extra frames are about 21 ms of sound. The run below lasts the whole tone plus 100
	// ms, as the division drops the fraction of a millisecond.
	const u32 frames = CaptureBuffer::kCAPACITY + 1000;
	Event& tone = Tone ( 256, 0.5f, frames );
	ASSERT_TRUE ( PlayRaw ( tone, nullptr ));
	Run ( frames / 48 + 100 );
	EXPECT_EQ ( mManager.GetCaptureBuffer ()->m_uCount, CaptureBuffer::kCAPACITY );
	Event processed;
	mManager.MakeProcessedSound ( processed );
	EXPECT_EQ ( Frames ( processed ), CaptureBuffer::kCAPACITY );
}

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, PlayingRefusesWhatItCantPlayAndUndoesAFailedStart ) {
	Event& tone = Tone ( 256, 0.5f, kRATE );
	Event unresolved ( nullptr, "gone" );
	Event designed ( "kgetest/main/tone" );

	EXPECT_FALSE ( mManager.PlayRawSound ( unresolved, nullptr, false ).IsValid ());
	{
		// Captures assertions for this one call. The designed event has a path but no raw sound,
		// and that is the condition the assertion names.
		AssertCapture asserts;
		EXPECT_FALSE ( mManager.PlayRawSound ( designed, nullptr, false ).IsValid ());
		EXPECT_EQ ( asserts.Expressions (), std::vector < std::string >({ "soundEvent.m_rawSound" }));
	}

	// Each failing kit step: the invalid handle, no capture, no channel left playing.
	const char* steps [] = { "System::playSound", "System::createDSP", "Channel::addDSP", "System::createDSPByType" };
	// The chain is needed for the last step in the list: its units are made by type, while the
	// capturing unit is a custom one.
	std::unique_ptr < DspEffect > chain ( LowpassThenCompressor ());
	for ( const char* step : steps ) {
		FailNext ( step, RESULT_MEMORY );
		EXPECT_FALSE ( mManager.PlayRawSound ( tone, chain.get (), false ).IsValid ()) << step;
		EXPECT_EQ ( mManager.GetCaptureBuffer (), nullptr ) << step;
		Channel* first = nullptr;
		bool playing = true;
		// Nothing else is playing at this point, so a channel left over from the failed start
		// would be found at index 0. The flag starts out true so that the kit has to clear it.
		mManager.GetLowLevel ()->getChannel ( 0, &first );
		first->isPlaying ( &playing );
		EXPECT_FALSE ( playing ) << step;
		// Removes a fault that was not used up, so it can't strike in the next round.
		ClearFaults ();
	}

	// One capture at a time.
	EXPECT_TRUE ( mManager.PlayRawSound ( tone, nullptr, false ).IsValid ());
	EXPECT_FALSE ( mManager.PlayRawSound ( tone, nullptr, false ).IsValid ());

	// Saved because destroying the tone clears the event's pointer, which also makes TearDown skip
	// it. The stale event then carries a sound that no longer exists into a manager that has
	// ended.
	Sound* sound = tone.GetSound ();
	mManager.DestroyRawSound ( tone );
	mManager.Finalize ();
	Event stale ( sound, "stale" );
	EXPECT_FALSE ( mManager.PlayRawSound ( stale, nullptr, false ).IsValid ());
}

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, RecordingMonitorsTheInputAndHandsItOver ) {
	// The simulated input delivers bin 512, which is 1500 Hz, the value expected from the monitor
	// further down.
	const RecordDriverDesc drivers [] = { { "Bench", kRATE, 512 * 2.9296875f, 0.5f } };
	SetRecordDrivers ( drivers, 1 );
	EXPECT_EQ ( mManager.GetInputDominantFrequency (), 0.0f );

	mManager.StartRecording ();
	ASSERT_TRUE ( mManager.GetRecordedSound ());
	Channel* monitor = mManager.GetMonitorChannel ();
	ASSERT_TRUE ( monitor );
	float volume = 1.0f;
	monitor->getVolume ( &volume );
	// The monitor plays at volume 0, so the input isn't heard, yet its spectrum can still be read.
	EXPECT_EQ ( volume, 0.0f );

	// 19200 frames, enough to fill the spectrum window of 16384 samples.
	Run ( 400 );
	EXPECT_EQ ( mManager.GetInputDominantFrequency (), 1500.0f );

	Event recorded;
	mManager.StopRecording ( &recorded );
	EXPECT_EQ ( mManager.GetRecordedSound (), nullptr );
	ASSERT_TRUE ( recorded.IsRaw ());
	EXPECT_EQ ( recorded.GetName (), "RecordedSound" );
	// The sound has the full length of the recording buffer, at two bytes per sample, and not the
	// 400 ms that were recorded.
	EXPECT_EQ ( Frames ( recorded ), EventManager::kRECORD_BYTES / 2 );
	bool recording = true;
	mManager.GetLowLevel ()->isRecording ( 0, &recording );
	EXPECT_FALSE ( recording );

	// Releasing the sound ends its monitoring.
	mManager.DestroyRawSound ( recorded );
	EXPECT_EQ ( mManager.GetMonitorChannel (), nullptr );
	EXPECT_EQ ( mManager.GetInputDominantFrequency (), 0.0f );

	// Without a record the recording is released at once.
	mManager.StartRecording ();
	mManager.StopRecording ( nullptr );
	EXPECT_EQ ( mManager.GetRecordedSound (), nullptr );
	EXPECT_EQ ( mManager.GetMonitorChannel (), nullptr );
}

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, StoppingARecordingNeverStartedOrWithoutInputsChangesNothing ) {
	Event untouched ( "kgetest/main/tone" );
	mManager.StopRecording ( &untouched );
	EXPECT_FALSE ( untouched.IsRaw ());
	EXPECT_EQ ( untouched.GetName (), "kgetest/main/tone" );

	SetRecordDrivers ( nullptr, 0 );
	mManager.StartRecording ();
	EXPECT_EQ ( mManager.GetRecordedSound (), nullptr );
	// The fault is set before the drivers return, so this second start has an input but fails at
	// recording. No recorded sound may be left behind.
	FailNext ( "System::recordStart", RESULT_MEMORY );
	ResetRecordDrivers ();
	mManager.StartRecording ();
	EXPECT_EQ ( mManager.GetRecordedSound (), nullptr );
}

//----------------------------------------------------------------//
// A spectrum that can't be read is logged with the kit's text; the process goes on.
TEST_F ( RawSoundsTest, AFailedSpectrumReadIsLoggedAndAnswersItsFallback ) {
	mManager.StartRecording ();
	Run ( 100 );
	// The fault strikes once: the first read answers 0, and the second finds the 750 Hz of the
	// default input.
	FailNext ( "Channel::getSpectrum", RESULT_MEMORY );
	EXPECT_EQ ( mManager.GetInputDominantFrequency (), 0.0f );
	EXPECT_TRUE ( Logged ( std::string ( "FMOD error! (43) " ) + ErrorString ( RESULT_MEMORY )));
	EXPECT_EQ ( mManager.GetInputDominantFrequency (), 750.0f );
	mManager.StopRecording ( nullptr );

	EventInstance* record = PlayRaw ( Tone ( 256, 0.5f, kRATE ), nullptr );
	ASSERT_TRUE ( record );
	Run ( 100 );
	FailNext ( "Channel::getSpectrum", RESULT_MEMORY );
	// A record answers -1 for a failed read, which keeps it apart from the 0 that silence gives
	// below. The input's fallback is 0 instead.
	EXPECT_EQ ( record->GetDominantFrequency (), -1.0f );
	EXPECT_TRUE ( Logged ( "Couldn't get spectrum of sound channel: tone" ));

	record->Stop ( true );
	// Takes the capture buffer away, since the next play would otherwise be refused. The new event
	// lives in mTones so that TearDown releases its sound.
	mManager.MakeProcessedSound ( mTones.emplace_back ());

	// Silence has no peak above the floor: bin 0.
	record = PlayRaw ( Tone ( 256, 0.0f, kRATE ), nullptr );
	ASSERT_TRUE ( record );
	Run ( 400 );
	EXPECT_EQ ( record->GetDominantFrequency (), 0.0f );
}

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, SamplesCopyAndDownsampleOnlyFromRawSounds ) {
	Event& tone = Tone ( 100, 0.5f, 48 );
	std::vector < u8 > bytes;
	tone.Copy ( bytes );
	EXPECT_EQ ( bytes.size (), 96u );

	struct Case { int mDivisor; size_t mSamples; };
	// The divisor is a target rate, and the step is a whole-number division: 48000 / 8000 takes
	// every 6th of the 48 samples and leaves 8. For 24001 the quotient is 1, so all 48 stay.
	const Case cases [] = { { 8000, 8 }, { 48000, 48 }, { 4000, 4 }, { 24001, 48 } };
	std::vector < s16 > source = ToneSamples ( 100, 0.5f, 48 );
	for ( const Case& test : cases ) {
		tone.Downsample ( mManager, bytes, test.mDivisor );
		ASSERT_EQ ( bytes.size (), 2 * test.mSamples ) << test.mDivisor;
		size_t step = 48 / test.mSamples;
		// The second output sample equals source [ step ], for example source [ 6 ] at 8000, so
		// samples are picked and not averaged.
		EXPECT_EQ ((( const s16* )bytes.data ())[ 1 ], source [ step ]) << test.mDivisor;
	}

	// Zero, a negative rate and one above the sound's own are refused. bytes still holds the last
	// good result at first, so the check also shows that it gets cleared.
	const int badDivisors [] = { 0, -5, 48001 };
	for ( int divisor : badDivisors ) {
		tone.Downsample ( mManager, bytes, divisor );
		EXPECT_TRUE ( bytes.empty ()) << divisor;
	}
	EXPECT_TRUE ( Logged ( "Can't downsample 48000 Hz by 0." ));

	Event designed ( "kgetest/main/tone" );
	designed.Copy ( bytes );
	designed.Downsample ( mManager, bytes, 8000 );
	EXPECT_TRUE ( Logged ( "Can only copy into raw sounds." ));
	EXPECT_TRUE ( Logged ( "Can only downsample raw sounds." ));
	mManager.DestroyRawSound ( designed );
	EXPECT_TRUE ( Logged ( "Tried to destroy non-raw sound: kgetest/main/tone" ));
}

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, FurtherControlsReachEveryChannel ) {
	EventInstance* record = PlayRaw ( Tone ( 256, 0.5f, kRATE / 10 ), nullptr );
	ASSERT_TRUE ( record );
	Channel* channel = ChannelOf ( record );
	u32 ms = 0;

	// Times are set in seconds and read in milliseconds. GetElapsed is a fraction of the length:
	// 50 of 100 ms give 0.5.
	record->SetTime ( 0.05f );
	EXPECT_EQ ( record->GetTime ( false ), 50u );
	EXPECT_FLOAT_EQ ( record->GetElapsed (), 0.5f );
	EXPECT_FLOAT_EQ ( record->GetLength (), 0.1f );
	EXPECT_FALSE ( record->IsLoading ());

	// An end of -1 stands for the end of the sound, read back as 100 ms.
	record->SetLoopPoints ( 0.01f, -1.0f );
	u32 start = 0;
	channel->getLoopPoints ( &start, TIMEUNIT_MS, &ms, TIMEUNIT_MS );
	EXPECT_EQ ( start, 10u );
	EXPECT_EQ ( ms, 100u );
	{
		AssertCapture asserts;
		// A negative start, an end of -2 and a negative time each trip one assertion. The loop
		// start of 10 ms and the position of 50 ms stay as they were.
		record->SetLoopPoints ( -1.0f, 0.05f );
		record->SetLoopPoints ( 0.0f, -2.0f );
		record->SetTime ( -1.0f );
		EXPECT_EQ ( asserts.Expressions ().size (), 3u );
	}
	channel->getLoopPoints ( &start, TIMEUNIT_MS, &ms, TIMEUNIT_MS );
	EXPECT_EQ ( start, 10u );
	EXPECT_EQ ( record->GetTime ( false ), 50u );

	record->Set3DOcclusion ( 0.7f );
	record->Set3DPanLevel ( 0.3f );
	float direct = 0.0f;
	float reverb = 1.0f;
	float pan = 0.0f;
	channel->get3DOcclusion ( &direct, &reverb );
	channel->get3DPanLevel ( &pan );
	EXPECT_FLOAT_EQ ( direct, 0.7f );
	EXPECT_EQ ( reverb, 0.0f );
	EXPECT_FLOAT_EQ ( pan, 0.3f );

	const float left [ 6 ] = { 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f };
	const float right [ 6 ] = { 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.25f };
	record->SetSpeakerLevels ( left, right );
	float read [ 6 ] = {};
	// The right array is read back under index 1 and the left one under index 0. Element 5 tells
	// them apart, being 0.25 in right and 0 in left.
	channel->getSpeakerLevels ( 1, read, 6 );
	EXPECT_EQ ( read [ 5 ], 0.25f );
	channel->getSpeakerLevels ( 0, read, 6 );
	EXPECT_EQ ( read [ 2 ], 0.5f );

	// A start 100 ms from now holds the channel back.
	record->Schedule ( 100, true );
	Run ( 60 );
	EXPECT_EQ ( record->GetTime ( false ), 0u );
	Run ( 60 );
	// 120 ms after scheduling, 20 ms have played. The position counts from the start of the sound
	// and not from the 50 ms set earlier.
	EXPECT_EQ ( record->GetTime ( false ), 20u );
	// With false the delay sets the end: the channel stops after 30 ms although the tone has 80 ms
	// left.
	record->Schedule ( 30, false );
	Run ( 40 );
	EXPECT_FALSE ( record->m_pInternalData );
}

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, FurtherControlsOnEventsAndWithoutAKitObject ) {
	Event pair ( "kgetest/main/pair" );
	Handle < EventInstance > handle = mManager.PlayEvent2D ( pair, false );
	EventInstance* record = handle.Resolve ();
	ASSERT_TRUE ( record );
	// 0.4 s into an event of 2 s gives the fraction 0.2 below.
	record->SetTime ( 0.4f );
	EXPECT_EQ ( record->GetTime ( true ), 400u );
	EXPECT_FLOAT_EQ ( record->GetElapsed (), 0.2f );
	EXPECT_TRUE ( Logged ( "GetElapsed() called on a EventInstance with more than 1 sub-sound. May yield inaccurate results." ));
	EXPECT_FLOAT_EQ ( record->GetLength (), 2.0f );
	record->Set3DOcclusion ( 0.4f );
	float direct = 0.0f;
	(( SoundEvent* )record->m_pInternalData )->get3DOcclusion ( &direct, nullptr );
	EXPECT_FLOAT_EQ ( direct, 0.4f );
	EXPECT_EQ ( record->GetDominantFrequency (), -1.0f );

	// Built with a null kit object. The setters must then do nothing, and the getters answer their
	// fallbacks: -1 for elapsed and frequency, 0 for length and an empty name.
	EventInstance idle ( &mManager, Event ( "kgetest/main/pair" ), nullptr, false );
	idle.SetTime ( 1.0f );
	idle.Schedule ( 10, true );
	idle.SetLoopPoints ( 0.0f, -1.0f );
	idle.Set3DOcclusion ( 1.0f );
	idle.Set3DPanLevel ( 1.0f );
	EXPECT_EQ ( idle.GetElapsed (), -1.0f );
	EXPECT_EQ ( idle.GetLength (), 0.0f );
	EXPECT_EQ ( idle.GetSubSoundName (), "" );
	EXPECT_FALSE ( idle.IsLoading ());
	EXPECT_EQ ( idle.GetDominantFrequency (), -1.0f );
}

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, TheSubSoundNameIsCutAtThirtyOneCharacters ) {
	CreateSoundInfo info;
	info.mLength = 96;
	info.mNumChannels = 1;
	info.mFormat = SOUND_FORMAT_PCM16;
	info.mDefaultFrequency = kRATE;
	Sound* sound = nullptr;
	// In this mode the first argument supplies the sound's name and no sample data. The name is
	// longer than 31 characters, so the expected text ends after the first letter of "than".
	ASSERT_EQ ( mManager.GetLowLevel ()->createSound ( "a-take-with-a-name-far-longer-than-the-limit", MODE_OPENUSER, &info, &sound ), RESULT_OK );
	mTones.emplace_back ( sound, "named" );
	EventInstance* record = PlayRaw ( mTones.back (), nullptr );
	ASSERT_TRUE ( record );
	EXPECT_EQ ( record->GetSubSoundName (), "a-take-with-a-name-far-longer-t" );
}

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, TheOcclusionBoxIsAUnitCubeOfSixOccludingFaces ) {
	Geometry* box = mManager.CreateOcclusionBox ();
	ASSERT_TRUE ( box );
	int polygons = 0;
	box->getNumPolygons ( &polygons );
	ASSERT_EQ ( polygons, 6 );
	struct Face { int mAxis; float mValue; };
	// Expected polygon order, as the axis and the value shared by a face's four corners: both
	// faces of x, then y, then z. Changing the order in which the box adds its faces breaks this
	// table.
	const Face faces [ 6 ] = { { 0, 0.5f }, { 0, -0.5f }, { 1, 0.5f }, { 1, -0.5f }, { 2, 0.5f }, { 2, -0.5f } };
	for ( int i = 0; i < 6; ++i ) {
		int vertices = 0;
		float direct = 0.0f;
		float reverb = 0.0f;
		bool doubleSided = false;
		box->getPolygonNumVertices ( i, &vertices );
		box->getPolygonAttributes ( i, &direct, &reverb, &doubleSided );
		EXPECT_EQ ( vertices, 4 );
		EXPECT_EQ ( direct, 1.0f );
		EXPECT_EQ ( reverb, 1.0f );
		EXPECT_TRUE ( doubleSided );
		for ( int v = 0; v < 4; ++v ) {
			Vector corner = {};
			box->getPolygonVertex ( i, v, &corner );
			const float coords [ 3 ] = { corner.x, corner.y, corner.z };
			EXPECT_EQ ( coords [ faces [ i ].mAxis ], faces [ i ].mValue ) << i << " " << v;
			// With every coordinate at 0.5 or -0.5, each vertex is a corner of a cube with edge 1
			// around the origin.
			for ( float c : coords ) EXPECT_EQ ( std::fabs ( c ), 0.5f );
		}
	}
	box->release ();

	// The second fault strikes when the geometry already exists, and the caller must still get
	// null instead of a partly built box.
	const char* steps [] = { "System::createGeometry", "Geometry::addPolygon" };
	for ( const char* step : steps ) {
		FailNext ( step, RESULT_MEMORY );
		EXPECT_EQ ( mManager.CreateOcclusionBox (), nullptr ) << step;
	}
	mManager.Finalize ();
	EXPECT_EQ ( mManager.CreateOcclusionBox (), nullptr );
}

//----------------------------------------------------------------//
TEST_F ( RawSoundsTest, AChainClonesOneDescriptorAndStopsAtAFailingUnit ) {
	std::unique_ptr < DspEffect > chain ( new HighpassEffect ( 300.0f, 2.0f ));
	chain->m_pNext = new NormalizeEffect ();
	chain->m_pNext->m_pNext = new PitchShiftEffect ( 1.5f );

	// Clone copies the head alone: the copy has the same concrete type and parameters but no
	// successor, so cloning a whole chain takes one call per unit.
	std::unique_ptr < DspEffect > copy ( chain->Clone ());
	EXPECT_EQ ( copy->m_pNext, nullptr );
	HighpassEffect* highpass = dynamic_cast < HighpassEffect* >( copy.get ());
	ASSERT_TRUE ( highpass );
	EXPECT_EQ ( highpass->m_afParams [ 0 ], 300.0f );
	EXPECT_EQ ( highpass->m_afParams [ 1 ], 2.0f );

	Event& tone = Tone ( 256, 0.5f, kRATE );
	Channel* channel = nullptr;
	ASSERT_EQ ( mManager.GetLowLevel ()->playSound ( CHANNEL_FREE, tone.GetSound (), true, &channel ), RESULT_OK );
	EXPECT_EQ ( chain->ApplyChain ( channel ), channel );
	EXPECT_EQ ( UnitTypes ( channel ), std::vector < int >({ DSP_TYPE_HIGHPASS, DSP_TYPE_NORMALIZE, DSP_TYPE_PITCHSHIFT }));
	DSP* pitch = nullptr;
	float values [ 2 ] = {};
	channel->getDSP ( 2, &pitch );
	pitch->getParameter ( 0, &values [ 0 ]);
	pitch->getParameter ( 1, &values [ 1 ]);
	EXPECT_EQ ( values [ 0 ], 1.5f );
	// The constructor was given the pitch alone, so 256 is the effect's own default for its second
	// parameter.
	EXPECT_EQ ( values [ 1 ], 256.0f );
	channel->stop ();

	// The second unit can't be added: the chain answers none, the first unit stays.
	ASSERT_EQ ( mManager.GetLowLevel ()->playSound ( CHANNEL_FREE, tone.GetSound (), true, &channel ), RESULT_OK );
	FailNext ( "Channel::addDSP", RESULT_MEMORY, 1 );
	EXPECT_EQ ( chain->m_pNext->ApplyChain ( channel ), nullptr );
	EXPECT_EQ ( chain->ApplyChain ( nullptr ), nullptr );
	// After the failed apply the channel holds no units. The same chain then goes on in full,
	// which shows that the failure left its descriptors usable.
	EXPECT_TRUE ( UnitTypes ( channel ).empty ());
	EXPECT_EQ ( chain->ApplyChain ( channel ), channel );
	EXPECT_EQ ( UnitTypes ( channel ).size (), 3u );
}
