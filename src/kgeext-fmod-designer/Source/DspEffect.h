#ifndef AUDIO_DSP_EFFECT_H
#define AUDIO_DSP_EFFECT_H

#include "kgeext-fmod-designer/kit/AudioKit.h"

namespace audiokit {
class Channel;
}

//================================================================//
// DspEffect
//================================================================//
// Describes one effect a raw sound plays through; descriptors form a singly
// linked chain that owns its tail, applied to a channel in order.
class DspEffect {
public:

	DspEffect*          m_pNext = nullptr;

	//----------------------------------------------------------------//
	                    DspEffect           () = default;
	// A copy stands alone: it never shares the original's tail.
	                    DspEffect           ( const DspEffect& ) {}
	DspEffect&          operator =          ( const DspEffect& ) = delete;
	virtual             ~DspEffect          ();

	// This descriptor alone, without its tail.
	virtual DspEffect*          Clone       () const = 0;
	// Adds the effect's unit to the channel: the channel, or none on failure.
	virtual audiokit::Channel*  Apply       ( audiokit::Channel* channel ) const = 0;
	// Applies this descriptor and every one after it: none when one fails.
	audiokit::Channel*          ApplyChain  ( audiokit::Channel* channel ) const;
};

//================================================================//
// KitDspEffect
//================================================================//
// One of the kit's built-in units with its parameters, set in index order.
template < typename SELF, int TYPE, int COUNT >
class KitDspEffect :
	public DspEffect {
public:

	static constexpr int kDSP_TYPE = TYPE;
	float               m_afParams [ COUNT ];

	//----------------------------------------------------------------//
	DspEffect* Clone () const override {
		return new SELF ( static_cast < const SELF& >( *this ));
	}

	//----------------------------------------------------------------//
	audiokit::Channel* Apply ( audiokit::Channel* channel ) const override;
};

// Creates a kit unit of the type, sets the parameters and adds it to the channel.
audiokit::Channel*  ApplyKitDsp         ( audiokit::Channel* channel, int type, const float* params, int count );

template < typename SELF, int TYPE, int COUNT >
audiokit::Channel* KitDspEffect < SELF, TYPE, COUNT >::Apply ( audiokit::Channel* channel ) const {
	return ApplyKitDsp ( channel, TYPE, m_afParams, COUNT );
}

//================================================================//
// The effect kinds
//================================================================//
class LowpassEffect :
	public KitDspEffect < LowpassEffect, audiokit::DSP_TYPE_LOWPASS, 2 > {
public:
	explicit LowpassEffect ( float cutoffHz = 5000.0f, float resonance = 1.0f ) : KitDspEffect () { m_afParams [ 0 ] = cutoffHz; m_afParams [ 1 ] = resonance; }
};

class HighpassEffect :
	public KitDspEffect < HighpassEffect, audiokit::DSP_TYPE_HIGHPASS, 2 > {
public:
	explicit HighpassEffect ( float cutoffHz = 5000.0f, float resonance = 1.0f ) : KitDspEffect () { m_afParams [ 0 ] = cutoffHz; m_afParams [ 1 ] = resonance; }
};

class NormalizeEffect :
	public KitDspEffect < NormalizeEffect, audiokit::DSP_TYPE_NORMALIZE, 3 > {
public:
	NormalizeEffect () : KitDspEffect () { m_afParams [ 0 ] = m_afParams [ 1 ] = m_afParams [ 2 ] = 0.0f; }
};

class CompressorEffect :
	public KitDspEffect < CompressorEffect, audiokit::DSP_TYPE_COMPRESSOR, 4 > {
public:
	explicit CompressorEffect ( float threshold = 0.0f, float attack = 50.0f, float release = 50.0f, float makeUpGain = 0.0f ) : KitDspEffect () {
		m_afParams [ 0 ] = threshold; m_afParams [ 1 ] = attack; m_afParams [ 2 ] = release; m_afParams [ 3 ] = makeUpGain;
	}
};

class PitchShiftEffect :
	public KitDspEffect < PitchShiftEffect, audiokit::DSP_TYPE_PITCHSHIFT, 2 > {
public:
	explicit PitchShiftEffect ( float pitch = 1.0f, float fftSize = 256.0f ) : KitDspEffect () { m_afParams [ 0 ] = pitch; m_afParams [ 1 ] = fftSize; }
};

#endif
