#include "kgeext-fmod-designer/kit/AudioKitSampleFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace audiokit {

namespace {

// A RIFF size that stream writers leave when they can't know it.
constexpr u32 kUNKNOWN_RIFF_SIZES [] = { 0, 0xFFFFFFFF };

// Frame counts this large mean the decoder could not find the file's end.
constexpr int64_t kUNKNOWN_FRAMES = ( int64_t )1 << 62;

//----------------------------------------------------------------//
u32 ReadLittleU32 ( const u8* bytes ) {
	return ( u32 )bytes [ 0 ] | (( u32 )bytes [ 1 ] << 8 ) | (( u32 )bytes [ 2 ] << 16 ) | (( u32 )bytes [ 3 ] << 24 );
}

//----------------------------------------------------------------//
int SoundType ( int format ) {
	switch ( format & SF_FORMAT_TYPEMASK ) {
		case SF_FORMAT_WAV:
		case SF_FORMAT_WAVEX:   return SOUND_TYPE_WAV;
		case SF_FORMAT_FLAC:    return SOUND_TYPE_FLAC;
		case SF_FORMAT_OGG:     return ( format & SF_FORMAT_SUBMASK ) == SF_FORMAT_VORBIS ? SOUND_TYPE_OGGVORBIS : SOUND_TYPE_UNKNOWN;
		default:                return SOUND_TYPE_UNKNOWN;
	}
}

//----------------------------------------------------------------//
Result OpenFailure ( int error ) {
	switch ( error ) {
		case SF_ERR_UNRECOGNISED_FORMAT:
		case SF_ERR_UNSUPPORTED_ENCODING:   return RESULT_FORMAT;
		default:                            return RESULT_FILE_DAMAGED;
	}
}

} // namespace

//================================================================//
// SampleFile
//================================================================//

//----------------------------------------------------------------//
// A RIFF file is cut short when it claims more bytes than it has; the
// decoder would otherwise play the part that is there.
Result SampleFile::CheckHeader () {
	u8 header [ 8 ];
	bool riff = ( VirtualRead ( header, sizeof ( header ), this ) == ( int64_t )sizeof ( header )) && ( memcmp ( header, "RIFF", 4 ) == 0 );
	if ( VirtualSeek ( 0, SEEK_SET, this ) != 0 ) return RESULT_FILE_DAMAGED;
	if ( !riff ) return RESULT_OK;
	u32 size = ReadLittleU32 ( header + 4 );
	for ( u32 unknown : kUNKNOWN_RIFF_SIZES ) {
		if ( size == unknown ) return RESULT_OK;
	}
	return ( u64 )size + 8 > m_size ? RESULT_FILE_DAMAGED : RESULT_OK;
}

//----------------------------------------------------------------//
Result SampleFile::CheckFormat ( int format, int rate, int channels, int64_t frames ) {
	if (( frames < 0 ) || ( frames >= kUNKNOWN_FRAMES )) return RESULT_FILE_DAMAGED;
	if ( SoundType ( format ) == SOUND_TYPE_UNKNOWN ) return RESULT_FORMAT;
	if (( rate < MIN_RATE ) || ( rate > MAX_RATE ) || ( channels < 1 ) || ( channels > MAX_CHANNELS )) return RESULT_FORMAT;
	if ( frames == 0 ) return RESULT_FILE_DAMAGED;
	return ( u64 )frames > MAX_SECONDS * ( u64 )rate ? RESULT_FORMAT : RESULT_OK;
}

//----------------------------------------------------------------//
void SampleFile::Close () {
	if ( m_file ) sf_close ( m_file );
	if ( m_handle ) m_files.mClose ( m_handle, m_userData );
	m_file = nullptr;
	m_handle = nullptr;
}

