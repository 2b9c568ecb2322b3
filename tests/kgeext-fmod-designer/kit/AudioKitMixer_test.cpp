/*
 * Checks the sample-level side of the audio kit: spectra, built-in and custom units, channel life,
 * delays, recording, PCM sounds and geometry. Most tests generate a sine in memory, play it on a
 * channel, advance the manual clock and call update, which mixes the elapsed time; results are
 * then read from the channel's spectrum, a tapped copy of the samples or the END callback. Tones
 * are mostly placed on exact spectrum bins, so their level can be compared with the amplitude they
 * were made with. The fixture releases the sounds listed in mSounds, so a test that releases one
 * itself must clear that list first.
 */
#include "kgeext-fmod-designer/kit/AudioKitDSP.h"
#include "kgeext-fmod-designer/kit/AudioKitGeometry.h"
#include "kgeext-fmod-designer/kit/AudioKitSpectrum.h"
#include "kgeext-fmod-designer/kit/AudioKitSystem.h"
#include "support/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace audiokit;

namespace {

constexpr int kRATE = 48000;
constexpr int kVALUES = SPECTRUM_MAX_VALUES;
// The width of one bin. A spectrum of kVALUES values is taken from twice as many samples, here
// 8192 from 16384. Bin 256 is then 750 Hz.
constexpr float kBIN_HZ = ( float )kRATE / ( 2 * kVALUES );    // 2.9296875 Hz

//----------------------------------------------------------------//
std::vector < s16 > ToneSamples ( float hz, float amplitude, u32 frames ) {
	std::vector < s16 > samples ( frames );
	for ( u32 i = 0; i < frames; ++i ) {
		// An amplitude of 1 maps to 32767, the largest 16-bit value, so anything above 1 would not
		// fit in the cast. The phase starts at 0, so sample 0 is silent and two tones made with
		// equal arguments match sample for sample.
		samples [ i ] = ( s16 )std::lround ( amplitude * 32767.0 * std::sin ( 2.0 * M_PI * hz * i / kRATE ));
	}
	return samples;
}

//----------------------------------------------------------------//
CreateSoundInfo PcmInfo ( u32 bytes ) {
	CreateSoundInfo info;
	// Counted in bytes, not frames: mono 16-bit sound takes 2 bytes a frame, so 4800 frames need
	// 9600.
	info.mLength = bytes;
	info.mNumChannels = 1;
	info.mFormat = SOUND_FORMAT_PCM16;
	info.mDefaultFrequency = kRATE;
	return info;
}

// Remembers channel callbacks in function-local statics, since the callback is a plain function
// with no fixture to write to. SetUp resets both values for each test.
struct Ended {
	static int& Count () { static int count = 0; return count; }
	static void*& UserData () { static void* data = nullptr; return data; }
	static Result Callback ( Channel* channel, int kind, void* data1, void* data2 ) {
		if ( kind == CHANNEL_CALLBACK_END ) ++Count ();
		// Stored for every kind of callback, while only END is counted, so this holds the user
		// data of whichever call came last.
		UserData () = data1;
		return RESULT_OK;
	}
};

// A system of 16 channels on the manual clock, mixing mono PCM at 48000 Hz.
class AudioKitMixerTest : public ::testing::Test {
protected:

	// Stands before the system so that it is constructed first and destroyed last.
	KitClock            mClock;
	System              mSystem;
	std::vector < Sound* > mSounds;

	void SetUp () override {
		ASSERT_EQ ( mSystem.Init ( 16, 0 ), RESULT_OK );
		Ended::Count () = 0;
		Ended::UserData () = nullptr;
	}

	void TearDown () override {
		// Runs while the system member is still alive. A sound that a test has already released
		// must not be in the list any more, or it would be released twice.
		for ( Sound* sound : mSounds ) {
			sound->release ();
		}
		ResetRecordDrivers ();
		ClearFaults ();
	}

	Sound* Tone ( float hz, float amplitude, u32 frames ) {
		std::vector < s16 > samples = ToneSamples ( hz, amplitude, frames );
		CreateSoundInfo info = PcmInfo ( frames * 2 );
		Sound* sound = nullptr;
		EXPECT_EQ ( mSystem.createSound (( const char* )samples.data (), MODE_OPENMEMORY | MODE_OPENRAW, &info, &sound ), RESULT_OK );
		mSounds.push_back ( sound );
		return sound;
	}

	Channel* Play ( Sound* sound ) {
		Channel* channel = nullptr;
		EXPECT_EQ ( mSystem.playSound ( CHANNEL_FREE, sound, false, &channel ), RESULT_OK );
		return channel;
	}

	// Moves the clock in one step and then mixes it all in a single update. A test that wants to
	// look at a moment in between has to call this more than once.
	void Run ( u64 ms ) {
		KitClock::Advance ( ms );
		EXPECT_EQ ( mSystem.update (), RESULT_OK );
	}

