// Sample files from outside (meant to be WAV, FLAC or Ogg Vorbis, but any
// bytes): opened through the kit's file callbacks over memory, held to the
// kit's limits, decoded a block at a time, rewound and decoded again (the
// same samples both times), and decoded whole into a sound as an event's
// short file would be.

#include "FuzzInput.h"
#include "kgeext-fmod-designer/kit/AudioKitSystem.h"
#include "support/AudioKitTestSupport.h"
#include "support/LibraryLeaks.h"

#include <vector>

using namespace audiokit;

namespace {

// Enough to reach past headers and into a few blocks of any format.
constexpr u64 kMAX_DECODED_FRAMES = 1 << 16;

//----------------------------------------------------------------//
std::vector < s16 > Decode ( SampleFile& file, u32 block ) {
	const SampleFormat& format = file.Format ();
	u64 wanted = std::min < u64 >( format.mFrames, kMAX_DECODED_FRAMES );
	std::vector < s16 > samples (( size_t )wanted * format.mChannels );
	for ( u64 done = 0; done < wanted; ) {
		u32 count = ( u32 )std::min < u64 >( block, wanted - done );
		u32 got = file.Read ( &samples [( size_t )done * format.mChannels ], count );
		FUZZ_CHECK ( got <= count );
		done += got;
		if ( got < count ) {
			samples.resize (( size_t )done * format.mChannels );
			break;
		}
	}
	return samples;
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	u32 block = 1 + 37 * ( u32 )input.Byte ();
	MemoryFiles::Reset ();
	MemoryFiles::Files ()[ "sample" ] = input.Rest ();
	FileAccess files;
	files.mOpen = MemoryFiles::OpenFile;
	files.mClose = MemoryFiles::CloseFile;
	files.mRead = MemoryFiles::ReadFile;
	files.mSeek = MemoryFiles::SeekFile;

	{
		SampleFile file;
		if ( file.Open ( files, "sample" ) == RESULT_OK ) {
			const SampleFormat& format = file.Format ();
			FUZZ_CHECK (( format.mRate >= SampleFile::MIN_RATE ) && ( format.mRate <= SampleFile::MAX_RATE ));
			FUZZ_CHECK (( format.mChannels >= 1 ) && ( format.mChannels <= SampleFile::MAX_CHANNELS ));
			FUZZ_CHECK (( format.mFrames > 0 ) && ( format.mFrames <= SampleFile::MAX_SECONDS * ( u64 )format.mRate ));
			std::vector < s16 > first = Decode ( file, block );
			if ( file.Rewind ()) FUZZ_CHECK ( Decode ( file, block ) == first );

			if ( format.mFrames <= kMAX_DECODED_FRAMES ) {
				Sound sound ( "fuzz", format.LengthMs (), {});
				sound.SetFile ( "sample", format, RESULT_OK );
				// a sound longer than the stream threshold is read as it plays, not here
				if (( sound.LoadFile ( files ) == RESULT_OK ) && !sound.IsStream ()) FUZZ_CHECK ( sound.Frames () == format.mFrames );
			}
		}
	}
	FUZZ_CHECK ( MemoryFiles::Opens () == MemoryFiles::Closes ());
	return 0;
}
