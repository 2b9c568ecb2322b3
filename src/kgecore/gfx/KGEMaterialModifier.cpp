/*
 * Blends timed overrides into a material's colour and shader values. The Apply functions walk a
 * linked chain in order, pass over links that are not value modifiers or have finished, and move a
 * running value towards each remaining modifier by its weight. Enabling and disabling only stamp
 * times; weight and completion are worked out from those stamps and the render clock whenever they
 * are asked for. Asking whether a value modifier has finished can also mark the material for a
 * chain rebuild, so reading a chain is not free of side effects. Texture modifiers use the same
 * links but carry no weight.
 */
#include "kgecore/gfx/KGEMaterialModifier.h"
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/gfx/KGETexture.h"
#include "uslscore/math/USValueNoise.h"

#include <cmath>

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float FLICKER_NOISE_FREQUENCY = 10.0f;

//----------------------------------------------------------------//
float Clamp01 ( float x ) {
	// The negated test also catches NaN, which compares false with everything, so a NaN ratio
	// gives 0 instead of spreading into the blended values.
	if ( !( x > 0.0f )) return 0.0f;
	return x >= 1.0f ? 1.0f : x;
}

} // namespace

//================================================================//
// KGEMaterialModifierBase
//================================================================//

//----------------------------------------------------------------//
KGEMaterialModifierBase::KGEMaterialModifierBase ( KGEMaterialModifierSet& owner, const USHashedString& name ) :
	mOwner ( &owner ),
	mName ( name ) {
}

//================================================================//
// KGEMaterialModifier
//================================================================//

//----------------------------------------------------------------//
USColorVec KGEMaterialModifier::ApplyColor ( KGEMaterialModifierBase* chain, const USColorVec& color ) {

	float values [ 4 ] = { color.mR, color.mG, color.mB, color.mA };
	// ApplyVec writes in place, so the colour is unpacked into a local array first; elements 0 to
	// 3 of mValue therefore mean red, green, blue and alpha.
	ApplyVec ( chain, values, 4 );
	USColorVec result;
	result.mR = values [ 0 ];
	result.mG = values [ 1 ];
	result.mB = values [ 2 ];
	result.mA = values [ 3 ];
	return result;
}

//----------------------------------------------------------------//
float KGEMaterialModifier::ApplyFloat ( KGEMaterialModifierBase* chain, float value ) {

	for ( KGEMaterialModifierBase* link = chain; link; link = link->mNext ) {
		KGEMaterialModifier* modifier = link->AsValueModifier ();
		if ( !modifier || modifier->IsFinished ()) continue;
		float weight = modifier->GetWeight ();
		// With value 2, a modifier at 6 and weight 0.25 this gives 0.75 * 2 + 0.25 * 6 = 3. The
		// next link blends on from that 3, not from the original value.
		value = ( 1.0f - weight ) * value + weight * modifier->mValue [ 0 ];
	}
	return value;
}

//----------------------------------------------------------------//
void KGEMaterialModifier::ApplyVec ( KGEMaterialModifierBase* chain, float* values, u32 count ) {

	for ( KGEMaterialModifierBase* link = chain; link; link = link->mNext ) {
		KGEMaterialModifier* modifier = link->AsValueModifier ();
		if ( !modifier || modifier->IsFinished ()) continue;
		float weight = modifier->GetWeight ();
		for ( u32 i = 0; i < count; ++i ) {
			// Chain order matters: from 0, a modifier at 1 and then one at 0, both of weight 0.5,
			// give 0.5 and then 0.25, while the reverse order ends at 0.5. The count must not
			// exceed 4, the size of mValue.
			values [ i ] = values [ i ] + ( modifier->mValue [ i ] - values [ i ]) * weight;
		}
	}
}

//----------------------------------------------------------------//
USMetaVec2D < float > KGEMaterialModifier::ApplyVec2 ( KGEMaterialModifierBase* chain, const USMetaVec2D < float >& value ) {
	float values [ 2 ] = { value.mX, value.mY };
	ApplyVec ( chain, values, 2 );
	return { values [ 0 ], values [ 1 ]};
}

//----------------------------------------------------------------//
USMetaVec3D < float > KGEMaterialModifier::ApplyVec3 ( KGEMaterialModifierBase* chain, const USMetaVec3D < float >& value ) {
	float values [ 3 ] = { value.mX, value.mY, value.mZ };
	ApplyVec ( chain, values, 3 );
	return { values [ 0 ], values [ 1 ], values [ 2 ]};
}

//----------------------------------------------------------------//
USMetaVec4D < float > KGEMaterialModifier::ApplyVec4 ( KGEMaterialModifierBase* chain, const USMetaVec4D < float >& value ) {
	float values [ 4 ] = { value.mX, value.mY, value.mZ, value.mW };
	ApplyVec ( chain, values, 4 );
	return { values [ 0 ], values [ 1 ], values [ 2 ], values [ 3 ]};
}

