#ifndef US_SEMAPHORE_H
#define US_SEMAPHORE_H

#include "zlcore/zl_types.h"

class USSemaphoreImpl;

//================================================================//
// USSemaphore
//================================================================//
// A counting semaphore starting at 0 with a maximum count of MAX_COUNT.
class USSemaphore {
private:

	USSemaphoreImpl*    mImpl;

public:

	static constexpr u32 INFINITE_WAIT   = 0xFFFFFFFF;
	static constexpr u32 MAX_COUNT       = 0x7fffffff;

	void                Signal          ( u32 count );
	// Takes one count, waiting up to the given milliseconds; false on time-out.
	bool                Wait            ( u32 milliseconds );

	                    USSemaphore     ();
	                    USSemaphore     ( const USSemaphore& ) = delete;
	USSemaphore&        operator =      ( const USSemaphore& ) = delete;
	                    ~USSemaphore    ();
};

#endif
