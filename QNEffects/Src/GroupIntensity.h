#ifndef QN_GROUP_INTENSITY_H
#define QN_GROUP_INTENSITY_H

#include "uslscore/util/USHashedString.h"

//================================================================//
// GroupIntensity
//================================================================//
// A named intensity that is either settled or seeking a target along a
// smoothstep over a duration. The effects singleton keeps one per particle
// group, the light environment one per light group.
class GroupIntensity {
public:

	// Seeks this short or shorter never move.
	static constexpr float kfMinDuration = 0.00001f;

	USHashedString  mName;              // as first set
	float           mFrom = 0.0f;       // value when the seek started
	float           mTo = 0.0f;         // the seek's target
	float           mDuration = 0.0f;   // seconds; 0 when settled
	float           mElapsed = 0.0f;    // seconds into the seek
	float           mValue = 0.0f;      // the current intensity

	//----------------------------------------------------------------//
	// Starts a seek from the current value.
	void            Seek            ( float fTarget, float fDuration );
	// Settles at once on the value, ending any seek.
	void            Set             ( float fValue );
	// Moves a seek on by dt; true when the value changed, which includes
	// the step that ends the seek exactly on its target.
	bool            Step            ( float fDt );

	explicit GroupIntensity ( const USHashedString& name ) : mName ( name ) {}
};

#endif
