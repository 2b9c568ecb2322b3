#ifndef US_DATA_IO_TASK_H
#define US_DATA_IO_TASK_H

#include "uslscore/stream/USAskedSave.h"
#include "uslscore/thread/USTask.h"

#include <memory>
#include <string>

class USDataBuffer;

//================================================================//
// USDataIOTask
//================================================================//
// Loads a whole file into a data buffer, or writes an asked save, on its
// task thread. The buffer is not owned: whoever starts the task keeps it
// alive until the task is published or dropped. The save is shared: another
// thread may have written it first (USAskedSave).
class USDataIOTask :
	public USTask < USDataIOTask > {
public:

	enum {
		IDLE,
		LOAD,
		SAVE,
	};

private:

	std::string                     mFilename;
	USDataBuffer*                   mBuffer = nullptr;
	std::shared_ptr < USAskedSave > mSave;
	u32                             mState = IDLE;

public:

	//----------------------------------------------------------------//
	void            Execute                 () override;
	// A save not written yet is given up.
	void            Fail                    ( const char* cause ) override;
	bool            IsStarted               () const { return this->mState != IDLE; }
	// Only an idle task starts; the others ignore the call. Copying a load's
	// name may throw std::bad_alloc: the task is then not started. Once
	// started, the task is its thread's.
	void            LoadData                ( const char* filename, USDataBuffer& buffer );
	void            SaveData                ( const std::shared_ptr < USAskedSave >& save );
};

#endif
