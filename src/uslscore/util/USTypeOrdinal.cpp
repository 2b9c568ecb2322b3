#include "uslscore/util/USTypeOrdinal.h"

#include <atomic>

//================================================================//
// USTypeOrdinal
//================================================================//

//----------------------------------------------------------------//
// Types may first ask on any thread, so the counter is atomic.
u32 USTypeOrdinal::Next () {
	static std::atomic < u32 > sCounter { 0 };
	return ++sCounter;
}
