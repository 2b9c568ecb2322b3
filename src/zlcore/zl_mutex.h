#ifndef ZL_MUTEX_H
#define ZL_MUTEX_H

// The system mutex of the file layer: unnamed, initially unowned, recursive,
// waited on without time-out.
struct ZLMutex;

ZLMutex*    zl_mutex_create     ();
void        zl_mutex_destroy    ( ZLMutex* mutex );
void        zl_mutex_lock       ( ZLMutex* mutex );
void        zl_mutex_unlock     ( ZLMutex* mutex );

#endif
