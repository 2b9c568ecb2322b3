#ifndef US_PROFILE_CONTEXT_H
#define US_PROFILE_CONTEXT_H

#include "uslscore/thread/USMutex.h"
#include "uslscore/profile/USProfileReport.h"

#include <atomic>

//================================================================//
// USProfileScopeRecord
//================================================================//
class USProfileScopeRecord {
public:

	USProfileScopeRecord*   mNext = nullptr;    // the scope entered after this one
	USProfileScopeRecord*   mParent = nullptr;
	USHashedString          mName;
	s64                     mStart = 0;         // counter ticks
	s64                     mDuration = 0;      // counter ticks

	void                    Clear           ();
	void                    Leave           ( const USHashedString& name, s64 now );
};

//================================================================//
// USProfileFrame
//================================================================//
// One frame's scopes, in enter order from the root.
class USProfileFrame {
public:

	USProfileScopeRecord    mRootScope;
	USProfileScopeRecord*   mCurrentScope = nullptr;    // null while not recording
	USProfileScopeRecord*   mLastScope = nullptr;
	std::atomic < u32 >     mScopeCount { 0 };          // kept after the frame ends

	USProfileFrame ();
};

//================================================================//
// USProfileContext
//================================================================//
// The profiling state of one thread: two frames recorded alternately, and the
// report fed from each completed frame. Only its own thread records; readers
// reach the report through USProfiler's lock and unlock.
class USProfileContext {
private:

	friend class USProfiler;

	USHashedString          mName;
	bool                    mIsMain;            // the main context's report is used unlocked
	std::atomic < bool >    mEnabled { false };
	USProfileFrame          mFrames [ 2 ];
	std::atomic < u32 >     mFrameIndex { 0 };
	USProfileScopeRecord*   mScopePool = nullptr;
	USProfileReport         mReport;
	USMutex                 mReportMutex;
	bool                    mReportIsLocked = false;

	static std::atomic < u32 > sRecordingCount;

	USProfileFrame&         CurrentFrame    () { return this->mFrames [ this->mFrameIndex.load ()]; }
	void                    FeedReport      ( USProfileFrame& frame );
	static s64              Now             ();
	void                    RecycleScopes   ( USProfileFrame& frame );
	void                    SetEnabled      ( bool enabled );

	void                    BeginFrame      ( bool enabled );
	void                    EndFrame        ();
	void                    EnterScope      ( const USHashedString& name );
	bool                    HasCompletedFrame () const;
	void                    LeaveScope      ( const USHashedString& name );
	USProfileReport*        LockReport      ();
	void                    UnlockReport    ();

public:

	static constexpr u32     REPORT_POOL_LIMIT = 256;

	// Contexts of every profiler that record their current frame. A thread
	// records only into its own context and enables it itself, so while this
	// is 0 on a thread, none of its scopes would be recorded: scopes skip the
	// context lookup.
	static bool             IsAnyRecording  () { return sRecordingCount.load ( std::memory_order_relaxed ) > 0; }
	bool                    IsEnabled       () const { return this->mEnabled.load (); }

	                        USProfileContext    ( const USHashedString& name, bool isMain );
	                        USProfileContext    ( const USProfileContext& ) = delete;
	USProfileContext&       operator =          ( const USProfileContext& ) = delete;
	                        ~USProfileContext   ();
};

#endif
