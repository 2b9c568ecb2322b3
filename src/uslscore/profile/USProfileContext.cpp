/*
 * Records one thread's nested scopes during a frame and replays them into its report when the
 * frame ends. BeginFrame switches to the other frame buffer and opens the root, EnterScope and
 * LeaveScope move mCurrentScope down and up the tree, and EndFrame closes the root, feeds the
 * report and recycles the records. Recording needs both mEnabled and a non-null mCurrentScope;
 * otherwise enters and leaves do nothing. Records move between the frame lists and mScopePool, so
 * memory is allocated only when the pool is empty.
 */
#include "uslscore/profile/USProfileContext.h"

#include "uslscore/system/USClock.h"
#include "zlcore/ZLAssert.h"

namespace {

const USHashedString sRootScopeName ( "_root" );

} // namespace

//================================================================//
// USProfileScopeRecord
//================================================================//

//----------------------------------------------------------------//
void USProfileScopeRecord::Clear () {

	// The name is kept on purpose: the root scope gets its name once, in the frame's constructor,
	// and is cleared after every frame.
	this->mNext = nullptr;
	this->mParent = nullptr;
	this->mStart = 0;
	this->mDuration = 0;
}

//----------------------------------------------------------------//
void USProfileScopeRecord::Leave ( const USHashedString& name, s64 now ) {

	KGE_ASSERT ( this->mName == name );
	this->mDuration = now - this->mStart;
}

//================================================================//
// USProfileFrame
//================================================================//

//----------------------------------------------------------------//
USProfileFrame::USProfileFrame () {
	this->mRootScope.mName = sRootScopeName;
}

//================================================================//
// USProfileContext
//================================================================//

std::atomic < u32 > USProfileContext::sRecordingCount { 0 };

//----------------------------------------------------------------//
void USProfileContext::BeginFrame ( bool enabled ) {

	// A frame still open is finished first. This has to precede SetEnabled, because EndFrame does
	// nothing once mEnabled is false.
	if ( this->CurrentFrame ().mCurrentScope ) {
		this->EndFrame ();
	}

	this->SetEnabled ( enabled );
	if ( !enabled ) return;

	// Flips between 0 and 1, which makes the previous frame the one HasCompletedFrame looks at.
	this->mFrameIndex.store ( this->mFrameIndex.load () ^ 1 );
	USProfileFrame& frame = this->CurrentFrame ();

	// A frame left without its root (more leaves than enters) was never fed:
	// its scopes come back to the pool here.
	this->RecycleScopes ( frame );

	frame.mScopeCount.store ( 0 );
	frame.mCurrentScope = &frame.mRootScope;
	frame.mRootScope.mStart = Now ();
	frame.mLastScope = &frame.mRootScope;
}

//----------------------------------------------------------------//
void USProfileContext::EndFrame () {

	USProfileFrame& curFrame = this->CurrentFrame ();
	if ( !( this->mEnabled.load () && curFrame.mCurrentScope )) return;

	// Scopes still open at this point keep the zero duration that Clear gave them.
	KGE_ASSERT ( curFrame.mCurrentScope == &curFrame.mRootScope );

	curFrame.mRootScope.mDuration = Now () - curFrame.mRootScope.mStart;
	curFrame.mCurrentScope = nullptr;
	curFrame.mLastScope = nullptr;

	// A worker's report is read by the main thread; feeding it may find no
	// memory, and the lock goes with the scope whichever way it is left.
	if ( curFrame.mScopeCount.load () > 0 ) {
		if ( this->mIsMain ) {
			this->FeedReport ( curFrame );
		}
		else {
			USScopedLock lock ( this->mReportMutex );
			this->FeedReport ( curFrame );
		}
	}
	// mScopeCount survives the recycling, so HasCompletedFrame can still answer after the records
	// are gone.
	this->RecycleScopes ( curFrame );
}

//----------------------------------------------------------------//
void USProfileContext::EnterScope ( const USHashedString& name ) {

	USProfileFrame& frame = this->CurrentFrame ();
	if ( !( this->mEnabled.load () && frame.mCurrentScope )) return;

	// Only the owning thread writes the count, so a separate load and store loses nothing.
	frame.mScopeCount.store ( frame.mScopeCount.load () + 1 );

	USProfileScopeRecord* scope = this->mScopePool;
	if ( scope ) {
		this->mScopePool = scope->mNext;
	}
	else {
		scope = new USProfileScopeRecord ();
	}
	// A record from the pool still points to the next pooled one. FeedReport and RecycleScopes
	// follow mNext until null, so an uncleared link would lead them from the frame's list into the
	// pool.
	scope->Clear ();
	scope->mParent = frame.mCurrentScope;
	scope->mName = name;
	scope->mStart = Now ();

	// Two structures share the records: mNext keeps enter order and mParent keeps nesting.
	// Entering A and B, leaving B and entering C links root, A, B, C, while B and C both have A as
	// parent.
	frame.mLastScope->mNext = scope;
	frame.mLastScope = scope;
	frame.mCurrentScope = scope;
}

