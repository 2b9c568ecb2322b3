/*
 * Wraps a heap-allocated std::recursive_mutex behind plain functions. A null mutex makes lock,
 * unlock and destroy do nothing, and a thread that locks it several times must unlock it as often.
 */
#include "zlcore/zl_mutex.h"

#include <mutex>

struct ZLMutex {
	std::recursive_mutex    mMutex;
};

//----------------------------------------------------------------//
ZLMutex* zl_mutex_create () {
	return new ZLMutex ();
}

//----------------------------------------------------------------//
void zl_mutex_destroy ( ZLMutex* mutex ) {
	delete mutex;
}

//----------------------------------------------------------------//
void zl_mutex_lock ( ZLMutex* mutex ) {
	if ( mutex ) mutex->mMutex.lock ();
}

//----------------------------------------------------------------//
void zl_mutex_unlock ( ZLMutex* mutex ) {
	if ( mutex ) mutex->mMutex.unlock ();
}