	static std::vector < float > Spectrum ( Channel* channel ) {
		// Filled with zeros, so a failed call reads as silence and shows up in the level checks
		// too.
		std::vector < float > values ( kVALUES, 0.0f );
		EXPECT_EQ ( channel->getSpectrum ( values.data (), kVALUES, 0, DSP_FFT_WINDOW_HANNING ), RESULT_OK );
		return values;
	}

	static int PeakBin ( const std::vector < float >& values ) {
		// Gives the first of equal maxima, so complete silence reads as bin 0.
		return ( int )( std::max_element ( values.begin (), values.end ()) - values.begin ());
	}

	// Sets the values to parameters 0, 1, 2 and so on in list order. Parameters beyond the list
	// keep their defaults, and an empty list leaves them all alone.
	DSP* Unit ( int type, std::initializer_list < float > params ) {
		DSP* dsp = nullptr;
		EXPECT_EQ ( mSystem.createDSPByType ( type, &dsp ), RESULT_OK );
		int index = 0;
		for ( float value : params ) {
			EXPECT_EQ ( dsp->setParameter ( index++, value ), RESULT_OK );
		}
		return dsp;
	}
};

} // namespace

//----------------------------------------------------------------//
TEST ( AudioKitSpectrum, ASineOnABinReadsItsAmplitudeThereUnderEveryWindow ) {
	// The sine makes exactly 256 cycles in the 16384 samples, so it falls on the centre of one
	// bin. With a fractional number of cycles the energy would spread to neighbouring bins and the
	// reading would depend on the window.
	const int bin = 256;
	std::vector < float > samples ( 2 * kVALUES );
	for ( size_t i = 0; i < samples.size (); ++i ) {
		samples [ i ] = 0.5f * ( float )std::sin ( 2.0 * M_PI * bin * ( double )i / ( double )samples.size ());
	}
	for ( int window : { DSP_FFT_WINDOW_RECT, DSP_FFT_WINDOW_TRIANGLE, DSP_FFT_WINDOW_HAMMING, DSP_FFT_WINDOW_HANNING }) {
		std::vector < float > values ( kVALUES );
		ASSERT_EQ ( ComputeSpectrum ( samples.data (), kVALUES, window, values.data ()), RESULT_OK );
		EXPECT_EQ ( std::max_element ( values.begin (), values.end ()) - values.begin (), bin ) << window;
		// The same 0.5 is expected under all four windows, although each of them weakens the
		// samples differently. ComputeSpectrum therefore has to make up for the window's own gain.
		EXPECT_NEAR ( values [ bin ], 0.5f, 0.01f ) << window;
		EXPECT_LT ( values [ bin / 2 ], 0.01f ) << window;
	}
}

//----------------------------------------------------------------//
TEST ( AudioKitSpectrum, RefusesCountsAndWindowsItCantRead ) {
	// Long enough for the largest count tried: 2 * kVALUES values would need 4 * kVALUES samples.
	// A count that slipped through would fail the check rather than read past the buffer.
	std::vector < float > samples ( 4 * kVALUES, 0.0f );
	std::vector < float > values ( 2 * kVALUES );
	struct Case { int mValues; int mWindow; };
	// The first five have a bad count: none, one, one that is no power of two, one above the
	// maximum and a negative one. The last two have a good count with window numbers just outside
	// 0 to 3.
	const Case cases [] = { { 0, 0 }, { 1, 0 }, { 100, 0 }, { 2 * kVALUES, 0 }, { -8, 0 }, { 64, -1 }, { 64, 4 } };
	for ( const Case& test : cases ) {
		EXPECT_EQ ( ComputeSpectrum ( samples.data (), test.mValues, test.mWindow, values.data ()), RESULT_INVALID_PARAM ) << test.mValues << " " << test.mWindow;
	}
	EXPECT_EQ ( ComputeSpectrum ( samples.data (), 64, 0, values.data ()), RESULT_OK );
	EXPECT_EQ ( values [ 3 ], 0.0f );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitMixerTest, AChannelsSpectrumPeaksAtItsTonesBin ) {
	// A 750 Hz tone of one second, longer than the time run below, so the channel is still playing
	// when its spectrum is read.
	Channel* channel = Play ( Tone ( 256 * kBIN_HZ, 0.5f, kRATE ));
	// Nothing mixed yet reads as silence.
	std::vector < float > silence = Spectrum ( channel );
	EXPECT_EQ ( *std::max_element ( silence.begin (), silence.end ()), 0.0f );

	// 500 ms is 24000 frames, more than the 16384 that the spectrum needs. Below about 342 ms part
	// of its input would still be silence and the level would read too low.
	Run ( 500 );
	std::vector < float > values = Spectrum ( channel );
	EXPECT_EQ ( PeakBin ( values ), 256 );
	EXPECT_NEAR ( values [ 256 ], 0.5f, 0.01f );

	float few [ 64 ];
	EXPECT_EQ ( channel->getSpectrum ( few, 64, 1, DSP_FFT_WINDOW_RECT ), RESULT_INVALID_PARAM );
	// The buffer holds just 64 floats, so this count has to be refused before anything is written.
	// The call above asks for channel 1 of a mono sound, which has only channel 0.
	EXPECT_EQ ( channel->getSpectrum ( few, 2 * kVALUES, 0, DSP_FFT_WINDOW_RECT ), RESULT_INVALID_PARAM );
	FailNext ( "Channel::getSpectrum", RESULT_MEMORY );
	// The arguments are good here, so the memory error can only come from the injected fault.
	EXPECT_EQ ( channel->getSpectrum ( few, 64, 0, DSP_FFT_WINDOW_RECT ), RESULT_MEMORY );
}

