#ifndef AUDIO_KIT_DSP_H
#define AUDIO_KIT_DSP_H

#include "kgeext-fmod-designer/kit/AudioKitObject.h"

#include <vector>

namespace audiokit {

class Channel;
class DSP;

// What a custom unit's read callback gets: the unit, for its user data.
struct DSPState {
	DSP*        mInstance;
};

// Turns 'length' frames of the input into the output (interleaved channels).
typedef Result ( *DSPReadCallback )( DSPState* state, float* inBuffer, float* outBuffer, unsigned int length, int inChannels, int outChannels );

// A custom unit: its name, its read callback and the user data it keeps.
struct DSPDescription {
	char                mName [ 32 ];
	DSPReadCallback     mRead;
	void*               mUserData;
};

//================================================================//
// DSP
//================================================================//
// One unit of a channel's effect chain: a built-in filter (DSP_TYPE_...) or a
// custom unit that runs its description's read callback.
class DSP :
	public KitObject {
private:

	friend class Channel;

	int                     m_type;
	int                     m_rate;
	std::vector < float >   m_params;
	DSPDescription          m_desc = {};
	DSPState                m_state = { this };
	Channel*                m_channel = nullptr;    // the channel it was added to

	// Filter state: biquad coefficients and memory (lowpass, highpass), the
	// level followers (compressor, normalize), the delay line (pitch shift).
	float                   m_b [ 3 ] = {};
	float                   m_a [ 2 ] = {};
	float                   m_x [ 2 ] = {};
	float                   m_y [ 2 ] = {};
	float                   m_level = 0.0f;
	std::vector < float >   m_delay;
	size_t                  m_delayPos = 0;
	double                  m_phase = 0.0;

	//----------------------------------------------------------------//
	void            Biquad              ( const float* in, float* out, unsigned int length );
	void            Compress            ( const float* in, float* out, unsigned int length );
	void            Normalize           ( const float* in, float* out, unsigned int length );
	void            ShiftPitch          ( const float* in, float* out, unsigned int length );
	void            UpdateFilter        ();

public:

	//----------------------------------------------------------------//
	Result      getNumParameters    ( int* count );
	Result      getParameter        ( int index, float* value );
	Result      getType             ( int* type );
	Result      getUserData         ( void** userData );
	Result      getName             ( char* name, int nameLength );
	// Takes the unit off its channel first.
	Result      release             ();
	// RESULT_INVALID_PARAM outside the parameter's range (AudioKit.h lists them).
	Result      setParameter        ( int index, float value );

	//----------------------------------------------------------------//
	                DSP                 ( int type, int rate );
	                DSP                 ( const DSPDescription& description, int rate );
	static bool     IsKnownType         ( int type );
	// Mono: 'length' samples of the input into the output.
	void            Process             ( float* in, float* out, unsigned int length );
};

} // namespace audiokit

#endif
