#include "kgeext-fmod-designer/Source/DspEffect.h"
#include "kgeext-fmod-designer/kit/AudioKitDSP.h"
#include "kgeext-fmod-designer/kit/AudioKitSystem.h"

using namespace audiokit;

//----------------------------------------------------------------//
// A parameter the unit refuses keeps its default; only creating and adding fail.
Channel* ApplyKitDsp ( Channel* channel, int type, const float* params, int count ) {
	System* system = nullptr;
	DSP* dsp = nullptr;
	if ( !channel || ( channel->getSystemObject ( &system ) != RESULT_OK ) || ( system->createDSPByType ( type, &dsp ) != RESULT_OK )) return nullptr;
	for ( int i = 0; i < count; ++i ) {
		dsp->setParameter ( i, params [ i ]);
	}
	if ( channel->addDSP ( dsp ) != RESULT_OK ) {
		dsp->release ();
		return nullptr;
	}
	return channel;
}

//================================================================//
// DspEffect
//================================================================//

//----------------------------------------------------------------//
Channel* DspEffect::ApplyChain ( Channel* channel ) const {
	for ( const DspEffect* effect = this; effect && channel; effect = effect->m_pNext ) {
		channel = effect->Apply ( channel );
	}
	return channel;
}

//----------------------------------------------------------------//
// Walks the tail instead of recursing, so a long chain can't exhaust the stack.
DspEffect::~DspEffect () {
	DspEffect* next = m_pNext;
	while ( next ) {
		DspEffect* after = next->m_pNext;
		next->m_pNext = nullptr;
		delete next;
		next = after;
	}
}