//----------------------------------------------------------------//
// Replays the frame's scopes as properly nested enters and leaves, in enter
// order, each leave carrying that zone's own time. The root is not reported.
void USProfileContext::FeedReport ( USProfileFrame& frame ) {

	struct Cursor {
		static void Leave ( USProfileReport& report, USProfileScopeRecord*& cursor ) {
			report.LeaveEntry (
				cursor->mName,
				USClock::TicksToMicroseconds (( u64 )cursor->mStart ),
				( u32 )USClock::TicksToMicrosecondsInt (( u64 )cursor->mDuration )
			);
			cursor = cursor->mParent;
		}
	};

	USProfileReport& report = this->mReport;
	report.BeginUpdate ();

	USProfileScopeRecord* cursor = nullptr;
	for ( USProfileScopeRecord* scope = frame.mRootScope.mNext; scope; scope = scope->mNext ) {
		// Leaves every zone that ended before this scope began, by climbing until the cursor is
		// its parent. For A holding B and then C, the replay is enter A, enter B, leave B, enter
		// C; the loop after this one leaves C and A.
		while ( cursor && ( cursor != scope->mParent )) {
			Cursor::Leave ( report, cursor );
		}
		report.EnterEntry ( scope->mName );
		cursor = scope;
	}
	while ( cursor && ( cursor != &frame.mRootScope )) {
		Cursor::Leave ( report, cursor );
	}

	report.EndUpdate ();
}

//----------------------------------------------------------------//
bool USProfileContext::HasCompletedFrame () const {
	// Looks at the frame not being recorded, so a frame counts as completed only after the next
	// enabled BeginFrame has switched buffers.
	return this->mFrames [ this->mFrameIndex.load () ^ 1 ].mScopeCount.load () > 0;
}

//----------------------------------------------------------------//
void USProfileContext::LeaveScope ( const USHashedString& name ) {

	USProfileFrame& frame = this->CurrentFrame ();
	if ( !( this->mEnabled.load () && frame.mCurrentScope )) return;

	frame.mCurrentScope->Leave ( name, Now ());
	// Leaving the root makes this null, as the root has no parent, and the rest of the frame is
	// not recorded.
	frame.mCurrentScope = frame.mCurrentScope->mParent;
}

//----------------------------------------------------------------//
// A second lock by the reader that holds it is reported and answers the
// report it already holds; locking again would leave the mutex held after
// the one unlock that follows.
USProfileReport* USProfileContext::LockReport () {

	KGE_ASSERT ( !mReportIsLocked );
	if ( !this->mReportIsLocked ) {
		if ( !this->mIsMain ) {
			this->mReportMutex.Lock ();
		}
		this->mReportIsLocked = true;
	}
	return &this->mReport;
}

//----------------------------------------------------------------//
s64 USProfileContext::Now () {

	u64 ticks;
	USClock::GetTicks ( ticks );
	return ( s64 )ticks;
}

//----------------------------------------------------------------//
void USProfileContext::RecycleScopes ( USProfileFrame& frame ) {

	USProfileScopeRecord* scope = frame.mRootScope.mNext;
	while ( scope ) {
		// The next link is read first because pushing the record onto the pool overwrites it. The
		// root is part of the frame itself and must never enter the pool; it is only cleared,
		// which also empties the list for a repeated call.
		USProfileScopeRecord* next = scope->mNext;
		scope->mNext = this->mScopePool;
		this->mScopePool = scope;
		scope = next;
	}
	frame.mRootScope.Clear ();
}

//----------------------------------------------------------------//
void USProfileContext::SetEnabled ( bool enabled ) {

	// The shared counter moves only when the state really changes. Several frames begun with true
	// and then the destructor raise it once and lower it once.
	if ( this->mEnabled.exchange ( enabled ) == enabled ) return;
	if ( enabled ) {
		++sRecordingCount;
	}
	else {
		--sRecordingCount;
	}
}

//----------------------------------------------------------------//
void USProfileContext::UnlockReport () {

	if ( !this->mReportIsLocked ) return;
	if ( !this->mIsMain ) {
		this->mReportMutex.Unlock ();
	}
	this->mReportIsLocked = false;
}

//----------------------------------------------------------------//
USProfileContext::USProfileContext ( const USHashedString& name, bool isMain ) :
	mName ( name ),
	mIsMain ( isMain ),
	mReport ( name, REPORT_POOL_LIMIT ) {
}

//----------------------------------------------------------------//
USProfileContext::~USProfileContext () {

	// Disabling withdraws this context from sRecordingCount. Recycling both frames then gathers
	// their records in the pool, so the single loop below frees them all.
	this->SetEnabled ( false );
	this->RecycleScopes ( this->mFrames [ 0 ]);
	this->RecycleScopes ( this->mFrames [ 1 ]);
	while ( this->mScopePool ) {
		USProfileScopeRecord* next = this->mScopePool->mNext;
		delete this->mScopePool;
		this->mScopePool = next;
	}
}
