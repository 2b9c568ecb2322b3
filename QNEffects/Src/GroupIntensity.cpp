/*
 * Moves one value toward a target along a smoothstep: Seek records start and goal, Step advances
 * the clock and recomputes the value, and a settled value has duration zero, which makes Step
 * return at once.
 */
#include "QNEffects/Src/GroupIntensity.h"

//================================================================//
// GroupIntensity
//================================================================//

//----------------------------------------------------------------//
void GroupIntensity::Seek ( float fTarget, float fDuration ) {
	this->mFrom = this->mValue;
	this->mTo = fTarget;
	this->mDuration = fDuration;
	this->mElapsed = 0.0f;
}

//----------------------------------------------------------------//
void GroupIntensity::Set ( float fValue ) {
	this->mFrom = fValue;
	this->mTo = fValue;
	this->mValue = fValue;
	this->mDuration = 0.0f;
	this->mElapsed = 0.0f;
}

//----------------------------------------------------------------//
bool GroupIntensity::Step ( float fDt ) {

	if ( !( this->mDuration > kfMinDuration )) return false;

	this->mElapsed += fDt;
	if ( this->mElapsed > this->mDuration ) {
		// Set zeroes the duration, so the next Step reports no change.
		this->Set ( this->mTo );
		return true;
	}
	float t = this->mElapsed / this->mDuration;
	// Ease weight 3t^2 - 2t^3: t = 0.25 gives s = 0.15625.
	float s = t * t * ( 3.0f - 2.0f * t );
	this->mValue = ( 1.0f - s ) * this->mFrom + s * this->mTo;
	return true;
}
