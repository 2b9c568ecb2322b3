/*
 * Implements the effect units of a channel: filters, a compressor, a normalizer, a pitch shifter
 * and custom units that run a callback. The TYPES table gives each built-in type its name and its
 * parameters' ranges and defaults; the constructor fills m_params from it and setParameter checks
 * against it. Process picks the algorithm by type and works on one block of mono samples. Filter
 * memory, followed level and delay line live in the unit and carry over between blocks, so one
 * unit must process one continuous stream, in order.
 */
#include "kgeext-fmod-designer/kit/AudioKitDSP.h"
#include "kgeext-fmod-designer/kit/AudioKitSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace audiokit {

namespace {

constexpr double kPI = 3.14159265358979323846;

// A parameter's range and default.
struct ParamDesc {
	float   mMin;
	float   mMax;
	float   mDefault;
};

// One built-in type. The order of mParams is the order of the indices that setParameter and
// getParameter take.
struct TypeDesc {
	int                 mType;
	const char*         mName;
	const ParamDesc*    mParams;
	int                 mCount;
};

// Cutoff Hz, resonance. The minimum resonance of 1 also keeps the division in UpdateFilter away
// from zero.
const ParamDesc FILTER_PARAMS [] = { { 10.0f, 22000.0f, 5000.0f }, { 1.0f, 10.0f, 1.0f } };
// Fade ms, threshold, maximum gain (below 1: no limit).
const ParamDesc NORMALIZE_PARAMS [] = { { 0.0f, 20000.0f, 5000.0f }, { 0.0f, 1.0f, 0.1f }, { 0.0f, 100000.0f, 20.0f } };
// Ratio, window in samples.
const ParamDesc PITCH_PARAMS [] = { { 0.5f, 2.0f, 1.0f }, { 64.0f, 8192.0f, 1024.0f } };
// Threshold dB, attack ms, release ms, make-up gain dB.
const ParamDesc COMPRESSOR_PARAMS [] = { { -60.0f, 0.0f, 0.0f }, { 10.0f, 200.0f, 50.0f }, { 20.0f, 1000.0f, 50.0f }, { 0.0f, 30.0f, 0.0f } };

// Each count must match its parameter array, since the constructor and setParameter index by it. A
// type added here also needs a case in DSP::Process, or it falls to the default branch and passes
// the sound through unchanged.
const TypeDesc TYPES [] = {
	{ DSP_TYPE_LOWPASS,     "Lowpass",      FILTER_PARAMS,      2 },
	{ DSP_TYPE_HIGHPASS,    "Highpass",     FILTER_PARAMS,      2 },
	{ DSP_TYPE_NORMALIZE,   "Normalize",    NORMALIZE_PARAMS,   3 },
	{ DSP_TYPE_PITCHSHIFT,  "Pitch Shifter", PITCH_PARAMS,      2 },
	{ DSP_TYPE_COMPRESSOR,  "Compressor",   COMPRESSOR_PARAMS,  4 },
};

//----------------------------------------------------------------//
const TypeDesc* FindType ( int type ) {
	for ( const TypeDesc& desc : TYPES ) {
		if ( desc.mType == type ) return &desc;
	}
	return nullptr;
}

//----------------------------------------------------------------//
// The per-sample factor of a follower that moves 1 - 1/e of the way in 'ms'.
float Follow ( float ms, int rate ) {
	// For example, 50 ms at 48000 Hz is 2400 samples and a factor of about 0.9996. A time of 0
	// gives factor 0, so the follower jumps to the new level at once.
	float samples = ms * ( float )rate * 0.001f;
	return samples > 0.0f ? std::exp ( -1.0f / samples ) : 0.0f;
}

//----------------------------------------------------------------//
float FromDecibels ( float db ) {
	// Amplitude decibels: -20 dB gives 0.1, 0 dB gives 1.
	return std::pow ( 10.0f, db / 20.0f );
}

} // namespace

//================================================================//
// DSP
//================================================================//

//----------------------------------------------------------------//
// Second-order low- or highpass of the cookbook form; resonance 1 is flat (Q 0.707).
void DSP::Biquad ( const float* in, float* out, unsigned int length ) {
	for ( unsigned int i = 0; i < length; ++i ) {
		float x = in [ i ];
		// Index 0 holds the previous sample and index 1 the one before it. The coefficients are
		// already divided by a0, so no division is needed here.
		float y = m_b [ 0 ] * x + m_b [ 1 ] * m_x [ 0 ] + m_b [ 2 ] * m_x [ 1 ] - m_a [ 0 ] * m_y [ 0 ] - m_a [ 1 ] * m_y [ 1 ];
		m_x [ 1 ] = m_x [ 0 ];
		m_x [ 0 ] = x;
		m_y [ 1 ] = m_y [ 0 ];
		m_y [ 0 ] = y;
		out [ i ] = y;
	}
}

