#ifndef AUDIO_KIT_WAV_WRITER_H
#define AUDIO_KIT_WAV_WRITER_H

#include "kgeext-fmod-designer/kit/AudioKitOutput.h"

#include <cstdio>
#include <vector>

namespace audiokit {

//================================================================//
// WavWriter
//================================================================//
// The capture output: the mixed stream as a 16-bit stereo WAV file. The
// header's sizes are brought up to date after every write, so the file reads
// whole at any moment, also when the program ends without closing it.
class WavWriter :
	public Output {
private:

	FILE*               m_file = nullptr;
	std::string         m_name;
	u64                 m_frames = 0;
	std::vector < s16 > m_pcm;

	//----------------------------------------------------------------//
	bool        WriteHeader         ( int rate );
	bool        WriteSizes          ();

public:

	// A WAV file's sizes are 32-bit: it holds at most this many data bytes.
	static constexpr u64 MAX_DATA_BYTES = 0xFFFFFFFFull - 36;

	//----------------------------------------------------------------//
	bool        Open                ( const std::string& name, int rate, std::string& problem );
	bool        Write               ( const float* frames, u32 count, std::string& problem ) override;
	            ~WavWriter          () override;
};

} // namespace audiokit

#endif
