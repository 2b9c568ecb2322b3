#ifndef KGE_TIMER_KEYS_H
#define KGE_TIMER_KEYS_H

#include "zlcore/zl_types.h"

//================================================================//
// KGETimerKeys
//================================================================//
// What a timer reads of its curve to report the keys it passes: the keys'
// times in ascending order and the curve's sample at each. A curve class
// offers it by deriving from it and naming it among its type-record bases.
class KGETimerKeys {
public:

	//----------------------------------------------------------------//
	virtual u32     CountKeys           () = 0;
	// The key that starts the span holding the time; -1 outside the keys.
	virtual s32     FindKey             ( float time ) = 0;
	virtual float   GetKeySample        ( u32 index ) = 0;
	virtual float   GetKeyTime          ( u32 index ) = 0;

	virtual         ~KGETimerKeys       () {}
};

#endif
