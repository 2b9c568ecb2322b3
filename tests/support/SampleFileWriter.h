#ifndef TESTS_SAMPLE_FILE_WRITER_H
#define TESTS_SAMPLE_FILE_WRITER_H

#include "zlcore/zl_types.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Sample files made in memory by libsndfile's writer (WAV, FLAC, Ogg
// Vorbis), and the audio kit's WAV captures read back for analysis.
namespace samplefile {

// The bytes libsndfile writes, through its virtual IO.
struct MemoryFile {
	std::string     mBytes;
	sf_count_t      mAt = 0;

	static sf_count_t Length ( void* self ) { return ( sf_count_t )(( MemoryFile* )self )->mBytes.size (); }
	static sf_count_t Tell ( void* self ) { return (( MemoryFile* )self )->mAt; }

	static sf_count_t Seek ( sf_count_t offset, int whence, void* self ) {
		MemoryFile& file = *( MemoryFile* )self;
		sf_count_t base = whence == SEEK_CUR ? file.mAt : ( whence == SEEK_END ? ( sf_count_t )file.mBytes.size () : 0 );
		file.mAt = base + offset;
		return file.mAt;
	}

	static sf_count_t Read ( void* buffer, sf_count_t count, void* self ) {
		MemoryFile& file = *( MemoryFile* )self;
		sf_count_t left = std::max < sf_count_t >( 0, ( sf_count_t )file.mBytes.size () - file.mAt );
		count = std::min ( count, left );
		memcpy ( buffer, file.mBytes.data () + file.mAt, ( size_t )count );
		file.mAt += count;
		return count;
	}

	static sf_count_t Write ( const void* buffer, sf_count_t count, void* self ) {
		MemoryFile& file = *( MemoryFile* )self;
		if ( file.mAt + count > ( sf_count_t )file.mBytes.size ()) file.mBytes.resize (( size_t )( file.mAt + count ));
		memcpy ( &file.mBytes [( size_t )file.mAt ], buffer, ( size_t )count );
		file.mAt += count;
		return count;
	}
};

//----------------------------------------------------------------//
// amplitude x sin + offset, in 16-bit samples, the same in every channel.
inline std::vector < s16 > Tone ( double hz, double amplitude, int rate, size_t frames, int channels = 1, double offset = 0.0 ) {
	std::vector < s16 > samples ( frames * channels );
	for ( size_t i = 0; i < frames; ++i ) {
		double value = offset + amplitude * std::sin ( 2.0 * M_PI * hz * ( double )i / rate );
		for ( int c = 0; c < channels; ++c ) samples [ i * channels + c ] = ( s16 )std::lround ( value * 32767.0 );
	}
	return samples;
}

//----------------------------------------------------------------//
// A file of these interleaved samples; 'format' as libsndfile's
// (SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
// SF_FORMAT_OGG | SF_FORMAT_VORBIS ...).
inline std::string Bytes ( int format, int rate, int channels, const std::vector < s16 >& samples ) {
	MemoryFile file;
	SF_VIRTUAL_IO io = { MemoryFile::Length, MemoryFile::Seek, MemoryFile::Read, MemoryFile::Write, MemoryFile::Tell };
	SF_INFO info = {};
	info.samplerate = rate;
	info.channels = channels;
	info.format = format;
	SNDFILE* sound = sf_open_virtual ( &io, SFM_WRITE, &info, &file );
	if ( !sound ) return "";
	sf_writef_short ( sound, samples.data (), ( sf_count_t )( samples.size () / channels ));
	sf_close ( sound );
	return file.mBytes;
}

//----------------------------------------------------------------//
inline std::string ToneFile ( int format, double hz, double amplitude, int rate, double seconds, int channels = 1 ) {
	return Bytes ( format, rate, channels, Tone ( hz, amplitude, rate, ( size_t )std::lround ( seconds * rate ), channels ));
}

//----------------------------------------------------------------//
// A 16-bit PCM WAV header and data as given, whatever they claim.
inline std::string RawWav ( int rate, int channels, const std::string& data, u32 dataSize ) {
	auto u32le = []( u32 value ) { std::string bytes ( 4, '\0' ); for ( int i = 0; i < 4; ++i ) bytes [ i ] = ( char )( value >> ( 8 * i )); return bytes; };
	auto u16le = []( u32 value ) { return std::string { ( char )( value & 0xFF ), ( char )(( value >> 8 ) & 0xFF ) }; };
	return "RIFF" + u32le ( 36 + dataSize ) + "WAVEfmt " + u32le ( 16 ) + u16le ( 1 ) + u16le (( u32 )channels )
		+ u32le (( u32 )rate ) + u32le (( u32 )rate * channels * 2 ) + u16le (( u32 )channels * 2 ) + u16le ( 16 )
		+ "data" + u32le ( dataSize ) + data;
}

//================================================================//
// Capture
//================================================================//
// A capture file read back: its rate and its stereo frames, -1 ... 1.
struct Capture {
	int                     mRate = 0;
	int                     mChannels = 0;
	std::vector < float >   mSamples;

	size_t Frames () const { return mChannels ? mSamples.size () / mChannels : 0; }

	float At ( size_t frame, int channel ) const { return mSamples [ frame * mChannels + channel ]; }

	// Root mean square of one channel over [first, first + count).
	double Rms ( size_t first, size_t count, int channel ) const {
		double sum = 0.0;
		size_t end = std::min ( first + count, this->Frames ());
		for ( size_t i = first; i < end; ++i ) sum += ( double )this->At ( i, channel ) * this->At ( i, channel );
		return end > first ? std::sqrt ( sum / ( double )( end - first )) : 0.0;
	}

	// The first and the last frame where either channel is above the
	// threshold (Frames () when none).
	size_t FirstLoud ( float threshold = 1e-4f ) const {
		for ( size_t i = 0; i < this->Frames (); ++i ) {
			if ( std::fabs ( this->At ( i, 0 )) > threshold || std::fabs ( this->At ( i, 1 )) > threshold ) return i;
		}
		return this->Frames ();
	}

	size_t LastLoud ( float threshold = 1e-4f ) const {
		for ( size_t i = this->Frames (); i-- > 0; ) {
			if ( std::fabs ( this->At ( i, 0 )) > threshold || std::fabs ( this->At ( i, 1 )) > threshold ) return i;
		}
		return this->Frames ();
	}

	// Frequency from the sign changes of one channel over a span.
	double ZeroCrossingHz ( size_t first, size_t count, int channel ) const {
		int crossings = 0;
		for ( size_t i = first + 1; i < first + count; ++i ) {
			if (( this->At ( i - 1, channel ) < 0.0f ) != ( this->At ( i, channel ) < 0.0f )) ++crossings;
		}
		return crossings / 2.0 * mRate / ( double )count;
	}
};

//----------------------------------------------------------------//
inline Capture ReadCapture ( const std::string& path ) {
	Capture capture;
	SF_INFO info = {};
	SNDFILE* sound = sf_open ( path.c_str (), SFM_READ, &info );
	if ( !sound ) return capture;
	capture.mRate = info.samplerate;
	capture.mChannels = info.channels;
	capture.mSamples.resize (( size_t )info.frames * info.channels );
	capture.mSamples.resize (( size_t )sf_readf_float ( sound, capture.mSamples.data (), info.frames ) * info.channels );
	sf_close ( sound );
	return capture;
}

} // namespace samplefile

#endif