//----------------------------------------------------------------//
// Holds the level at the threshold: the gain falls as the followed level
// rises above it, then the make-up gain applies.
void DSP::Compress ( const float* in, float* out, unsigned int length ) {
	float threshold = FromDecibels ( m_params [ 0 ]);
	float attack = Follow ( m_params [ 1 ], m_rate );
	float release = Follow ( m_params [ 2 ], m_rate );
	float makeUp = FromDecibels ( m_params [ 3 ]);
	for ( unsigned int i = 0; i < length; ++i ) {
		float level = std::fabs ( in [ i ]);
		// A rising level is followed at the attack speed, a falling one at the release speed.
		float factor = level > m_level ? attack : release;
		m_level = factor * m_level + ( 1.0f - factor ) * level;
		// With a threshold of -20 dB (0.1) and a followed level of 0.5 the gain is 0.2, which
		// brings the level back to 0.1. The threshold is above zero, so the division is too.
		float gain = m_level > threshold ? threshold / m_level : 1.0f;
		out [ i ] = in [ i ] * gain * makeUp;
	}
}

//----------------------------------------------------------------//
DSP::DSP ( int type, int rate ) :
	m_type ( type ),
	m_rate ( rate ) {
	// A type missing from the table gets no parameters. The defaults must be in place before
	// UpdateFilter, which reads them for the two filter types.
	const TypeDesc* desc = FindType ( type );
	for ( int i = 0; desc && ( i < desc->mCount ); ++i ) {
		m_params.push_back ( desc->mParams [ i ].mDefault );
	}
	this->UpdateFilter ();
}

//----------------------------------------------------------------//
DSP::DSP ( const DSPDescription& description, int rate ) :
	m_type ( DSP_TYPE_CUSTOM ),
	m_rate ( rate ),
	m_desc ( description ) {
	// The caller's name may fill all 32 bytes; getName needs it terminated.
	m_desc.mName [ sizeof ( m_desc.mName ) - 1 ] = 0;
}

