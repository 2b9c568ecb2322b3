#ifndef ZL_MUTEX_H
#define ZL_MUTEX_H

// The system mutex of the file layer: unnamed, initially unowned, recursive,
// waited on without time-out.
struct ZLMutex;

ZLMutex*    zl_mutex_create     ();
void        zl_mutex_destroy    ( ZLMutex* mutex );
void        zl_mutex_lock       ( ZLMutex* mutex );
void        zl_mutex_unlock     ( ZLMutex* mutex );

//================================================================//
// ZLMutexScope
//================================================================//
// Holds the mutex while it lives: what it guards may throw (a copy that
// finds no memory), and the mutex is let go of on that way out too.
class ZLMutexScope {
	ZLMutex*    mMutex;
public:
	explicit    ZLMutexScope    ( ZLMutex* mutex ) : mMutex ( mutex ) { zl_mutex_lock ( mutex ); }
	            ~ZLMutexScope   () { zl_mutex_unlock ( this->mMutex ); }
	            ZLMutexScope    ( const ZLMutexScope& ) = delete;
	ZLMutexScope& operator =    ( const ZLMutexScope& ) = delete;
};

#endif
