#ifndef US_ASKED_SAVE_H
#define US_ASKED_SAVE_H

#include "uslscore/stream/USDataBuffer.h"
#include "uslscore/thread/USMutex.h"
#include "zlcore/ZLSaveTicket.h"

#include <memory>
#include <string>

//================================================================//
// USAskedSave
//================================================================//
// A save of bytes to a file, asked now and written later by whichever
// thread gets to it first: its task on a task thread, a file operation on
// the file asked meanwhile, or the end of the game (ZLSaveTicket::Settle).
// The bytes are copied when it is asked, and its place in the order of saves
// is taken then. It is written once, whole (USDataBuffer::Save), unless it
// was given up before.
class USAskedSave :
	public ZLSaveTicket::Deferred {
private:

	std::string     mFilename;
	USDataBuffer    mBytes;
	USMutex         mMutex;     // held while the save is written: another thread's Write waits for it
	ZLSaveTicket    mTicket;    // holds a place while the save is still to be written

	explicit        USAskedSave     ( const char* filename ) : mFilename ( filename ? filename : "" ) {}

public:

	//----------------------------------------------------------------//
	// The file name is taken from the working folder as the save is written.
	static std::shared_ptr < USAskedSave >  Ask     ( const char* filename, const void* bytes, u32 size );

	const std::string&  GetFilename     () const { return this->mFilename; }
	// Gives the save up, unless it was written or is being written: true
	// when it was still to be written.
	bool                Withdraw        ();
	// A save that finds no memory is named in a line, and memory is said to
	// have run out (ZLMemoryReserve).
	void                Write           () override;
};

#endif
