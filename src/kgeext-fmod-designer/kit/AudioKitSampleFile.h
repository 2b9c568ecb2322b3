#ifndef AUDIO_KIT_SAMPLE_FILE_H
#define AUDIO_KIT_SAMPLE_FILE_H

#include "kgeext-fmod-designer/kit/AudioKitObject.h"

#include <cstdint>
#include <string>

typedef struct sf_private_tag SNDFILE;
struct SF_INFO;

namespace audiokit {

// What a sample file holds, as its header says.
struct SampleFormat {
	int             mType = SOUND_TYPE_UNKNOWN;     // SOUND_TYPE_WAV, _FLAC or _OGGVORBIS
	int             mRate = 0;
	int             mChannels = 0;
	u64             mFrames = 0;

	u32             LengthMs        () const { return ( u32 )( mFrames * 1000 / ( u64 )mRate ); }
};

//================================================================//
// SampleFile
//================================================================//
// A WAV, FLAC or Ogg Vorbis file open for decoding (libsndfile), read
// through the file callbacks. Its header is checked before anything is
// allocated for its samples: 1000 to 192000 Hz, one or two channels, at most
// an hour long.
class SampleFile {
private:

	FileAccess      m_files;
	void*           m_handle = nullptr;
	void*           m_userData = nullptr;
	unsigned int    m_size = 0;
	u64             m_position = 0;
	SNDFILE*        m_file = nullptr;
	SampleFormat    m_format;

	//----------------------------------------------------------------//
	Result          CheckHeader         ();
	Result          CheckFormat         ( int format, int rate, int channels, int64_t frames );
	void            Close               ();
	Result          OpenDecoder         ( SF_INFO& info );
	static int64_t  VirtualLength       ( void* self );
	static int64_t  VirtualRead         ( void* buffer, int64_t count, void* self );
	static int64_t  VirtualSeek         ( int64_t offset, int whence, void* self );
	static int64_t  VirtualTell         ( void* self );
	static int64_t  VirtualWrite        ( const void* buffer, int64_t count, void* self );

public:

	static constexpr int    MIN_RATE = 1000;
	static constexpr int    MAX_RATE = 192000;
	static constexpr int    MAX_CHANNELS = 2;
	static constexpr u64    MAX_SECONDS = 3600;

	//----------------------------------------------------------------//
	const SampleFormat&     Format      () const { return m_format; }
	// RESULT_FILE_NOT_FOUND when it can't be opened; RESULT_FILE_DAMAGED when
	// it is cut short or corrupt; RESULT_FORMAT for another kind of file or
	// values out of range.
	Result                  Open        ( const FileAccess& files, const std::string& name );
	// Up to 'frames' interleaved 16-bit frames from where the last read ended;
	// fewer at the end of the file or where it is damaged.
	u32                     Read        ( s16* samples, u32 frames );
	// Back to the first frame, to decode the same samples again; false
	// (and the file closed) when it can't be read again.
	bool                    Rewind      ();
	                        SampleFile  () = default;
	                        SampleFile  ( const SampleFile& ) = delete;
	SampleFile&             operator =  ( const SampleFile& ) = delete;
	                        ~SampleFile ();
};

} // namespace audiokit

#endif
