/*
 * Queues a task on the thread set in it beforehand.
 */
#include "uslscore/thread/USTaskBase.h"

#include "uslscore/thread/USTaskThread.h"
#include "zlcore/ZLAssert.h"

//================================================================//
// USTaskBase
//================================================================//

//----------------------------------------------------------------//
void USTaskBase::Start () {

	KGE_ASSERT ( this->mThread );
	if ( this->mThread ) {
		// The task may already be published and deleted when this returns, so nothing here may
		// touch it afterwards.
		this->mThread->PushTask ( *this );
	}
}
