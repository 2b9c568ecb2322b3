/*
 * Does the arithmetic on light states, treating the attributes alike whatever they mean: weighted
 * sums start from Clear and grow through AddScaled, which is how Lerp mixes a probe's base and
 * animation states.
 */
#include "natives/Src/QNLightState.h"

//================================================================//
// QNLightState
//================================================================//

//----------------------------------------------------------------//
void QNLightState::AddScaled ( const QNLightState& other, float w ) {
	for ( int i = 0; i < VAT_COUNT; ++i ) {
		// Scale works in place, so it gets a copy and other stays as it was.
		USMetaVec4D < float > scaled = other.mAttrs [ i ];
		scaled.Scale ( w );
		this->mAttrs [ i ].Add ( scaled );
	}
}

//----------------------------------------------------------------//
void QNLightState::Clear () {
	for ( USMetaVec4D < float >& attr : this->mAttrs ) {
		attr.Init ( 0.0f, 0.0f, 0.0f, 0.0f );
	}
}

//----------------------------------------------------------------//
void QNLightState::Lerp ( const QNLightState& from, const QNLightState& to, float t ) {

	float c = t > 0.0f ? ( t < 1.0f ? t : 1.0f ) : 0.0f;
	// Built apart from this state, so from or to may be the very state being written.
	QNLightState blend;
	// A new state holds the defaults, not zeros: a tint of 1 blended towards 0 at c = 0.25 gives
	// 0.75, but would give 1.75 without this.
	blend.Clear ();
	blend.AddScaled ( from, 1.0f - c );
	blend.AddScaled ( to, c );
	*this = blend;
}

//----------------------------------------------------------------//
void QNLightState::SetDefaults () {
	this->mAttrs [ VAT_SHADOW_COLOR ].Init ( 0.0f, 0.0f, 0.0f, 0.6f );
	this->mAttrs [ VAT_SHADOW_BLOBSIZE_YSCALE ].Init ( 1.0f, 0.5f, 0.0f, 0.0f );
	this->mAttrs [ VAT_SHADOW_DIRECTION_LENGTH ].Init ( 0.0f, 1.0f, 0.0f, 0.0f );
	this->mAttrs [ VAT_TINTCOLOR ].Init ( 1.0f, 1.0f, 1.0f, 1.0f );
	this->mAttrs [ VAT_GRADIENT_WIDTH_OFFSET ].Init ( 1.0f, 0.0f, 0.0f, 0.0f );
	this->mAttrs [ VAT_GRADIENT_COLOR_TOP ].Init ( 1.0f, 1.0f, 1.0f, 1.0f );
	this->mAttrs [ VAT_GRADIENT_COLOR_BOTTOM ].Init ( 1.0f, 1.0f, 1.0f, 1.0f );
	this->mAttrs [ VAT_RIM_DIRECTION_INTENSITY_DIRECTIONALITY ].Init ( 1.0f, 0.0f, 0.0f, 0.0f );
	this->mAttrs [ VAT_RIM_COLOR_COMPOSITING ].Init ( 1.0f, 1.0f, 1.0f, 0.5f );
	// With inner range 0.5, a probe weighs 0.5 at distance 0.75.
	this->mAttrs [ VAT_RANGE_INNER_OUTER ].Init ( 0.5f, 1.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
bool QNLightState::operator == ( const QNLightState& other ) const {
	for ( int i = 0; i < VAT_COUNT; ++i ) {
		if ( !( this->mAttrs [ i ] == other.mAttrs [ i ])) return false;
	}
	return true;
}
