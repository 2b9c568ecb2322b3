#ifndef US_STREAM_WRITER_H
#define US_STREAM_WRITER_H

#include "uslscore/stream/USStream.h"

//================================================================//
// USStreamWriter
//================================================================//
// Encodes into another stream (not owned) while writing; closing completes the
// output. Cursor and length count the bytes accepted.
class USStreamWriter : public USStream {
protected:

	USStream*   mOutputStream = nullptr;
	u32         mCursor = 0;
	bool        mFailed = false;

public:

	virtual void    Close       () = 0;
	// True once the output refused bytes or the encoder failed.
	virtual bool    HasFailed   () const { return this->mFailed; }
	virtual bool    Open        ( USStream* stream ) = 0;

	u32         GetCaps             () override { return this->mOutputStream ? CAN_WRITE : 0; }
	u32         GetCursor           () override { return this->mCursor; }
	u32         GetLength           () override { return this->mCursor; }
};

#endif
