#ifndef AUDIO_KIT_OUTPUT_H
#define AUDIO_KIT_OUTPUT_H

#include "kgeext-fmod-designer/kit/AudioKitObject.h"

#include <memory>
#include <string>

namespace audiokit {

//================================================================//
// Output
//================================================================//
// Where the mixer's frames go: interleaved stereo floats, -1 ... 1 at full
// scale, at the software rate.
class Output {
public:

	//----------------------------------------------------------------//
	// False for the null output: nothing needs mixing for it.
	virtual bool    IsHeard         () const { return true; }
	// Takes the frames; false once it can take no more (the device went
	// away, the disk filled up), with 'problem' saying why.
	virtual bool    Write           ( const float* frames, u32 count, std::string& problem ) = 0;
	virtual         ~Output         () = default;
};

//================================================================//
// NullOutput
//================================================================//
// No device: the clock alone keeps time.
class NullOutput :
	public Output {
public:

	bool    IsHeard     () const override { return false; }
	bool    Write       ( const float* frames, u32 count, std::string& problem ) override { return true; }
};

//----------------------------------------------------------------//
// The output of a type other than autodetect ('name': the WAV file or the
// device), or null with 'problem' saying why it didn't open.
std::unique_ptr < Output >  OpenOutput          ( int type, const std::string& name, int rate, std::string& problem );
// Full scale is 32767; louder samples are held there.
void                        ToPcm16             ( const float* samples, s16* pcm, size_t count );

} // namespace audiokit

#endif
