#ifndef ZL_SAVE_FILE_H
#define ZL_SAVE_FILE_H

#include "zlcore/ZLSaveTicket.h"
#include "zlcore/zl_file.h"

#include <string>

//================================================================//
// ZLSaveFile
//================================================================//
// A file written whole without harm to the one it replaces: the bytes go to
// a temporary file of this save's own beside the target (zl_sys_create_beside)
// that is renamed over the target only once every byte, the flush and the
// close succeeded. Until then, and whenever the save fails, the target is as
// it was, and a save that does not finish removes its temporary file; one
// cut short by the end of its process is removed by a later save of the
// target (zl_sys_create_beside says which). The target is where
// zl_write_target lands: through a link, the file it names, and nothing but
// a regular file that the process could open for writing. Saves of one target land in the order they were asked
// (ZLSaveTicket). Each failure prints one line naming the file as the writer
// gave it, with the cause.
class ZLSaveFile {
private:

	std::string     mName;
	std::string     mTarget;
	std::string     mTemp;
	ZLFile          mFile;
	ZLSaveTicket    mTicket;
	int             mLock = -1;     // keeps the temporary file locked as a save's at work (zl_sys_create_beside)
	int             mError = 0;     // errno of the first write or flush that failed

	//----------------------------------------------------------------//
	bool            Fail                ( const std::string& cause );
	bool            Land                ( bool durable, bool& superseded );
	void            Note                ( bool done );

public:

	//----------------------------------------------------------------//
	ZLSaveFile                          ();
	ZLSaveFile                          ( const ZLSaveFile& ) = delete;
	ZLSaveFile& operator =              ( const ZLSaveFile& ) = delete;
	~ZLSaveFile                         ();

	// Removes the temporary file unfinished; the target stays as it was.
	void            Discard             ();
	// With complete, puts the file in the target's place, first on the disk
	// when durable, so that a crash leaves the old file or the new one whole;
	// true once the target holds the new bytes, or the bytes of a save of it
	// asked later that landed first (this one's then go, unwritten). Otherwise,
	// or when a write or a step fails, the target stays and the temporary file
	// is removed: a failure of the file prints its line, while an incomplete
	// save without one prints nothing (its writer says why). A save that is
	// not open answers false.
	bool            Finish              ( bool complete, bool durable );
	// 0 or EOF, as zl_fflush.
	int             Flush               ();
	// The open file, or null.
	ZLFile*         GetFile             ();
	// Whether a write or a flush failed (Finish gives its line).
	bool            HasFailed           () const { return this->mError != 0; }
	// Refused or failing: false after the line. The target's missing folders
	// are made. The ticket is the save's place in the order of saves: taken
	// now, unless it was asked before.
	bool            Open                ( const char* filename, ZLSaveTicket ticket = ZLSaveTicket::Take ());
	// As zl_fwrite of size single bytes.
	size_t          Write               ( const void* data, size_t size );
};

#endif
