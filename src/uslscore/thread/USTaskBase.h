#ifndef US_TASK_BASE_H
#define US_TASK_BASE_H

#include "uslscore/util/USLinkedList.h"

class USTaskBase;
class USTaskThread;

typedef USLinkedList < USTaskBase* > USTaskList;

//================================================================//
// USTaskBase
//================================================================//
// Work done on a task thread, then published: on the task thread right after
// Execute (priority 0), or on the main thread at the task thread's next
// publishing step, all at once (priority 1 and any other value) or within the
// step's time budget (priority 2).
class USTaskBase {
private:

	friend class USTaskThread;

	USTaskList::Node    mLink;      // the task thread's list holding the task

public:

	enum {
		PRIORITY_ON_TASK_THREAD     = 0,
		PRIORITY_IMMEDIATE          = 1,
		PRIORITY_BUDGETED           = 2,
	};

	USTaskThread*       mThread = nullptr;
	s32                 mPriority = PRIORITY_IMMEDIATE;

	virtual void        Execute         () = 0;
	// In place of Execute when the task cannot be run (its thread could not
	// start): the task says in one line what was not done, with the cause (a
	// text that lives as long as the program), and leaves itself as a failed
	// Execute would. It is published all the same.
	virtual void        Fail            ( const char* cause ) = 0;
	virtual void        Publish         () = 0;
	// Hands the task to its thread, which owns it until it is published.
	void                Start           ();

	                    USTaskBase      () : mLink ( this ) {}
	                    USTaskBase      ( const USTaskBase& ) = delete;
	USTaskBase&         operator =      ( const USTaskBase& ) = delete;
	virtual             ~USTaskBase     () = default;
};

#endif