//----------------------------------------------------------------//
// Each unit's effect on a tone: the level at the tone's bin (or where the
// tone went) against the tone's own amplitude.
TEST_F ( AudioKitMixerTest, BuiltInUnitsShapeTheToneAsTheirParametersSay ) {
	struct Case {
		const char*     mName;
		int             mType;
		std::vector < float > mParams;
		// The bin the tone is made on. It differs from mHeardBin only when the unit moves the
		// tone, as the pitch shift does from 256 to 512.
		int             mToneBin;
		float           mAmplitude;
		int             mHeardBin;
		float           mMin;
		float           mMax;
	};
	// Bins 128, 256, 512 and 3200 are 375, 750, 1500 and 9375 Hz, so each filter tone lies well to
	// one side of its cutoff. Read as decibels, the compressor's -12 is about 0.25 of full scale:
	// 0.9 is above it and comes down, 0.1 is below and stays. The third value of normalize caps
	// the gain when it is 2, giving 0.1 * 2 = 0.2, while 0 lets the tone rise to about 1.
	const Case cases [] = {
		{ "lowpass passes below",   DSP_TYPE_LOWPASS,    { 2000.0f, 1.0f },   128, 0.5f, 128, 0.45f, 0.55f },
		{ "lowpass cuts above",     DSP_TYPE_LOWPASS,    { 500.0f, 1.0f },   3200, 0.5f, 3200, 0.0f, 0.01f },
		{ "highpass passes above",  DSP_TYPE_HIGHPASS,   { 500.0f, 1.0f },   3200, 0.5f, 3200, 0.45f, 0.55f },
		{ "highpass cuts below",    DSP_TYPE_HIGHPASS,   { 5000.0f, 1.0f },   128, 0.5f, 128, 0.0f, 0.01f },
		{ "compressor holds",       DSP_TYPE_COMPRESSOR, { -12.0f, 50.0f, 50.0f, 0.0f }, 256, 0.9f, 256, 0.2f, 0.5f },
		{ "compressor leaves quiet", DSP_TYPE_COMPRESSOR, { -12.0f, 50.0f, 50.0f, 0.0f }, 256, 0.1f, 256, 0.09f, 0.11f },
		{ "normalize raises",       DSP_TYPE_NORMALIZE,  { 0.0f, 0.0f, 0.0f }, 256, 0.1f, 256, 0.9f, 1.05f },
		{ "normalize limits",       DSP_TYPE_NORMALIZE,  { 0.0f, 0.0f, 2.0f }, 256, 0.1f, 256, 0.18f, 0.22f },
		{ "pitch up an octave",     DSP_TYPE_PITCHSHIFT, { 2.0f, 1024.0f },    256, 0.5f, 512, 0.2f, 0.6f },
	};
	for ( const Case& test : cases ) {
		Channel* channel = Play ( Tone ( test.mToneBin * kBIN_HZ, test.mAmplitude, kRATE ));
		DSP* dsp = nullptr;
		ASSERT_EQ ( mSystem.createDSPByType ( test.mType, &dsp ), RESULT_OK );
		for ( size_t i = 0; i < test.mParams.size (); ++i ) {
			EXPECT_EQ ( dsp->setParameter (( int )i, test.mParams [ i ]), RESULT_OK ) << test.mName;
		}
		ASSERT_EQ ( channel->addDSP ( dsp ), RESULT_OK );
		// 600 ms is 28800 frames, about 259 ms more than one spectrum needs, which gives the
		// filters and envelopes time to settle. It is also less than the tone's one second, so the
		// channel hasn't ended.
		Run ( 600 );
		std::vector < float > values = Spectrum ( channel );
		EXPECT_GE ( values [ test.mHeardBin ], test.mMin ) << test.mName;
		EXPECT_LE ( values [ test.mHeardBin ], test.mMax ) << test.mName;
		// The peak is compared only where a clear tone should remain. A filtered-out tone leaves
		// no meaningful peak, and the quiet compressor case with its minimum of 0.09 is left out
		// by this limit as well.
		if ( test.mMin > 0.1f ) {
			EXPECT_EQ ( PeakBin ( values ), test.mHeardBin ) << test.mName;
		}
		channel->stop ();
	}
}

