#ifndef US_DATA_IO_TASK_H
#define US_DATA_IO_TASK_H

#include "uslscore/thread/USTask.h"
#include "zlcore/ZLSaveTicket.h"

#include <string>

class USDataBuffer;

//================================================================//
// USDataIOTask
//================================================================//
// Loads a whole file into a data buffer, or saves the buffer to a file, on
// its task thread. The buffer is not owned: whoever starts the task keeps it
// alive until the task is published or dropped.
class USDataIOTask :
	public USTask < USDataIOTask > {
public:

	enum {
		IDLE,
		LOAD,
		SAVE,
	};

private:

	std::string     mFilename;
	USDataBuffer*   mBuffer = nullptr;
	ZLSaveTicket    mTicket;    // a save's place in the order of saves, taken when it was asked
	u32             mState = IDLE;

	void            Begin                   ( const char* filename, USDataBuffer& buffer, u32 state, ZLSaveTicket* ticket = nullptr );

public:

	//----------------------------------------------------------------//
	void            Execute                 () override;
	void            Fail                    ( const char* cause ) override;
	bool            IsStarted               () const { return this->mState != IDLE; }
	// Only an idle task starts; the others ignore the call. Copying the name
	// may throw std::bad_alloc: the task is then not started, and a save's
	// ticket stays the caller's. Once started, the task is its thread's.
	void            LoadData                ( const char* filename, USDataBuffer& buffer ) { this->Begin ( filename, buffer, LOAD ); }
	void            SaveData                ( const char* filename, USDataBuffer& buffer, ZLSaveTicket&& ticket );
};

#endif
