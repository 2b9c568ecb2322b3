#ifndef US_RAND_H
#define US_RAND_H

#include "zlcore/zl_types.h"

//================================================================//
// USRand
//================================================================//
// The engine's one pseudo-random generator: the classic linear congruential
// generator of range 32767 whose sequence the engine and the game were tuned
// against. Every engine and game user of random numbers calls it instead of the
// C runtime's rand and srand. One state is shared by all threads.
class USRand {
public:

	static constexpr int    MAX = 32767;
	static constexpr u32    DEFAULT_SEED = 1;    // the state before any Seed

	// The next value, 0 to MAX.
	static int          Next        ();
	static void         Seed        ( u32 seed );
};

#endif
