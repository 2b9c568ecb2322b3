#ifndef TESTS_REFUSED_THREAD_STARTS_H
#define TESTS_REFUSED_THREAD_STARTS_H

#include "uslscore/thread/USThread.h"

#include <cerrno>

// While it lives the platform refuses every new thread, as it does when no
// room is left for a thread's stack.
class RefusedThreadStarts {
public:

	RefusedThreadStarts () { USThreadImpl::SetStartRefusal ( EAGAIN ); }
	~RefusedThreadStarts () { USThreadImpl::SetStartRefusal ( 0 ); }

	RefusedThreadStarts ( const RefusedThreadStarts& ) = delete;
	RefusedThreadStarts& operator = ( const RefusedThreadStarts& ) = delete;
};

#endif
