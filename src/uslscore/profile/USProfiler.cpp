/*
 * Finds a context by thread name and passes frame and scope calls on to the one of the calling
 * thread. BeginFrame creates a missing context, while EndFrame and the scope calls do nothing
 * without one, so a thread begins a frame before its scopes count. Slots are filled in order and
 * stay filled until the profiler is destroyed, which lets lookups run without the mutex. Reports
 * are reached by index, between LockProfileReport and UnlockProfileReport.
 */
#include "uslscore/profile/USProfiler.h"

#include "uslscore/thread/USThread.h"
#include "zlcore/ZLAssert.h"

namespace {

const USHashedString sMainName ( "main" );

} // namespace

//================================================================//
// USProfiler
//================================================================//

//----------------------------------------------------------------//
void USProfiler::BeginFrame () {

	USProfileContext* context = this->GetCallerContext ( true );
	if ( context ) {
		context->BeginFrame ( this->IsProfilingEnabled ());
	}
}

//----------------------------------------------------------------//
void USProfiler::EnableProfiling ( bool enable ) {

	// Enables are counted: after two enables and one disable the counter is 1 and profiling stays
	// on. A disable at zero leaves it at zero.
	if ( enable ) {
		++this->mEnableCounter;
	}
	else if ( this->mEnableCounter.load () > 0 ) {
		--this->mEnableCounter;
	}
	else {
		this->mEnableCounter.store ( 0 );
	}
}

//----------------------------------------------------------------//
void USProfiler::EndFrame () {

	USProfileContext* context = this->GetCallerContext ( false );
	if ( context ) {
		context->EndFrame ();
	}
}

//----------------------------------------------------------------//
void USProfiler::EnterCallerScope ( const USHashedString& name ) {

	USProfileContext* context = this->GetCallerContext ( false );
	if ( context ) {
		context->EnterScope ( name );
	}
}

//----------------------------------------------------------------//
USProfiler& USProfiler::Get () {

	// Made on first use and not deleted, so scopes that run during static destruction still find
	// it.
	static USProfiler* profiler = new USProfiler ();
	return *profiler;
}

//----------------------------------------------------------------//
USProfileContext* USProfiler::GetCallerContext ( bool create ) {
	return this->GetContext ( USProfiler::GetCallerName (), create );
}

//----------------------------------------------------------------//
// Threads not started by USThread (the main thread) go by "main".
USHashedString USProfiler::GetCallerName () {

	USThread* thread = USThread::GetCurrentThread ();
	return thread ? thread->GetName () : sMainName;
}

//----------------------------------------------------------------//
USProfileContext* USProfiler::GetContext ( const USHashedString& name, bool create ) {

	if ( name == sMainName ) {
		KGE_ASSERT ( mContexts [ 0 ] && mContexts [ 0 ]->mName == name );
		return mContexts [ 0 ];
	}

	for ( u32 i = 1; i < MAX_CONTEXTS; ++i ) {
		USProfileContext* context = this->mContexts [ i ];
		if ( context && ( context->mName == name )) return context;
	}
	if ( !create ) return nullptr;

	USScopedLock lock ( this->mMutex );
	// Searched again under the mutex, because another thread may have filled a slot since the
	// first pass. Once slots 1 to 7 are taken by other names, the result is null.
	for ( u32 i = 1; i < MAX_CONTEXTS; ++i ) {
		USProfileContext* context = this->mContexts [ i ];
		if ( context && ( context->mName == name )) return context;
		if ( !context ) {
			USProfileContext* created = new USProfileContext ( name, false );
			// Stored only once the context is fully built, as other threads read the slot without
			// the mutex.
			this->mContexts [ i ].Set ( created );
			return created;
		}
	}
	return nullptr;
}

//----------------------------------------------------------------//
// The n-th existing context, counted in slot order from 0.
USProfileContext* USProfiler::GetExistingContext ( u32 index ) {

	// With three contexts, index 2 gives the third and index 3 gives null. New contexts take the
	// first empty slot, so an index goes on naming the same one.
	for ( u32 i = 0; i < MAX_CONTEXTS; ++i ) {
		USProfileContext* context = this->mContexts [ i ];
		if ( !context ) continue;
		if ( index == 0 ) return context;
		--index;
	}
	return nullptr;
}

//----------------------------------------------------------------//
u32 USProfiler::GetNumProfileReports () {

	if ( !this->IsProfilingEnabled ()) return 0;

	u32 count = 0;
	// Counts contexts, not finished reports: LockProfileReport can still give null for an index
	// below this count.
	for ( u32 i = 0; i < MAX_CONTEXTS; ++i ) {
		count += this->mContexts [ i ] ? 1 : 0;
	}
	return count;
}

//----------------------------------------------------------------//
void USProfiler::LeaveCallerScope ( const USHashedString& name ) {

	USProfileContext* context = this->GetCallerContext ( false );
	if ( context ) {
		context->LeaveScope ( name );
	}
}

//----------------------------------------------------------------//
USProfileReport* USProfiler::LockProfileReport ( u32 index ) {

	if ( !this->IsProfilingEnabled ()) return nullptr;

	USProfileContext* context = this->GetExistingContext ( index );
	if ( !( context && context->IsEnabled () && context->HasCompletedFrame ())) return nullptr;
	return context->LockReport ();
}

//----------------------------------------------------------------//
void USProfiler::UnlockProfileReport ( u32 index ) {

	// Does not ask whether profiling is on, so a report locked before it was turned off can still
	// be unlocked.
	USProfileContext* context = this->GetExistingContext ( index );
	if ( context ) {
		context->UnlockReport ();
	}
}

//----------------------------------------------------------------//
USProfiler::USProfiler () {
	// GetContext relies on slot 0 being filled from the start. The mutex is not needed while no
	// other thread knows the object.
	this->mContexts [ 0 ].Set ( new USProfileContext ( sMainName, true ));
}

//----------------------------------------------------------------//
USProfiler::~USProfiler () {

	for ( u32 i = 0; i < MAX_CONTEXTS; ++i ) {
		delete ( USProfileContext* )this->mContexts [ i ];
	}
}
