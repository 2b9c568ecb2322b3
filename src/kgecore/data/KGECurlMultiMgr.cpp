#include "kgecore/data/KGECurlMultiMgr.h"
#include "kgecore/data/KGEHttpTaskCurl.h"

//================================================================//
// KGECurlMultiMgr
//================================================================//

//----------------------------------------------------------------//
// Retains the task and holds its Lua face, so a script may let go of it
// while its transfer runs.
bool KGECurlMultiMgr::AddTask ( KGEHttpTaskCurl& task ) {

	CURL* handle = task.GetEasyHandle ();
	if ( !this->mMultiHandle ) {
		this->mMultiHandle = curl_multi_init ();
	}
	if ( !handle || task.mInFlight || !this->mMultiHandle ) return false;

	task.Retain ();
	task.MakeUserdataStrong ();
	curl_multi_add_handle ( this->mMultiHandle, handle );
	this->mTasks [ handle ] = &task;
	task.mInFlight = true;
	this->mMoreWork = true;
	return true;
}

//----------------------------------------------------------------//
void KGECurlMultiMgr::Detach ( KGEHttpTaskCurl& task ) {

	CURL* handle = task.GetEasyHandle ();
	this->mTasks.erase ( handle );
	curl_multi_remove_handle ( this->mMultiHandle, handle );
	task.mInFlight = false;
}

//----------------------------------------------------------------//
// Tasks still in flight are dropped unfinished; released, they go with the
// Lua state that still holds them, or at once when nothing does.
KGECurlMultiMgr::~KGECurlMultiMgr () {

	while ( !this->mTasks.empty ()) {
		this->RemoveTask ( *this->mTasks.begin ()->second );
	}
	if ( this->mMultiHandle ) {
		curl_multi_cleanup ( this->mMultiHandle );
	}
}

//----------------------------------------------------------------//
// A finish callback may start transfers, also on the task just finished:
// each task is detached before it is finished, and new ones are pumped from
// the next frame on.
void KGECurlMultiMgr::Process () {

	if ( !this->mMoreWork ) return;
	this->mMoreWork = false;
	if ( !this->mMultiHandle ) return;

	int running = 0;
	while ( curl_multi_perform ( this->mMultiHandle, &running ) == CURLM_CALL_MULTI_PERFORM );

	int queued = 0;
	while ( CURLMsg* message = curl_multi_info_read ( this->mMultiHandle, &queued )) {

		if ( message->msg != CURLMSG_DONE ) continue;
		std::map < CURL*, KGEHttpTaskCurl* >::iterator found = this->mTasks.find ( message->easy_handle );
		if ( found == this->mTasks.end ()) continue;

		KGEHttpTaskCurl* task = found->second;
		CURLcode result = message->data.result;
		this->Detach ( *task );
		task->Finish ( result );
		task->Release ();
	}

	if ( running > 0 ) {
		this->mMoreWork = true;
	}
}

//----------------------------------------------------------------//
void KGECurlMultiMgr::RemoveTask ( KGEHttpTaskCurl& task ) {

	if ( !task.mInFlight || !this->mMultiHandle ) return;
	this->Detach ( task );
	task.Release ();
}