//----------------------------------------------------------------//
Result DSP::getName ( char* name, int nameLength ) {
	// The length becomes a size_t below, where a negative one would turn huge. Longer names are
	// cut: "Lowpass" into 4 bytes gives "Low".
	if ( !name || ( nameLength <= 0 )) return RESULT_INVALID_PARAM;
	const TypeDesc* desc = FindType ( m_type );
	snprintf ( name, ( size_t )nameLength, "%s", desc ? desc->mName : m_desc.mName );
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result DSP::getNumParameters ( int* count ) {
	return Answer ( count, ( int )m_params.size ());
}

//----------------------------------------------------------------//
Result DSP::getParameter ( int index, float* value ) {
	if (( index < 0 ) || ( index >= ( int )m_params.size ())) return RESULT_INVALID_PARAM;
	return Answer ( value, m_params [ index ]);
}

//----------------------------------------------------------------//
Result DSP::getType ( int* type ) {
	return Answer ( type, m_type );
}

//----------------------------------------------------------------//
Result DSP::getUserData ( void** userData ) {
	return Answer ( userData, m_desc.mUserData );
}

//----------------------------------------------------------------//
bool DSP::IsKnownType ( int type ) {
	return FindType ( type ) != nullptr;
}

//----------------------------------------------------------------//
// Scales the followed peak to full scale once it passes the threshold; the
// peak falls off over the fade time (at once with 0), a block at a time.
void DSP::Normalize ( const float* in, float* out, unsigned int length ) {
	float peak = 0.0f;
	for ( unsigned int i = 0; i < length; ++i ) {
		peak = std::max ( peak, std::fabs ( in [ i ]));
	}
	float fadeSamples = m_params [ 0 ] * ( float )m_rate * 0.001f;
	// The decay covers the whole block, so the fade time does not depend on the block size. With
	// 480 frames at 48000 Hz and a 5000 ms fade, the factor is exp(-480/240000), about 0.998.
	float fall = fadeSamples > 0.0f ? std::exp ( -( float )length / fadeSamples ) : 0.0f;
	m_level = std::max ( peak, m_level * fall );

	float gain = 1.0f;
	// The threshold may be 0, so silence needs its own check before the division. With the
	// defaults, a level of 0.25 gives gain 4, while 0.04 stays below the threshold of 0.1 and
	// keeps gain 1.
	if (( m_level > 0.0f ) && ( m_level >= m_params [ 1 ])) {
		gain = 1.0f / m_level;
		if ( m_params [ 2 ] >= 1.0f ) gain = std::min ( gain, m_params [ 2 ]);
	}
	for ( unsigned int i = 0; i < length; ++i ) {
		out [ i ] = in [ i ] * gain;
	}
}

//----------------------------------------------------------------//
void DSP::Process ( float* in, float* out, unsigned int length ) {
	switch ( m_type ) {
		case DSP_TYPE_LOWPASS:
		case DSP_TYPE_HIGHPASS:     this->Biquad ( in, out, length ); break;
		case DSP_TYPE_NORMALIZE:    this->Normalize ( in, out, length ); break;
		case DSP_TYPE_PITCHSHIFT:   this->ShiftPitch ( in, out, length ); break;
		case DSP_TYPE_COMPRESSOR:   this->Compress ( in, out, length ); break;
		default:
			if ( m_desc.mRead ) {
				// A custom unit gets one channel in and one out, and finds its user data through
				// the instance in m_state.
				m_desc.mRead ( &m_state, in, out, length, 1, 1 );
			}
			else {
				memcpy ( out, in, length * sizeof ( float ));
			}
	}
}

//----------------------------------------------------------------//
Result DSP::release () {
	if ( m_channel ) {
		// The channel's list holds plain pointers, so this one must go before the object is
		// deleted. The caller's pointer is invalid afterwards.
		std::vector < DSP* >& units = m_channel->m_dsps;
		units.erase ( std::remove ( units.begin (), units.end (), this ), units.end ());
	}
	delete this;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result DSP::setParameter ( int index, float value ) {
	Result result = CheckFault ( "DSP::setParameter" );
	if ( result != RESULT_OK ) return result;
	const TypeDesc* desc = FindType ( m_type );
	if ( !desc || ( index < 0 ) || ( index >= desc->mCount )) return RESULT_INVALID_PARAM;
	const ParamDesc& param = desc->mParams [ index ];
	// Written as negated comparisons so that NaN, which fails both, is rejected too.
	if ( !( value >= param.mMin ) || !( value <= param.mMax )) return RESULT_INVALID_PARAM;
	m_params [ index ] = value;
	// Only the coefficients change; the filter's memory stays, so the sound carries on across the
	// change.
	this->UpdateFilter ();
	return RESULT_OK;
}

//----------------------------------------------------------------//
// Two read heads sweep a delay line at the pitch ratio, half a window apart,
// each faded in and out by a triangle so that their jumps are not heard.
void DSP::ShiftPitch ( const float* in, float* out, unsigned int length ) {
	size_t window = ( size_t )m_params [ 1 ];
	// True on the first block and after a change of window; the line then starts again from
	// silence.
	if ( m_delay.size () != 2 * window ) {
		m_delay.assign ( 2 * window, 0.0f );
		m_delayPos = 0;
	}
	size_t size = m_delay.size ();
	// Change of the delay per sample, as a fraction of the window. At ratio 2 the delay shrinks by
	// one sample per sample, so the heads read at double speed; at 0.5 it grows by half a sample
	// and they read at half speed.
	double step = ( 1.0 - m_params [ 0 ]) / ( double )window;

	auto tap = [ & ]( double phase ) {
		double delay = phase * ( double )window;
		// Adding the size keeps the position from going negative before the cast; the delay is at
		// most half the size.
		double read = ( double )m_delayPos + ( double )size - delay;
		size_t i0 = ( size_t )read % size;
		size_t i1 = ( i0 + 1 ) % size;
		float frac = ( float )( read - std::floor ( read ));
		float sample = m_delay [ i0 ] + ( m_delay [ i1 ] - m_delay [ i0 ]) * frac;
		// The weight is 0 at both ends of the sweep, where the head jumps, and 1 in the middle.
		// Heads half a window apart sum to 1: phases 0.25 and 0.75 weigh 0.5 each.
		return sample * ( float )( 1.0 - std::fabs ( 2.0 * phase - 1.0 ));
	};

	for ( unsigned int i = 0; i < length; ++i ) {
		// Stored before the taps read, since a head with a short delay needs the newest sample.
		m_delay [ m_delayPos ] = in [ i ];
		double second = m_phase + 0.5;
		out [ i ] = tap ( m_phase ) + tap ( second - std::floor ( second ));
		m_delayPos = ( m_delayPos + 1 ) % size;
		m_phase += step;
		// Subtracting the floor wraps both ways: 1.25 becomes 0.25, and -0.25, from a ratio above
		// 1, becomes 0.75.
		m_phase -= std::floor ( m_phase );
	}
}

//----------------------------------------------------------------//
void DSP::UpdateFilter () {
	if (( m_type != DSP_TYPE_LOWPASS ) && ( m_type != DSP_TYPE_HIGHPASS )) return;
	// Kept below half the sample rate, beyond which alpha turns negative and the filter unstable.
	// At 32000 Hz a cutoff of 22000 becomes 15680.
	double cutoff = std::min < double >( m_params [ 0 ], m_rate * 0.49 );
	double w0 = 2.0 * kPI * cutoff / m_rate;
	double alpha = std::sin ( w0 ) / ( 2.0 * m_params [ 1 ] * 0.70710678 );
	double cosw = std::cos ( w0 );
	double a0 = 1.0 + alpha;
	double side = m_type == DSP_TYPE_LOWPASS ? ( 1.0 - cosw ) : ( 1.0 + cosw );
	// The lowpass weights are side/2, side, side/2, which pass a constant input at gain 1. The
	// highpass negates the middle one, so they sum to zero and a constant input is removed.
	double middle = m_type == DSP_TYPE_LOWPASS ? side : -side;
	m_b [ 0 ] = ( float )( side * 0.5 / a0 );
	m_b [ 1 ] = ( float )( middle / a0 );
	m_b [ 2 ] = m_b [ 0 ];
	m_a [ 0 ] = ( float )( -2.0 * cosw / a0 );
	m_a [ 1 ] = ( float )(( 1.0 - alpha ) / a0 );
}

} // namespace audiokit
