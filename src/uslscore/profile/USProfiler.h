#ifndef US_PROFILER_H
#define US_PROFILER_H

#include "uslscore/profile/USProfileContext.h"

#include <atomic>

//================================================================//
// USProfileContextSlot
//================================================================//
// Written once, from empty, under the profiler's mutex; read without it.
class USProfileContextSlot {
private:

	std::atomic < USProfileContext* > mContext { nullptr };

public:

	operator USProfileContext*      () const { return this->mContext.load ( std::memory_order_acquire ); }
	USProfileContext* operator ->   () const { return *this; }
	void Set ( USProfileContext* context ) { this->mContext.store ( context, std::memory_order_release ); }
};

//================================================================//
// USProfiler
//================================================================//
// The CPU scope profiler. Every profiling thread has its own context, found by
// the thread's name; slot 0 is the main thread's ("main"). A thread beyond the
// eighth gets no context and is not profiled.
class USProfiler {
public:

	static constexpr u32     MAX_CONTEXTS = 8;

private:

	std::atomic < s16 >     mEnableCounter { 0 };
	USProfileContextSlot    mContexts [ MAX_CONTEXTS ];
	USMutex                 mMutex;         // held while a context is made

	void                    EnterCallerScope    ( const USHashedString& name );
	USProfileContext*       GetCallerContext    ( bool create );
	USProfileContext*       GetExistingContext  ( u32 index );
	void                    LeaveCallerScope    ( const USHashedString& name );

public:

	static USProfiler&      Get                 ();
	static USHashedString   GetCallerName       ();

	void                    BeginFrame          ();
	void                    EnableProfiling     ( bool enable );
	void                    EndFrame            ();
	// Next to free while no context records (profiling off).
	void                    EnterScope          ( const USHashedString& name ) { if ( USProfileContext::IsAnyRecording ()) this->EnterCallerScope ( name ); }
	USProfileContext*       GetContext          ( const USHashedString& name, bool create );
	u32                     GetNumProfileReports ();
	bool                    IsProfilingEnabled  () const { return this->mEnableCounter.load () > 0; }
	void                    LeaveScope          ( const USHashedString& name ) { if ( USProfileContext::IsAnyRecording ()) this->LeaveCallerScope ( name ); }
	USProfileReport*        LockProfileReport   ( u32 index );
	void                    UnlockProfileReport ( u32 index );

	// The process has one profiler (Get); tests make their own.
	                        USProfiler          ();
	                        USProfiler          ( const USProfiler& ) = delete;
	USProfiler&             operator =          ( const USProfiler& ) = delete;
	                        ~USProfiler         ();
};

#endif
