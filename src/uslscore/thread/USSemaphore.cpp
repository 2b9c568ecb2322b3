#include "uslscore/thread/USSemaphore.h"

#include "zlcore/ZLAssert.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

//================================================================//
// USSemaphoreImpl
//================================================================//
class USSemaphoreImpl {
public:
	std::mutex                  mMutex;
	std::condition_variable     mCondition;
	u32                         mCount = 0;
};

//================================================================//
// USSemaphore
//================================================================//

//----------------------------------------------------------------//
// A count that would pass the maximum is refused whole. The waiters are
// woken under the lock: a waiter that takes the count may destroy the
// semaphore as soon as it has the lock, and the unlock is the last touch.
void USSemaphore::Signal ( u32 count ) {

	USSemaphoreImpl& impl = *this->mImpl;
	bool success;
	{
		std::lock_guard < std::mutex > lock ( impl.mMutex );
		success = count <= ( MAX_COUNT - impl.mCount );
		if ( success ) {
			impl.mCount += count;
			impl.mCondition.notify_all ();
		}
	}
	KGE_ASSERT ( success );
}

//----------------------------------------------------------------//
bool USSemaphore::Wait ( u32 milliseconds ) {

	USSemaphoreImpl& impl = *this->mImpl;
	std::unique_lock < std::mutex > lock ( impl.mMutex );
	auto available = [ &impl ] { return impl.mCount > 0; };

	if ( milliseconds == INFINITE_WAIT ) {
		impl.mCondition.wait ( lock, available );
	}
	else if ( !impl.mCondition.wait_for ( lock, std::chrono::milliseconds ( milliseconds ), available )) {
		return false;
	}
	--impl.mCount;
	return true;
}

//----------------------------------------------------------------//
USSemaphore::USSemaphore () :
	mImpl ( new USSemaphoreImpl ()) {
}

//----------------------------------------------------------------//
USSemaphore::~USSemaphore () {
	delete this->mImpl;
}
