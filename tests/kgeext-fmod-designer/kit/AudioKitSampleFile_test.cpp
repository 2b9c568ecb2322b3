#include "kgeext-fmod-designer/kit/AudioKitSampleFile.h"
#include "support/AudioKitTestSupport.h"
#include "support/SampleFileWriter.h"

#include <gtest/gtest.h>

using namespace audiokit;

namespace {

constexpr int kWAV = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kFLAC = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int kOGG = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

// Sample files served from memory through the kit's file callbacks.
class SampleFileTest : public ::testing::Test {
protected:

	FileAccess  mFiles;

	void SetUp () override {
		MemoryFiles::Reset ();
		mFiles.mOpen = MemoryFiles::OpenFile;
		mFiles.mClose = MemoryFiles::CloseFile;
		mFiles.mRead = MemoryFiles::ReadFile;
		mFiles.mSeek = MemoryFiles::SeekFile;
	}

	Result Open ( SampleFile& file, const std::string& bytes ) {
		MemoryFiles::Files ()[ "sample" ] = bytes;
		return file.Open ( mFiles, "sample" );
	}
};

//----------------------------------------------------------------//
// Every frame the file gives from where it stands, read as a player reads.
std::vector < s16 > DecodeAll ( SampleFile& file ) {
	std::vector < s16 > samples;
	std::vector < s16 > block ( 1000 * file.Format ().mChannels );
	for ( u32 got; ( got = file.Read ( block.data (), 1000 )) > 0; ) {
		samples.insert ( samples.end (), block.begin (), block.begin () + got * file.Format ().mChannels );
	}
	return samples;
}

//----------------------------------------------------------------//
u32 ReadBigU24 ( const std::string& bytes, size_t at ) {
	return (( u32 )( u8 )bytes [ at ] << 16 ) | (( u32 )( u8 )bytes [ at + 1 ] << 8 ) | ( u8 )bytes [ at + 2 ];
}

//----------------------------------------------------------------//
// The FLAC file with its comment block claiming some 4 billion comments:
// the metadata blocks follow "fLaC", each a type byte and a 24-bit length;
// the comment block (type 4) holds a vendor string of a little-endian
// length, then the count.
std::string WithDamagedComments ( std::string flac ) {
	size_t block = 4;
	while (( flac [ block ] & 0x7F ) != 4 ) {
		block += 4 + ReadBigU24 ( flac, block + 1 );
	}
	const size_t vendor = block + 4;
	const size_t count = vendor + 4 + (( u8 )flac [ vendor ] | (( u8 )flac [ vendor + 1 ] << 8 ));
	flac [ count + 3 ] = ( char )0xFF;
	return flac;
}

} // namespace

//----------------------------------------------------------------//
// Every frame the writer put in decodes, through the callbacks.
TEST_F ( SampleFileTest, WavFlacAndOggVorbisDecodeToTheirLength ) {
	struct Case { const char* mName; int mFormat; int mType; int mRate; int mChannels; size_t mFrames; };
	const Case cases [] = {
		{ "wav mono",       kWAV,   SOUND_TYPE_WAV,         44100, 1, 44100 },
		{ "wav stereo",     kWAV,   SOUND_TYPE_WAV,         22050, 2, 11025 },
		{ "wav float",      SF_FORMAT_WAV | SF_FORMAT_FLOAT, SOUND_TYPE_WAV, 48000, 1, 4800 },
		{ "flac",           kFLAC,  SOUND_TYPE_FLAC,        48000, 1, 30000 },
		{ "ogg vorbis",     kOGG,   SOUND_TYPE_OGGVORBIS,   44100, 1, 33075 },
		{ "ogg stereo",     kOGG,   SOUND_TYPE_OGGVORBIS,   32000, 2, 16000 },
	};
	for ( const Case& test : cases ) {
		SampleFile file;
		std::vector < s16 > samples = samplefile::Tone ( 440.0, 0.5, test.mRate, test.mFrames, test.mChannels );
		ASSERT_EQ ( Open ( file, samplefile::Bytes ( test.mFormat, test.mRate, test.mChannels, samples )), RESULT_OK ) << test.mName;
		EXPECT_EQ ( file.Format ().mType, test.mType ) << test.mName;
		EXPECT_EQ ( file.Format ().mRate, test.mRate ) << test.mName;
		EXPECT_EQ ( file.Format ().mChannels, test.mChannels ) << test.mName;
		EXPECT_EQ ( file.Format ().mFrames, test.mFrames ) << test.mName;
		EXPECT_EQ ( file.Format ().LengthMs (), ( u32 )( test.mFrames * 1000 / test.mRate )) << test.mName;

		std::vector < s16 > decoded (( test.mFrames + 100 ) * test.mChannels );
		EXPECT_EQ ( file.Read ( decoded.data (), ( u32 )test.mFrames + 100 ), test.mFrames ) << test.mName;
		if ( test.mFormat != kOGG ) {
			EXPECT_EQ ( decoded [ 1000 ], samples [ 1000 ]) << test.mName;
		}
		EXPECT_TRUE ( file.Rewind ()) << test.mName;
		EXPECT_EQ ( file.Read ( decoded.data (), 10 ), 10u ) << test.mName;
	}
	EXPECT_GT ( MemoryFiles::Reads (), 0 );
	EXPECT_EQ ( MemoryFiles::Opens (), MemoryFiles::Closes ());
}