//----------------------------------------------------------------//
TEST_F ( AudioKitMixerTest, UnitsKeepTheirDefaultsAndRefuseValuesOutOfRange ) {
	// mDefault0 is the default of parameter 0, whichever parameter mIndex picks for the bad value.
	// In the highpass case parameter 0 must read 5000, while 11 is refused by parameter 1.
	struct Case { int mType; int mCount; float mDefault0; int mIndex; float mBad; };
	// The compressor appears twice: once with a value out of range, and once with index 4, the
	// first past its four parameters, where the value 0 itself isn't the problem. NaN needs a case
	// of its own because it fails every ordered comparison, so a plain test for too small or too
	// large would let it through.
	const Case cases [] = {
		{ DSP_TYPE_LOWPASS,     2, 5000.0f, 0, 5.0f },
		{ DSP_TYPE_HIGHPASS,    2, 5000.0f, 1, 11.0f },
		{ DSP_TYPE_NORMALIZE,   3, 5000.0f, 1, 1.5f },
		{ DSP_TYPE_PITCHSHIFT,  2, 1.0f,    0, 4.0f },
		{ DSP_TYPE_COMPRESSOR,  4, 0.0f,    0, 3.0f },
		{ DSP_TYPE_COMPRESSOR,  4, 0.0f,    4, 0.0f },
		{ DSP_TYPE_LOWPASS,     2, 5000.0f, 0, NAN },
	};
	for ( const Case& test : cases ) {
		DSP* dsp = nullptr;
		ASSERT_EQ ( mSystem.createDSPByType ( test.mType, &dsp ), RESULT_OK );
		int count = 0;
		float value = -1.0f;
		int type = -1;
		dsp->getNumParameters ( &count );
		dsp->getParameter ( 0, &value );
		dsp->getType ( &type );
		EXPECT_EQ ( count, test.mCount );
		EXPECT_EQ ( value, test.mDefault0 );
		EXPECT_EQ ( type, test.mType );
		EXPECT_EQ ( dsp->setParameter ( test.mIndex, test.mBad ), RESULT_INVALID_PARAM ) << test.mType << " " << test.mIndex;
		// Released by hand because this unit was never added to a channel. Units that are added go
		// back together with their channel.
		dsp->release ();
	}
	DSP* dsp = nullptr;
	EXPECT_EQ ( mSystem.createDSPByType ( 99, &dsp ), RESULT_UNSUPPORTED );
	// An unknown type must not leave anything in the output pointer.
	EXPECT_EQ ( dsp, nullptr );
	FailNext ( "System::createDSPByType", RESULT_MEMORY );
	EXPECT_EQ ( mSystem.createDSPByType ( DSP_TYPE_LOWPASS, &dsp ), RESULT_MEMORY );
}

//----------------------------------------------------------------//
namespace {
// A custom unit that passes its input on unchanged and keeps a copy of it. The statics outlive a
// test, so whoever uses them has to clear the samples first.
struct Copied {
	static std::vector < float >& Samples () { static std::vector < float > samples; return samples; }
	static void*& UserData () { static void* data = nullptr; return data; }
	static Result Read ( DSPState* state, float* in, float* out, unsigned int length, int inChannels, int outChannels ) {
		state->mInstance->getUserData ( &UserData ());
		// Appends block after block, so the list ends up as the whole stream in order. Taking just
		// length values is right for mono only; with more channels a block would hold length times
		// the channel count.
		Samples ().insert ( Samples ().end (), in, in + length );
		std::copy ( in, in + length, out );
		return RESULT_OK;
	}
};
}

