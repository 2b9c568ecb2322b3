/*
 * Sets up the context's simulation: the constructor names its two task threads and sizes the
 * worker pool from the processor count, while Update has an empty body.
 */
#include "kgecore/KGESim.h"

//================================================================//
// KGESim
//================================================================//

//----------------------------------------------------------------//
KGESim::KGESim () :
	mDataIOThread ( "IO Thread", false ),
	mTaskThread ( "Task Thread", false ),
	mTaskPool ( USThreadPool::GetWorkerCount ( USThreadPool::GetProcessorCount ()), "Task Mgr.", false ) {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEGlobalEventSource )
	RTTI_END
}

//----------------------------------------------------------------//
void KGESim::Update () {
}
