/*
 * Opens the output that a type number selects, and converts float samples to 16-bit ones.
 * OpenOutput hands back only an output that is ready for use: when its Open fails, the object is
 * destroyed on the way out and the caller gets null.
 */
#include "kgeext-fmod-designer/kit/AudioKitAlsaOutput.h"
#include "kgeext-fmod-designer/kit/AudioKitWavWriter.h"

#include <cmath>

namespace audiokit {

namespace {

//----------------------------------------------------------------//
template < typename OUTPUT >
std::unique_ptr < Output > OpenAs ( const std::string& name, int rate, std::string& problem ) {
	std::unique_ptr < OUTPUT > output ( new OUTPUT ());
	if ( !output->Open ( name, rate, problem )) return nullptr;
	return std::unique_ptr < Output >( output.release ());
}

} // namespace

//----------------------------------------------------------------//
std::unique_ptr < Output > OpenOutput ( int type, const std::string& name, int rate, std::string& problem ) {
	switch ( type ) {
		case OUTPUT_NOSOUND:    return std::unique_ptr < Output >( new NullOutput ());
		case OUTPUT_WAVWRITER:  return OpenAs < WavWriter >( name, rate, problem );
		case OUTPUT_ALSA:       return OpenAs < AlsaOutput >( name, rate, problem );
		default:
			problem = "output type " + std::to_string ( type ) + " is not one of the kit's";
			return nullptr;
	}
}

//----------------------------------------------------------------//
void ToPcm16 ( const float* samples, s16* pcm, size_t count ) {
	for ( size_t i = 0; i < count; ++i ) {
		float scaled = samples [ i ] * 32767.0f;
		// 1.5 would scale to 49150.5 and is held at 32767; -1 gives -32767, so -32768 is never
		// produced.
		scaled = scaled > 32767.0f ? 32767.0f : ( scaled < -32767.0f ? -32767.0f : scaled );
		// No comparison with NaN holds, so it passes the clamp unchanged and is turned into
		// silence here.
		pcm [ i ] = ( s16 )std::lrintf ( std::isnan ( scaled ) ? 0.0f : scaled );
	}
}

} // namespace audiokit
