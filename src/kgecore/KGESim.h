#ifndef KGE_SIM_H
#define KGE_SIM_H

#include "kgecore/KGEEventSource.h"
#include "kgecore/KGEGlobals.h"
#include "kgecore/KGELuaClass.h"
#include "uslscore/USTaskThread.h"
#include "uslscore/USThreadPool.h"

//================================================================//
// KGESim
//================================================================//
// The context's simulation. It owns the engine's background task threads and
// its worker pool; their finished work publishes on the main thread.
class KGESim :
	public KGEGlobalsFinalizer,
	public KGEGlobalClass < KGESim, KGEGlobalEventSource > {
private:

	// destroyed in reverse: the pool, then "Task Thread", then "IO Thread"
	USTaskThread    mDataIOThread;
	USTaskThread    mTaskThread;
	USThreadPool    mTaskPool;

public:

	KGE_LUA_SINGLETON_CLASS ( KGESim )

	USTaskThread&   GetDataIOThread         () { return this->mDataIOThread; }
	USTaskThread&   GetTaskThread           () { return this->mTaskThread; }
	USThreadPool&   GetTaskPool             () { return this->mTaskPool; }

	// One host frame; the simulation steps are not built yet.
	void            Update                  ();

	                KGESim                  ();
};

#endif
