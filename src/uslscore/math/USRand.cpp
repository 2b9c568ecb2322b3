/*
 * Advances one shared state atomically and returns 15 of its upper bits; from state 1 the next
 * state is 2745024 and the result 41.
 */
#include "uslscore/math/USRand.h"

#include <atomic>

namespace {

// Constant-initialized, so static constructors of other files may draw from it.
std::atomic < u32 > sState { USRand::DEFAULT_SEED };

} // namespace

//================================================================//
// USRand
//================================================================//

//----------------------------------------------------------------//
int USRand::Next () {
	u32 state = sState.load ( std::memory_order_relaxed );
	u32 next;
	do {
		// A failed exchange reloads state, so the step is recomputed and no two draws consume the
		// same one.
		next = state * 214013u + 2531011u;
	} while ( !sState.compare_exchange_weak ( state, next, std::memory_order_relaxed ));
	return ( int )(( next >> 16 ) & 0x7fff );
}

//----------------------------------------------------------------//
void USRand::Seed ( u32 seed ) {
	sState.store ( seed, std::memory_order_relaxed );
}
