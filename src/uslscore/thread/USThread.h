#ifndef US_THREAD_H
#define US_THREAD_H

#include "uslscore/util/USHashedString.h"

#include <atomic>

class USThread;

//================================================================//
// USThreadImpl
//================================================================//
// The platform part of a thread (USThread_posix.cpp). Its exit code reads as
// STILL_ACTIVE while the platform thread runs and as the main's answer after.
// Its thread id is the platform's, 0 without a platform thread and until the
// platform thread has begun, which records it before the main function runs.
class USThreadImpl {
public:

	struct Platform;
	static constexpr u32 STILL_ACTIVE = 259;

private:

	Platform*       mThread = nullptr;      // null when there is no platform thread

public:

	void            Close               ();
	u32             GetExitCode         () const;
	u32             GetThreadID         () const;
	bool            IsRunning           () const;
	void            Join                ();
	// 0, or the platform's error number when it refused the thread (no room
	// for its stack, say); std::bad_alloc, leaving nothing made, when there
	// is no memory for what it records.
	int             Start               ( USThread& thread, u32 stackSize );

	// Tests make the platform refuse every new thread with this error number,
	// as it does when memory is out; 0 lets threads start again.
	static void     SetStartRefusal     ( int error );

	                USThreadImpl        () = default;
	                USThreadImpl        ( const USThreadImpl& ) = delete;
	USThreadImpl&   operator =          ( const USThreadImpl& ) = delete;
	                ~USThreadImpl       ();
};

//================================================================//
// USThread
//================================================================//
// A named worker thread running one main function. Stopping is cooperative:
// the owner calls Stop, wakes the worker through whatever it waits on, then
// joins it. The state stays running after the main function returns by itself.
// A thread the platform refuses to start, or whose start finds no memory,
// says so in one line and stays idle, so that its owner may start it again
// later.
class USThread {
public:

	typedef void ( *MainFunc )( void* param, USThread& thread );

	enum {
		STATE_IDLE,
		STATE_RUNNING,
		STATE_STOPPING,
	};

private:

	friend class USThreadImpl;

	std::atomic < int > mState { STATE_IDLE };
	MainFunc            mMainFunc = nullptr;
	void*               mParam = nullptr;
	USThreadImpl*       mImpl = nullptr;
	USHashedString      mName;

	static u32          ThreadMain          ( USThread& thread );

public:

	static USThread*    GetCurrentThread    ();
	static void         Sleep               ( bool oneMillisecond );

	const USThreadImpl* GetImpl             () const { return this->mImpl; }
	USHashedString      GetName             () const { return this->mName; }
	bool                IsRunning           () const;
	void                Join                ();
	void                SetName             ( const USHashedString& name ) { this->mName = name; }
	// True when the thread runs, from before or from now.
	bool                Start               ( MainFunc mainFunc, void* param, u32 stackSize );
	void                Stop                ();

	                    USThread            () = default;
	                    USThread            ( const USThread& ) = delete;
	USThread&           operator =          ( const USThread& ) = delete;
	                    ~USThread           ();
};

#endif
