#ifndef AUDIO_KIT_SPECTRUM_H
#define AUDIO_KIT_SPECTRUM_H

#include "kgeext-fmod-designer/kit/AudioKit.h"

#include <complex>

namespace audiokit {

// In-place radix-2 transform; 'count' must be a power of two.
void            FFT                     ( std::complex < float >* data, int count );
// The magnitudes of 2 x numValues samples (oldest first) under a window:
// values [ k ] is bin k, scaled so that a sine of full scale on a bin reads 1.
// RESULT_INVALID_PARAM unless numValues is a power of two from 2 up to
// SPECTRUM_MAX_VALUES and the window is known.
Result          ComputeSpectrum         ( const float* samples, int numValues, int window, float* values );

} // namespace audiokit

#endif
