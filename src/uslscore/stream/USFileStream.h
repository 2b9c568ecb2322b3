#ifndef US_FILE_STREAM_H
#define US_FILE_STREAM_H

#include "uslscore/stream/USStream.h"
#include "zlcore/ZLSaveFile.h"

#include <string>

//================================================================//
// USFileStream
//================================================================//
// A stream over a file of the file layer, so archives mounted as directories
// and the path remap hook apply.
class USFileStream : public USStream {
public:

	enum {
		READ                = 0,    // "rb"
		READ_WRITE          = 1,    // "rb+", the file must exist
		READ_WRITE_AFFIRM   = 2,    // "rb+", or "wb+" after making its directory
		READ_WRITE_NEW      = 3,    // "wb+" after making its directory
		WRITE               = 4,    // "rb+" without reading: writes over an existing file
	};

private:

	ZLFile*     mFile = nullptr;
	u32         mLength = 0;
	u32         mCaps = 0;
	ZLSaveFile  mSave;      // the file of a save (OpenSave), whose mFile it is
	std::string mName;      // as Open was given it, for the line of a refused write
	bool        mWriteRefused = false;  // a write the file refused: said once

	//----------------------------------------------------------------//
	void        NoteWrite           ( bool done );

public:

	//----------------------------------------------------------------//
	USFileStream                () = default;
	USFileStream                ( const USFileStream& ) = delete;
	USFileStream& operator =    ( const USFileStream& ) = delete;
	~USFileStream               () override;

	// False when the file could not be closed cleanly (buffered bytes lost).
	// A save not ended with CloseSave is dropped: its target stays as it was.
	bool        Close               ();
	// Ends a save (ZLSaveFile::Finish): true once its file has replaced the target.
	bool        CloseSave           ( bool complete, bool durable );
	// Whether a write or a flush of a save failed (CloseSave gives its line).
	bool        HasFailed           () const { return this->mSave.HasFailed (); }
	bool        Open                ( const char* filename, u32 mode );
	bool        OpenRead            ( const char* filename );
	// Opens a save of a whole file: the stream writes, reads and seeks a new
	// file that CloseSave puts in the target's place. Refused or failing, it
	// answers false after the file layer's line. The ticket is the save's
	// place in the order of saves (ZLSaveFile::Open).
	bool        OpenSave            ( const char* filename, ZLSaveTicket ticket = ZLSaveTicket::Take ());
	bool        OpenWrite           ( const char* filename );

	void        Flush               () override;
	u32         GetCaps             () override { return this->mFile ? this->mCaps : 0; }
	u32         GetCursor           () override;
	u32         GetLength           () override { return this->mLength; }
	u32         ReadBytes           ( void* buffer, u32 size ) override;
	int         SetCursor           ( u32 offset ) override;
	u32         WriteBytes          ( const void* buffer, u32 size ) override;
};

#endif
