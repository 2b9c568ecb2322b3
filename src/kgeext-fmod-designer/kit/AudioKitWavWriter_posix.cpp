/*
 * Turns blocks of float stereo frames into 16-bit samples and appends them to a WAV file. Open
 * writes a 44-byte header that claims no data yet. Write then appends the samples, adds to the
 * frame count and has WriteSizes patch both size fields from that count. Open must have succeeded
 * before the first Write, which uses the stream it made; the destructor closes that stream.
 */
#include "kgeext-fmod-designer/kit/AudioKitWavWriter.h"
#include "zlcore/zl_file.h"

#include <cerrno>
#include <cstring>

namespace audiokit {

namespace {

constexpr int kCHANNELS = 2;
constexpr int kBYTES_PER_FRAME = kCHANNELS * ( int )sizeof ( s16 );
constexpr long kRIFF_SIZE_AT = 4;
constexpr long kDATA_SIZE_AT = 40;
constexpr u32 kHEADER_BYTES = 44;

//----------------------------------------------------------------//
void PutU32 ( u8* at, u32 value ) {
	for ( int i = 0; i < 4; ++i ) at [ i ] = ( u8 )( value >> ( 8 * i ));
}

//----------------------------------------------------------------//
void PutU16 ( u8* at, u32 value ) {
	at [ 0 ] = ( u8 )value;
	at [ 1 ] = ( u8 )( value >> 8 );
}

} // namespace

//================================================================//
// WavWriter
//================================================================//

//----------------------------------------------------------------//
bool WavWriter::Open ( const std::string& name, int rate, std::string& problem ) {
	m_name = name;
	std::string refusal;
	m_file = zl_fopen_write_stream ( name.c_str (), "wb", refusal );
	if ( !m_file || !this->WriteHeader ( rate )) {
		problem = "the capture file " + name + " can't be written (" + ( refusal.empty () ? strerror ( errno ) : refusal.c_str ()) + ")";
		return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool WavWriter::Write ( const float* frames, u32 count, std::string& problem ) {
	// The limit leaves room for the 36 header bytes that the RIFF size counts on top of the data,
	// so neither 32-bit field can wrap. At 4 bytes a frame, the highest total that fits is
	// 1073741814 frames; a block that would pass it is refused whole.
	if (( m_frames + count ) * kBYTES_PER_FRAME > MAX_DATA_BYTES ) {
		problem = "the capture file " + m_name + " is full";
		return false;
	}
	m_pcm.resize (( size_t )count * kCHANNELS );
	ToPcm16 ( frames, m_pcm.data (), m_pcm.size ());
	// The samples are little-endian in the file, as on the machines the kit runs on.
	bool written = fwrite ( m_pcm.data (), kBYTES_PER_FRAME, count, m_file ) == count;
	if ( written ) {
		m_frames += count;
		written = this->WriteSizes ();
	}
	if ( !written ) problem = "the capture file " + m_name + " can't be written (" + strerror ( errno ) + ")";
	return written;
}

//----------------------------------------------------------------//
bool WavWriter::WriteHeader ( int rate ) {
	u8 header [ kHEADER_BYTES ];
	memcpy ( header, "RIFF", 4 );
	PutU32 ( header + kRIFF_SIZE_AT, kHEADER_BYTES - 8 );
	memcpy ( header + 8, "WAVEfmt ", 8 );
	PutU32 ( header + 16, 16 );
	PutU16 ( header + 20, 1 );      // integer PCM
	PutU16 ( header + 22, kCHANNELS );
	PutU32 ( header + 24, ( u32 )rate );
	// Bytes per second: 48000 frames of 4 bytes give 192000.
	PutU32 ( header + 28, ( u32 )rate * kBYTES_PER_FRAME );
	PutU16 ( header + 32, kBYTES_PER_FRAME );
	PutU16 ( header + 34, 16 );
	memcpy ( header + 36, "data", 4 );
	PutU32 ( header + kDATA_SIZE_AT, 0 );
	return ( fwrite ( header, 1, sizeof ( header ), m_file ) == sizeof ( header )) && ( fflush ( m_file ) == 0 );
}

//----------------------------------------------------------------//
bool WavWriter::WriteSizes () {
	u32 data = ( u32 )( m_frames * kBYTES_PER_FRAME );
	u8 riff [ 4 ];
	u8 size [ 4 ];
	// The RIFF size leaves out the file's first 8 bytes: 480 frames are 1920 data bytes, so it
	// becomes 1956.
	PutU32 ( riff, data + kHEADER_BYTES - 8 );
	PutU32 ( size, data );
	// After the second patch the position is 44, so without the seek to the end the next block
	// would overwrite the first samples.
	return ( fseek ( m_file, kRIFF_SIZE_AT, SEEK_SET ) == 0 ) && ( fwrite ( riff, 1, 4, m_file ) == 4 )
		&& ( fseek ( m_file, kDATA_SIZE_AT, SEEK_SET ) == 0 ) && ( fwrite ( size, 1, 4, m_file ) == 4 )
		&& ( fseek ( m_file, 0, SEEK_END ) == 0 ) && ( fflush ( m_file ) == 0 );
}

//----------------------------------------------------------------//
WavWriter::~WavWriter () {
	if ( m_file ) fclose ( m_file );
}

} // namespace audiokit