//----------------------------------------------------------------//
TEST_F ( AudioKitMixerTest, UnitsRunInTheOrderTheyWereAddedAndACustomUnitSeesEverySample ) {
	Copied::Samples ().clear ();
	Channel* channel = Play ( Tone ( 3200 * kBIN_HZ, 0.5f, kRATE / 10 ));
	// Added before the tap, and that order is what the test proves: the 9375 Hz tone is far above
	// the 500 Hz cutoff, so the tap should hear next to nothing. Placed the other way round it
	// would record the tone at 0.5.
	ASSERT_EQ ( channel->addDSP ( Unit ( DSP_TYPE_LOWPASS, { 500.0f })), RESULT_OK );
	DSPDescription description = {};
	snprintf ( description.mName, sizeof ( description.mName ), "%s", "Tap" );
	description.mRead = Copied::Read;
	description.mUserData = &mSystem;
	DSP* tap = nullptr;
	ASSERT_EQ ( mSystem.createDSP ( &description, &tap ), RESULT_OK );
	ASSERT_EQ ( channel->addDSP ( tap ), RESULT_OK );
	// A unit that already sits on the channel can't be added a second time.
	EXPECT_EQ ( channel->addDSP ( tap ), RESULT_INVALID_PARAM );

	int count = 0;
	DSP* first = nullptr;
	int type = -1;
	char name [ 32 ];
	channel->getNumDSPs ( &count );
	channel->getDSP ( 0, &first );
	first->getType ( &type );
	tap->getName ( name, sizeof ( name ));
	EXPECT_EQ ( count, 2 );
	EXPECT_EQ ( type, DSP_TYPE_LOWPASS );
	EXPECT_STREQ ( name, "Tap" );

	// Runs for twice the sound's 100 ms. The tap must still have got exactly 4800 samples, so a
	// custom unit isn't fed padding after the sound has run out.
	Run ( 200 );
	// The whole sound, after the lowpass took the tone away.
	ASSERT_EQ ( Copied::Samples ().size (), ( size_t )kRATE / 10 );
	EXPECT_EQ ( Copied::UserData (), &mSystem );
	float loudest = 0.0f;
	// Skips the first 2400 frames, 50 ms, in which the lowpass is still settling and may let part
	// of the tone's onset through.
	for ( size_t i = kRATE / 20; i < Copied::Samples ().size (); ++i ) {
		loudest = std::max ( loudest, std::fabs ( Copied::Samples ()[ i ]));
	}
	EXPECT_LT ( loudest, 0.01f );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitMixerTest, AChannelEndsWhenItsSoundRunsOutIsStoppedOrItsSoundIsReleased ) {
	// Taken before the sound and its unit exist, so that the final comparison covers all the
	// memory they use.
	int before = 0;
	MemoryGetStats ( &before, nullptr );
	Sound* sound = Tone ( 440.0f, 0.5f, kRATE / 10 );     // 100 ms
	Channel* channel = Play ( sound );
	channel->setCallback ( Ended::Callback );
	channel->setUserData ( this );
	// The unit keeps its defaults; it is here so that the memory check at the end covers a unit
	// that belonged to a channel.
	channel->addDSP ( Unit ( DSP_TYPE_COMPRESSOR, {}));

	Run ( 60 );
	u32 position = 0;
	bool playing = false;
	channel->getPosition ( &position, TIMEUNIT_MS );
	EXPECT_EQ ( position, 60u );
	EXPECT_EQ ( Ended::Count (), 0 );
	// Takes the clock to 120 ms, past the sound's 100, and so ends the channel once. The next run
	// shows that later updates don't report the same end again.
	Run ( 60 );
	channel->isPlaying ( &playing );
	EXPECT_FALSE ( playing );
	EXPECT_EQ ( Ended::Count (), 1 );
	EXPECT_EQ ( Ended::UserData (), this );
	Run ( 60 );
	EXPECT_EQ ( Ended::Count (), 1 );

	channel = Play ( sound );
	channel->setCallback ( Ended::Callback );
	channel->stop ();
	// No update stands between the stop and this check, so stop itself makes the callback.
	EXPECT_EQ ( Ended::Count (), 2 );

	channel = Play ( sound );
	channel->setCallback ( Ended::Callback );
	// Emptied before the release below, since TearDown would otherwise release the same sound
	// again.
	mSounds.clear ();
	sound->release ();
	// Releasing a sound that is still playing ends its channel first, with the usual END callback.
	EXPECT_EQ ( Ended::Count (), 3 );
	// The sound's samples and the units went back to the arena.
	int after = 0;
	MemoryGetStats ( &after, nullptr );
	EXPECT_EQ ( after, before );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitMixerTest, DelaysOnTheDSPClockHoldBackTheStartAndEndTheChannel ) {
	Channel* channel = Play ( Tone ( 440.0f, 0.5f, kRATE ));
	channel->setCallback ( Ended::Callback );
	u32 high = 0;
	u32 low = 0;
	// The clock counts samples as one 64-bit number in two halves. The delays below are added to
	// the low half alone, which is right only while the sum doesn't carry into the high half.
	mSystem.getDSPClock ( &high, &low );
	// The start is held back by 4800 samples, or 100 ms, and the end is set at 24000, or 500 ms,
	// both counted from the clock value just read. The sound itself would last a whole second.
	EXPECT_EQ ( channel->setDelay ( DELAYTYPE_DSPCLOCK_START, high, low + kRATE / 10 ), RESULT_OK );
	EXPECT_EQ ( channel->setDelay ( DELAYTYPE_DSPCLOCK_END, high, low + kRATE / 2 ), RESULT_OK );
	EXPECT_EQ ( channel->setDelay ( 7, 0, 0 ), RESULT_INVALID_PARAM );
	u32 readLow = 0;
	channel->getDelay ( DELAYTYPE_DSPCLOCK_START, nullptr, &readLow );
	EXPECT_EQ ( readLow, low + kRATE / 10 );

	Run ( 50 );
	// Starts at 1 so that the 0 expected below must have been written. At 50 ms the channel is
	// still waiting; at 150 ms it has played for 50; at 550 ms the end delay has cut it off about
	// half way through the sound.
	u32 position = 1;
	channel->getPosition ( &position, TIMEUNIT_MS );
	EXPECT_EQ ( position, 0u );
	Run ( 100 );
	channel->getPosition ( &position, TIMEUNIT_MS );
	EXPECT_EQ ( position, 50u );
	Run ( 400 );
	EXPECT_EQ ( Ended::Count (), 1 );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitMixerTest, ARecordingDriverWritesItsToneAsTheClockRuns ) {
	const RecordDriverDesc drivers [] = { { "Bench", kRATE, 1500.0f, 0.25f } };
	SetRecordDrivers ( drivers, 1 );
	int count = 0;
	mSystem.getRecordNumDrivers ( &count );
	EXPECT_EQ ( count, 1 );

	// 9600 bytes are 4800 frames of 16-bit mono, so the recording has room for 100 ms.
	CreateSoundInfo info = PcmInfo ( kRATE / 5 );     // 100 ms
	Sound* sound = nullptr;
	ASSERT_EQ ( mSystem.createSound ( nullptr, MODE_OPENUSER, &info, &sound ), RESULT_OK );
	mSounds.push_back ( sound );
	// There is one driver, so 0 is the only valid index. The refused call must not start anything,
	// as the next one records into the same sound.
	EXPECT_EQ ( mSystem.recordStart ( 1, sound, false ), RESULT_INVALID_PARAM );
	ASSERT_EQ ( mSystem.recordStart ( 0, sound, false ), RESULT_OK );

	Run ( 50 );
	bool recording = false;
	mSystem.isRecording ( 0, &recording );
	EXPECT_TRUE ( recording );
	std::vector < s16 > expected = ToneSamples ( 1500.0f, 0.25f, kRATE / 10 );
	// Frame 2399 is the last one written after 50 ms at 48000 Hz. The tolerance of 1 allows for a
	// different rounding from ToneSamples.
	for ( u32 i : { 1u, 7u, 2399u }) {
		EXPECT_NEAR ( sound->Samples ()[ i ], expected [ i ], 1 ) << i;
	}
	EXPECT_EQ ( sound->Samples ()[ 2400 ], 0 );

	// Without looping it stops at the sound's end.
	Run ( 100 );
	mSystem.isRecording ( 0, &recording );
	EXPECT_FALSE ( recording );
	// Frame 4799 is the sound's last. The clock stands at 150 ms by now, so the recording filled
	// the sound to its very end before it stopped.
	EXPECT_NEAR ( sound->Samples ()[ 4799 ], expected [ 4799 ], 1 );

	// Looping wraps round; a released sound ends its recording.
	ASSERT_EQ ( mSystem.recordStart ( 0, sound, true ), RESULT_OK );
	// 150 ms are 7200 frames for a sound of 4800, so the recording has passed the end once and is
	// half way through its second round.
	Run ( 150 );
	mSystem.isRecording ( 0, &recording );
	EXPECT_TRUE ( recording );
	mSounds.clear ();
	sound->release ();
	mSystem.isRecording ( 0, &recording );
	EXPECT_FALSE ( recording );
	// One more update with the sound gone: the driver must not go on writing into samples that
	// were released.
	Run ( 10 );

	SetRecordDrivers ( nullptr, 0 );
	mSystem.getRecordNumDrivers ( &count );
	EXPECT_EQ ( count, 0 );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitMixerTest, PcmSoundsAreMonoSixteenBitAndAnswerTheirSamples ) {
	struct Case { u32 mMode; bool mData; int mChannels; int mFormat; int mRate; u32 mLength; Result mResult; };
	// Each row breaks one rule: two channels, no format, a rate of 0, one byte where a frame takes
	// two, memory data without the raw flag, and the raw flag without data. The first two are
	// unsupported kinds of sound and the others are bad arguments.
	const Case cases [] = {
		{ MODE_OPENUSER,                    false, 2, SOUND_FORMAT_PCM16, kRATE, 100, RESULT_UNSUPPORTED },
		{ MODE_OPENUSER,                    false, 1, SOUND_FORMAT_NONE,  kRATE, 100, RESULT_UNSUPPORTED },
		{ MODE_OPENUSER,                    false, 1, SOUND_FORMAT_PCM16, 0,     100, RESULT_INVALID_PARAM },
		{ MODE_OPENUSER,                    false, 1, SOUND_FORMAT_PCM16, kRATE, 1,   RESULT_INVALID_PARAM },
		{ MODE_OPENMEMORY,                  true,  1, SOUND_FORMAT_PCM16, kRATE, 100, RESULT_INVALID_PARAM },
		{ MODE_OPENMEMORY | MODE_OPENRAW,   false, 1, SOUND_FORMAT_PCM16, kRATE, 100, RESULT_INVALID_PARAM },
	};
	const s16 data [ 50 ] = { 1, -2, 3 };
	for ( const Case& test : cases ) {
		CreateSoundInfo info = PcmInfo ( test.mLength );
		info.mNumChannels = test.mChannels;
		info.mFormat = test.mFormat;
		info.mDefaultFrequency = test.mRate;
		Sound* sound = nullptr;
		EXPECT_EQ ( mSystem.createSound ( test.mData ? ( const char* )data : nullptr, test.mMode, &info, &sound ), test.mResult ) << test.mMode;
		// A refused sound must leave the output pointer null, so a caller never holds a half-made
		// one.
		EXPECT_EQ ( sound, nullptr );
	}
	Sound* sound = nullptr;
	EXPECT_EQ ( mSystem.createSound ( nullptr, MODE_OPENUSER, nullptr, &sound ), RESULT_INVALID_PARAM );

	CreateSoundInfo info = PcmInfo ( sizeof ( data ));
	ASSERT_EQ ( mSystem.createSound (( const char* )data, MODE_OPENMEMORY | MODE_OPENRAW, &info, &sound ), RESULT_OK );
	mSounds.push_back ( sound );
	int type = 0;
	int format = 0;
	u32 frames = 0;
	u32 bytes = 0;
	sound->getFormat ( &type, &format, nullptr, nullptr );
	sound->getLength ( &frames, TIMEUNIT_PCM );
	sound->getLength ( &bytes, TIMEUNIT_PCMBYTES );
	EXPECT_EQ ( type, SOUND_TYPE_RAW );
	EXPECT_EQ ( format, SOUND_FORMAT_PCM16 );
	EXPECT_EQ ( frames, 50u );
	EXPECT_EQ ( bytes, 100u );

	void* ptr1 = nullptr;
	u32 len1 = 0;
	// Offsets and lengths are in bytes. The lock starts at the second sample, which is -2, and the
	// 1000 bytes asked for are cut to the 98 left in the sound.
	ASSERT_EQ ( sound->lock ( 2, 1000, &ptr1, nullptr, &len1, nullptr ), RESULT_OK );
	EXPECT_EQ ( len1, 98u );
	EXPECT_EQ ((( s16* )ptr1 )[ 0 ], -2 );
	EXPECT_EQ ( sound->unlock ( ptr1, nullptr, len1, 0 ), RESULT_OK );
	// Offset 100 is the end of the sound. Too long a length is shortened, but a start with nothing
	// behind it is refused.
	EXPECT_EQ ( sound->lock ( 100, 2, &ptr1, nullptr, &len1, nullptr ), RESULT_INVALID_PARAM );

	// A sound without samples (an event's) has no PCM length and can't be locked.
	Sound plain ( "plain", 100, {});
	plain.getFormat ( &type, &format, nullptr, nullptr );
	EXPECT_EQ ( format, SOUND_FORMAT_NONE );
	EXPECT_EQ ( plain.getLength ( &frames, TIMEUNIT_PCM ), RESULT_UNSUPPORTED );
	EXPECT_EQ ( plain.lock ( 0, 2, &ptr1, nullptr, &len1, nullptr ), RESULT_UNSUPPORTED );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitMixerTest, ChannelSettingsAreCheckedAndKept ) {
	Channel* channel = Play ( Tone ( 440.0f, 0.5f, kRATE ));
	// Holds 2 and -1 on purpose: levels are pulled into 0 to 1 when stored, so they read back as 1
	// and 0 below, while 0.25 comes back unchanged.
	const float levels [ 6 ] = { 1.0f, 0.5f, 2.0f, -1.0f, 0.0f, 0.25f };
	EXPECT_EQ ( channel->setSpeakerLevels ( 1, levels, 6 ), RESULT_OK );
	EXPECT_EQ ( channel->setSpeakerLevels ( 2, levels, 6 ), RESULT_INVALID_PARAM );
	// The array has six entries, so a count of 7 has to be refused before the levels are read.
	EXPECT_EQ ( channel->setSpeakerLevels ( 0, levels, 7 ), RESULT_INVALID_PARAM );
	float read [ 6 ] = {};
	channel->getSpeakerLevels ( 1, read, 6 );
	EXPECT_EQ ( read [ 2 ], 1.0f );
	EXPECT_EQ ( read [ 3 ], 0.0f );
	EXPECT_EQ ( read [ 5 ], 0.25f );

	struct Case { u32 mStart; u32 mEnd; Result mResult; };
	// The sound lasts 1000 ms, so a loop may end exactly there but not at 1001, and its start must
	// lie before its end. The refused pairs come last, which lets the check below show that 200 to
	// 300 is still in force.
	const Case loops [] = { { 0, 1000, RESULT_OK }, { 200, 300, RESULT_OK }, { 300, 300, RESULT_INVALID_PARAM }, { 0, 1001, RESULT_INVALID_PARAM } };
	for ( const Case& test : loops ) {
		EXPECT_EQ ( channel->setLoopPoints ( test.mStart, TIMEUNIT_MS, test.mEnd, TIMEUNIT_MS ), test.mResult ) << test.mStart << " " << test.mEnd;
	}
	u32 start = 0;
	u32 end = 0;
	channel->getLoopPoints ( &start, TIMEUNIT_MS, &end, TIMEUNIT_MS );
	EXPECT_EQ ( start, 200u );
	EXPECT_EQ ( end, 300u );

	// A local object, so the channel has to leave it before the test returns. Stopping the channel
	// does that, as the count going from 1 to 0 shows.
	ChannelGroup group;
	int count = 0;
	EXPECT_EQ ( channel->setChannelGroup ( &group ), RESULT_OK );
	group.getNumChannels ( &count );
	EXPECT_EQ ( count, 1 );
	channel->stop ();
	group.getNumChannels ( &count );
	EXPECT_EQ ( count, 0 );
	// After the stop the pointer still answers calls, but as a dead handle, whatever the arguments
	// are.
	EXPECT_EQ ( channel->setChannelGroup ( &group ), RESULT_BAD_HANDLE );
	EXPECT_EQ ( channel->addDSP ( nullptr ), RESULT_BAD_HANDLE );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitMixerTest, GeometryTakesPolygonsUpToTheRoomAskedFor ) {
	Geometry* geometry = nullptr;
	EXPECT_EQ ( mSystem.createGeometry ( 0, 4, &geometry ), RESULT_INVALID_PARAM );
	// Room for two polygons and seven vertices in all. Both limits are tested below, so these
	// numbers and the polygons' sizes belong together.
	ASSERT_EQ ( mSystem.createGeometry ( 2, 7, &geometry ), RESULT_OK );
	const Vector quad [ 4 ] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
	const Vector bad [ 3 ] = { { 0, 0, 0 }, { NAN, 0, 0 }, { 1, 1, 0 } };
	int index = -1;
	// Two points make no polygon. This call and the one with the NaN corner must use up none of
	// the room, as the next polygon still gets index 0.
	EXPECT_EQ ( geometry->addPolygon ( 1.0f, 0.5f, true, 2, quad, &index ), RESULT_INVALID_PARAM );
	EXPECT_EQ ( geometry->addPolygon ( 1.0f, 0.5f, true, 3, bad, &index ), RESULT_INVALID_PARAM );
	EXPECT_EQ ( geometry->addPolygon ( 1.0f, 0.5f, true, 4, quad, &index ), RESULT_OK );
	EXPECT_EQ ( index, 0 );
	EXPECT_EQ ( geometry->addPolygon ( 1.0f, 0.5f, false, 4, quad, &index ), RESULT_MEMORY );    // 8 vertices > 7
	// Three more vertices make 4 + 3 = 7, which just fits, so the quad refused before it took no
	// room either. The direct value of 2 is accepted and reads back as 1 below.
	EXPECT_EQ ( geometry->addPolygon ( 2.0f, 0.5f, false, 3, quad, &index ), RESULT_OK );
	EXPECT_EQ ( geometry->addPolygon ( 1.0f, 0.5f, false, 3, quad, &index ), RESULT_MEMORY );    // a third polygon

	float direct = 0.0f;
	bool doubleSided = false;
	Vector vertex = {};
	int count = 0;
	geometry->getPolygonAttributes ( 1, &direct, nullptr, &doubleSided );
	// Polygon 0 was the quad, and its vertex 2 is the corner at 1, 1, 0, which gives the y of 1
	// checked below.
	geometry->getPolygonVertex ( 0, 2, &vertex );
	geometry->getNumPolygons ( &count );
	EXPECT_EQ ( direct, 1.0f );
	EXPECT_FALSE ( doubleSided );
	EXPECT_EQ ( vertex.y, 1.0f );
	EXPECT_EQ ( count, 2 );
	// Polygon 1 is the triangle, with vertices 0 to 2. Index 3 must be refused per polygon, even
	// though the quad has a vertex with that number.
	EXPECT_EQ ( geometry->getPolygonVertex ( 1, 3, &vertex ), RESULT_INVALID_PARAM );
	// The fixture keeps track of sounds only, so the test has to release the geometry itself.
	geometry->release ();
}
