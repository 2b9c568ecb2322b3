#ifndef KGE_CURL_MULTI_MGR_H
#define KGE_CURL_MULTI_MGR_H

#include "kgecore/core/KGEObject.h"

#include <curl/curl.h>

#include <map>

class KGEHttpTaskCurl;

//================================================================//
// KGECurlMultiMgr
//================================================================//
// The background HTTP transfers of one context, over one libcurl multi
// handle. Each task in flight is retained (its Lua face held strongly), so a
// script may drop it; Process, once per host frame, moves what data is
// ready without waiting and finishes each task whose transfer is done.
// Tasks in flight when the context closes are released unfinished.
// The multi handle is made with the first transfer, so a context that never
// starts one leaves libcurl unloaded. Main thread only.
class KGECurlMultiMgr :
	public virtual KGEObject {
private:

	std::map < CURL*, KGEHttpTaskCurl* >    mTasks;
	CURLM*                                  mMultiHandle = nullptr;
	bool                                    mMoreWork = false;

	//----------------------------------------------------------------//
	// Detaches the task's handle and forgets the task, still retained.
	void            Detach                  ( KGEHttpTaskCurl& task );

public:

	//----------------------------------------------------------------//
	// False, with nothing started, for a task without handle or already in flight.
	bool            AddTask                 ( KGEHttpTaskCurl& task );
	size_t          CountTasks              () const { return this->mTasks.size (); }
	bool            HasMoreWork             () const { return this->mMoreWork; }
	void            Process                 ();
	// Drops a task in flight without finishing it, so that its handle can go.
	void            RemoveTask              ( KGEHttpTaskCurl& task );

	const char*     TypeName                () const override { return "KGECurlMultiMgr"; }

	                KGECurlMultiMgr         () = default;
	                ~KGECurlMultiMgr        () override;
};

#endif
