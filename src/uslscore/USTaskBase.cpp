/*
 * Starting a task queues it on the thread held in mThread, which must be set beforehand; without
 * one nothing is queued.
 */
#include "uslscore/USTaskBase.h"

#include "uslscore/USTaskThread.h"
#include "zlcore/ZLAssert.h"

//================================================================//
// USTaskBase
//================================================================//

//----------------------------------------------------------------//
void USTaskBase::Start () {

	KGE_ASSERT ( this->mThread );
	if ( this->mThread ) {
		this->mThread->PushTask ( *this );
	}
}
