#ifndef US_MUTEX_H
#define US_MUTEX_H

class USMutexImpl;

//================================================================//
// USMutex
//================================================================//
// A lock, recursive for its holder: a thread holding it may lock it again and
// then unlocks it as many times. The lock is made with the mutex.
class USMutex {
private:

	USMutexImpl*    mImpl;

public:

	void            Lock            ();
	void            Unlock          ();

	                USMutex         ();
	                USMutex         ( const USMutex& ) = delete;
	USMutex&        operator =      ( const USMutex& ) = delete;
	                ~USMutex        ();
};

//================================================================//
// USScopedLock
//================================================================//
// Holds a mutex from its making to the end of its scope, on every way out.
class USScopedLock {
private:

	USMutex&        mMutex;

public:

	explicit        USScopedLock    ( USMutex& mutex ) : mMutex ( mutex ) { this->mMutex.Lock (); }
	                USScopedLock    ( const USScopedLock& ) = delete;
	USScopedLock&   operator =      ( const USScopedLock& ) = delete;
	                ~USScopedLock   () { this->mMutex.Unlock (); }
};

#endif
