/*
 * Holds a source and destination factor for GL blending, sets them either directly or from a mode
 * number, and hands them to the render state.
 */
#include "kgecore/gfx/KGEBlendFactors.h"
#include "kgecore/gfx/KGERenderState.h"

//----------------------------------------------------------------//
void KGEBlendFactors::Apply () const {
	KGERenderState::Enable ( GL_BLEND );
	// GL adds source times the first factor to destination times the second.
	KGERenderState::BlendFunc ( this->mSourceFactor, this->mDestFactor );
}

//----------------------------------------------------------------//
bool KGEBlendFactors::IsOpaque () const {
	return ( this->mSourceFactor == GL_ONE ) && ( this->mDestFactor == GL_ZERO );
}

//----------------------------------------------------------------//
KGEBlendFactors::KGEBlendFactors ( u32 source, u32 destination ) :
	mSourceFactor ( source ),
	mDestFactor ( destination ) {
}

//----------------------------------------------------------------//
void KGEBlendFactors::SetBlendFactors ( u32 source, u32 destination ) {
	this->mSourceFactor = source;
	this->mDestFactor = destination;
}

//----------------------------------------------------------------//
void KGEBlendFactors::SetBlendMode ( u32 mode ) {

	// Rows stand in the order of the BLEND_ enum, since the mode is the row number: mode 2,
	// BLEND_ADD, takes the third row. BLEND_NORMAL uses GL_ONE for the source, so it expects
	// colours already multiplied by their alpha.
	static const KGEBlendFactors modes [ TOTAL_BLEND_MODES ] = {
		{ GL_ONE, GL_ZERO },
		{ GL_ONE, GL_ONE_MINUS_SRC_ALPHA },
		{ GL_SRC_ALPHA, GL_ONE },
		{ GL_DST_COLOR, GL_ZERO },
	};
	if ( mode < TOTAL_BLEND_MODES ) {
		*this = modes [ mode ];
	}
}