//----------------------------------------------------------------//
void KGEMaterialModifier::Disable () {
	this->mEnabled = false;
	this->mFinishedReported = false;
	// The end time lies one fade-out ahead of the clock, so GetWeight can find the start of the
	// fade by subtracting mFadeOut again. Without a fade-out it equals the current clock and the
	// modifier is finished at once.
	this->mEndTime = KGEMaterial::GetRenderClock () + this->mFadeOut;
}

//----------------------------------------------------------------//
// Enabling again after a fade-out starts afresh: an end time kept from the
// disable would weigh the modifier 0 for good.
void KGEMaterialModifier::Enable () {
	this->mEnabled = true;
	// The start time anchors both the fade-in and the animation phase, so enabling restarts the
	// two together.
	this->mStartTime = KGEMaterial::GetRenderClock ();
	this->mEndTime = 0.0f;
}

//----------------------------------------------------------------//
// A negative animation position flickers as position 0 does: the noise is
// defined from 0 on.
float KGEMaterialModifier::GetWeight () const {

	float now = KGEMaterial::GetRenderClock ();
	float weight = 1.0f;
	if (( this->mEndTime > 0.0f ) && ( this->mEndTime - this->mFadeOut <= now )) {
		// Returning here for a zero fade-out also keeps the division below from dividing by 0.
		if (( this->mFadeOut <= 0.0f ) || ( this->mEndTime <= now )) return 0.0f;
		// Disabled at 10 with a fade-out of 2, the end time is 12; at 11 the weight is 1 - ( 11 -
		// 10 ) / 2 = 0.5.
		weight = 1.0f - Clamp01 (( now - ( this->mEndTime - this->mFadeOut )) / this->mFadeOut );
		if ( !( weight > 0.0f )) return weight;
	}
	if (( this->mFadeIn > 0.0f ) && ( now < this->mStartTime + this->mFadeIn )) {
		weight = Clamp01 (( now - this->mStartTime ) / this->mFadeIn );
	}
	if ( !( weight > 0.0f )) return weight;

	float t = now - this->mStartTime;
	switch ( this->mAnimMode ) {
		case ANIMMODE_SIN:
			// The sine is shifted from -1..1 to 0..1 before scaling. At frequency 1 and amplitude
			// 1 the factor is 0.5 at t = 0, 1 at t = 0.25 and 0 at t = 0.75; the clamp holds it at
			// 1 for larger amplitudes.
			return weight * Clamp01 (( sinf ( this->mAnimFrequency * t * TWO_PI ) + 1.0f ) * 0.5f * this->mAnimAmplitude );
		case ANIMMODE_FLICKER: {
			float position = this->mAnimFrequency * t;
			return USValueNoise::Noise1D ( position > 0.0f ? position : 0.0f, FLICKER_NOISE_FREQUENCY ) * this->mAnimAmplitude * weight;
		}
	}
	return weight;
}

//----------------------------------------------------------------//
// The first time it answers true it has the material rebuild its chains.
bool KGEMaterialModifier::IsFinished () {

	// A disabled modifier still counts as running until its end time, which keeps it in the blend
	// while it fades out.
	if ( this->mEnabled || ( this->mEndTime > KGEMaterial::GetRenderClock ())) {
		this->mFinishedReported = false;
		return false;
	}
	if ( !this->mFinishedReported ) {
		// The first mOwner is the set, the second the material. The reported flag limits this to
		// one rebuild request per disabling; without it each read of a finished link would ask
		// again.
		this->mOwner->mOwner->mModifiersDirty = true;
		this->mFinishedReported = true;
	}
	return true;
}

//----------------------------------------------------------------//
KGEMaterialModifier::KGEMaterialModifier ( KGEMaterialModifierSet& owner, const USHashedString& name ) :
	KGEMaterialModifierBase ( owner, name ) {
}

//================================================================//
// KGEMaterialTextureModifier
//================================================================//

//----------------------------------------------------------------//
void KGEMaterialTextureModifier::SetTexture ( KGETexture* texture ) {
	// The material, reached through the set, is the holder of the texture reference.
	this->mTexture.Set ( *this->mOwner->mOwner, texture );
}

//----------------------------------------------------------------//
KGEMaterialTextureModifier::KGEMaterialTextureModifier ( KGEMaterialModifierSet& owner, const USHashedString& name ) :
	KGEMaterialModifierBase ( owner, name ) {
}

//----------------------------------------------------------------//
KGEMaterialTextureModifier::~KGEMaterialTextureModifier () {
	// Letting go of the texture goes through the set to the material, so both must still exist
	// when a texture modifier is destroyed.
	this->SetTexture ( nullptr );
}
