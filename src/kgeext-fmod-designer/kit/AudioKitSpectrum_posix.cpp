/*
 * Measures how strongly each frequency is present in a block of samples. ComputeSpectrum checks
 * its arguments, weights the samples by the window, runs FFT over them in place and scales the
 * magnitudes by the sum of the weights.
 */
#include "kgeext-fmod-designer/kit/AudioKitSpectrum.h"

#include <cmath>
#include <utility>
#include <vector>

namespace audiokit {

namespace {

constexpr double kPI = 3.14159265358979323846;

//----------------------------------------------------------------//
bool IsPowerOfTwo ( int value ) {
	// Clears the lowest set bit: 8 & 7 is 0, but 6 & 5 is 4.
	return ( value > 0 ) && (( value & ( value - 1 )) == 0 );
}

//----------------------------------------------------------------//
// The window's weight at sample i of n.
double Weight ( int window, int i, int n ) {
	// Runs from 0 to 1 with both ends included; n must be above 1, and ComputeSpectrum passes at
	// least 4.
	double x = ( double )i / ( double )( n - 1 );
	switch ( window ) {
		case DSP_FFT_WINDOW_TRIANGLE:   return 1.0 - std::fabs ( 2.0 * x - 1.0 );
		case DSP_FFT_WINDOW_HAMMING:    return 0.54 - 0.46 * std::cos ( 2.0 * kPI * x );
		case DSP_FFT_WINDOW_HANNING:    return 0.5 - 0.5 * std::cos ( 2.0 * kPI * x );
		default:                        return 1.0;
	}
}

} // namespace

//----------------------------------------------------------------//
void FFT ( std::complex < float >* data, int count ) {
	// Puts the data in bit-reversed order, with j counting up from its top bit: for count 8 it
	// goes 4, 2, 6, 1 and so on. Testing i < j swaps each pair once, not back again.
	for ( int i = 1, j = 0; i < count; ++i ) {
		int bit = count >> 1;
		for ( ; j & bit; bit >>= 1 ) {
			j ^= bit;
		}
		j ^= bit;
		if ( i < j ) std::swap ( data [ i ], data [ j ]);
	}
	// Joins pairs of finished transforms into ones twice as long.
	for ( int length = 2; length <= count; length <<= 1 ) {
		double angle = -2.0 * kPI / length;
		std::complex < float > step (( float )std::cos ( angle ), ( float )std::sin ( angle ));
		for ( int start = 0; start < count; start += length ) {
			std::complex < float > twiddle ( 1.0f, 0.0f );
			for ( int k = 0; k < length / 2; ++k ) {
				std::complex < float > even = data [ start + k ];
				std::complex < float > odd = data [ start + k + length / 2 ] * twiddle;
				data [ start + k ] = even + odd;
				data [ start + k + length / 2 ] = even - odd;
				twiddle *= step;
			}
		}
	}
}

//----------------------------------------------------------------//
Result ComputeSpectrum ( const float* samples, int numValues, int window, float* values ) {
	if ( !samples || !values || !IsPowerOfTwo ( numValues ) || ( numValues < 2 ) || ( numValues > SPECTRUM_MAX_VALUES )) return RESULT_INVALID_PARAM;
	if (( window < DSP_FFT_WINDOW_RECT ) || ( window > DSP_FFT_WINDOW_HANNING )) return RESULT_INVALID_PARAM;

	int count = 2 * numValues;
	std::vector < std::complex < float >> data ( count );
	double weights = 0.0;
	for ( int i = 0; i < count; ++i ) {
		double weight = Weight ( window, i, count );
		// For 1024 samples under the rectangular window the sum is 1024; a full-scale sine puts
		// 512 into its bin, and 512 x 2 / 1024 reads 1.
		weights += weight;
		data [ i ] = std::complex < float >(( float )( samples [ i ] * weight ), 0.0f );
	}
	FFT ( data.data (), count );

	// A sine of amplitude a puts a x weights / 2 into its bin.
	float scale = ( float )( 2.0 / weights );
	// Real samples make the upper half mirror the lower, so it is left out.
	for ( int k = 0; k < numValues; ++k ) {
		values [ k ] = std::abs ( data [ k ]) * scale;
	}
	return RESULT_OK;
}

} // namespace audiokit