//----------------------------------------------------------------//
// Damaged, foreign and out-of-range files are refused at their header,
// before anything is allocated for their samples; files whose end is
// missing are damaged.
TEST_F ( SampleFileTest, BadFilesAreRefusedWithTheKitsResult ) {
	std::string wav = samplefile::ToneFile ( kWAV, 440.0, 0.5, 8000, 1.0 );
	std::string ogg = samplefile::ToneFile ( kOGG, 440.0, 0.5, 8000, 1.0 );
	std::string data ( 800, '\1' );
	struct Case { const char* mName; std::string mBytes; Result mResult; };
	const Case cases [] = {
		{ "empty",                  "",                                             RESULT_FORMAT },
		{ "text",                   "just some words, not a sound at all",          RESULT_FORMAT },
		{ "png",                    "\x89PNG\r\n\x1a\n" + std::string ( 100, '\0' ), RESULT_FORMAT },
		{ "aiff",                   samplefile::ToneFile ( SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 440.0, 0.5, 8000, 0.1 ), RESULT_FORMAT },
		{ "wav cut short",          wav.substr ( 0, wav.size () * 2 / 3 ),          RESULT_FILE_DAMAGED },
		{ "wav header only",        wav.substr ( 0, 30 ),                           RESULT_FILE_DAMAGED },
		{ "ogg cut short",          ogg.substr ( 0, ogg.size () * 2 / 3 ),          RESULT_FILE_DAMAGED },
		{ "ogg scrambled",          ogg.substr ( 0, 60 ) + std::string ( ogg.size () - 60, 'x' ), RESULT_FILE_DAMAGED },
		{ "no samples",             samplefile::RawWav ( 8000, 1, "", 0 ),          RESULT_FILE_DAMAGED },
		{ "rate of 10 Hz",          samplefile::RawWav ( 10, 1, data, 800 ),        RESULT_FORMAT },
		{ "rate of 1 MHz",          samplefile::RawWav ( 1000000, 1, data, 800 ),   RESULT_FORMAT },
		{ "six channels",           samplefile::RawWav ( 8000, 6, data, 768 ),      RESULT_FORMAT },
		{ "claims 4 GiB of data",   samplefile::RawWav ( 8000, 1, data, 0xFFFFFF00 ), RESULT_FILE_DAMAGED },
	};
	int before = 0;
	MemoryGetStats ( &before, nullptr );
	for ( const Case& test : cases ) {
		SampleFile file;
		EXPECT_EQ ( Open ( file, test.mBytes ), test.mResult ) << test.mName;
		EXPECT_EQ ( file.Format ().mFrames, 0u ) << test.mName;
	}
	int after = 0;
	MemoryGetStats ( &after, nullptr );
	EXPECT_EQ ( after, before );
	EXPECT_EQ ( MemoryFiles::Opens (), MemoryFiles::Closes ());

	SampleFile missing;
	EXPECT_EQ ( missing.Open ( mFiles, "nowhere.wav" ), RESULT_FILE_NOT_FOUND );
}

//----------------------------------------------------------------//
// A FLAC file cut short keeps its header's length, so only decoding it
// finds the missing frames; an hour-long claim is refused at the header.
TEST_F ( SampleFileTest, AFlacFileDecodesShortOfItsHeaderWhenCut ) {
	std::string flac = samplefile::ToneFile ( kFLAC, 440.0, 0.5, 8000, 2.0 );
	SampleFile file;
	ASSERT_EQ ( Open ( file, flac.substr ( 0, flac.size () / 2 )), RESULT_OK );
	std::vector < s16 > decoded ( 16000 );
	EXPECT_LT ( file.Read ( decoded.data (), 16000 ), 16000u );

	// STREAMINFO's 36-bit sample count sits in bytes 21 to 26 of the file.
	std::string forever = flac;
	forever [ 22 ] = ( char )0xFF;
	forever [ 23 ] = ( char )0xFF;
	EXPECT_EQ ( Open ( file, forever ), RESULT_FORMAT );
}

//----------------------------------------------------------------//
// Each pass over a file gives the same samples, damaged or not: a rewind
// does not let the decoder past damage it stopped at the first time.
TEST_F ( SampleFileTest, ARewindDecodesTheSameSamplesAgain ) {
	const std::string flac = samplefile::ToneFile ( kFLAC, 440.0, 0.5, 8000, 2.0 );
	const std::string wav = samplefile::ToneFile ( kWAV, 440.0, 0.5, 8000, 0.5, 2 );
	const struct { const char* mName; std::string mBytes; } cases [] = {
		{ "flac",                   flac },
		{ "flac cut short",         flac.substr ( 0, flac.size () / 2 ) },
		{ "flac comments damaged",  WithDamagedComments ( flac ) },
		{ "wav stereo",             wav },
	};
	for ( const auto& test : cases ) {
		SampleFile file;
		ASSERT_EQ ( Open ( file, test.mBytes ), RESULT_OK ) << test.mName;
		const std::vector < s16 > first = DecodeAll ( file );
		for ( int pass = 0; pass < 2; ++pass ) {
			ASSERT_TRUE ( file.Rewind ()) << test.mName;
			EXPECT_EQ ( DecodeAll ( file ), first ) << test.mName;
		}
	}
	EXPECT_EQ ( MemoryFiles::Opens (), MemoryFiles::Closes ());
}