//----------------------------------------------------------------//
Result SampleFile::Open ( const FileAccess& files, const std::string& name ) {

	this->Close ();
	m_files = files.Effective ();
	m_position = 0;
	m_format = SampleFormat ();
	if ( m_files.mOpen ( name.c_str (), 0, &m_size, &m_handle, &m_userData ) != RESULT_OK ) {
		m_handle = nullptr;
		return RESULT_FILE_NOT_FOUND;
	}

	Result result = this->CheckHeader ();
	SF_INFO info = {};
	if ( result == RESULT_OK ) {
		result = this->OpenDecoder ( info );
	}
	if ( result != RESULT_OK ) {
		this->Close ();
		return result;
	}
	m_format = { SoundType ( info.format ), info.samplerate, info.channels, ( u64 )info.frames };
	return RESULT_OK;
}

//----------------------------------------------------------------//
// A decoder from the file's first byte, its format checked.
Result SampleFile::OpenDecoder ( SF_INFO& info ) {
	if ( VirtualSeek ( 0, SEEK_SET, this ) != 0 ) return RESULT_FILE_DAMAGED;
	SF_VIRTUAL_IO io = { VirtualLength, VirtualSeek, VirtualRead, VirtualWrite, VirtualTell };
	info = {};
	m_file = sf_open_virtual ( &io, SFM_READ, &info, this );
	return m_file ? this->CheckFormat ( info.format, info.samplerate, info.channels, info.frames ) : OpenFailure ( sf_error ( nullptr ));
}

//----------------------------------------------------------------//
u32 SampleFile::Read ( s16* samples, u32 frames ) {
	if ( !m_file ) return 0;
	sf_count_t read = sf_readf_short ( m_file, samples, frames );
	return read > 0 ? ( u32 )read : 0;
}

//----------------------------------------------------------------//
// A damaged file can decode to other samples after a seek than from its
// start (a decoder that skipped bad metadata at the start does not skip it
// again), so the decoder is opened afresh: every pass gives the same
// samples. A file that can't be opened again is closed.
bool SampleFile::Rewind () {
	if ( !m_file ) return false;
	sf_close ( m_file );
	m_file = nullptr;
	SF_INFO info;
	if ( this->OpenDecoder ( info ) == RESULT_OK ) return true;
	this->Close ();
	return false;
}

//----------------------------------------------------------------//
SampleFile::~SampleFile () {
	this->Close ();
}

//----------------------------------------------------------------//
int64_t SampleFile::VirtualLength ( void* self ) {
	return (( SampleFile* )self )->m_size;
}

//----------------------------------------------------------------//
// The callbacks read what they can; a short read still hands over its bytes.
int64_t SampleFile::VirtualRead ( void* buffer, int64_t count, void* self ) {
	SampleFile& file = *( SampleFile* )self;
	if (( count <= 0 ) || ( file.m_position >= file.m_size )) return 0;
	unsigned int want = ( unsigned int )std::min < u64 >(( u64 )count, file.m_size - file.m_position );
	unsigned int got = 0;
	file.m_files.mRead ( file.m_handle, buffer, want, &got, file.m_userData );
	got = std::min ( got, want );
	file.m_position += got;
	return got;
}

//----------------------------------------------------------------//
int64_t SampleFile::VirtualSeek ( int64_t offset, int whence, void* self ) {
	SampleFile& file = *( SampleFile* )self;
	int64_t base = whence == SEEK_CUR ? ( int64_t )file.m_position : ( whence == SEEK_END ? ( int64_t )file.m_size : 0 );
	if (( offset > ( int64_t )file.m_size ) || ( offset < -( int64_t )file.m_size )) return -1;
	int64_t position = base + offset;
	if (( position < 0 ) || ( position > ( int64_t )file.m_size )) return -1;
	if ( file.m_files.mSeek ( file.m_handle, ( unsigned int )position, file.m_userData ) != RESULT_OK ) return -1;
	file.m_position = ( u64 )position;
	return position;
}

//----------------------------------------------------------------//
int64_t SampleFile::VirtualTell ( void* self ) {
	return ( int64_t )(( SampleFile* )self )->m_position;
}

//----------------------------------------------------------------//
int64_t SampleFile::VirtualWrite ( const void* buffer, int64_t count, void* self ) {
	return 0;
}

} // namespace audiokit
