#ifndef US_STREAM_READER_H
#define US_STREAM_READER_H

#include "uslscore/stream/USStream.h"

//================================================================//
// USStreamReader
//================================================================//
// Decodes another stream (not owned) while reading from it. The decoder supplies
// the bytes at the cursor; cursor, length and capabilities are kept here.
class USStreamReader : public USStream {
protected:

	USStream*   mInputStream = nullptr;
	u32         mInputBase = 0;         // the input's cursor at open
	u32         mCursor = 0;
	u32         mLength = 0;            // valid once mLengthKnown
	bool        mLengthKnown = false;
	u32         mMaxCursor = 0;
	bool        mBadInput = false;

	void        AttachInput         ( USStream& stream );
	// Points data at the decoded bytes from the cursor on; returns how many are ready there.
	virtual u32 DecodeAtCursor      ( const u8*& data ) = 0;
	void        DetachInput         ();

public:

	virtual void    Close       () = 0;
	// True once the input could not be decoded in full: the data read so far is
	// all there is.
	virtual bool    HasFailed   () const { return this->mBadInput; }
	// Until the decoder meets the end of its data, the length is what it has decoded so far.
	bool            IsLengthKnown   () const { return this->mLengthKnown; }
	virtual bool    Open        ( USStream* stream ) = 0;

	u32         GetCaps             () override { return this->mInputStream ? CAN_READ | CAN_SEEK : 0; }
	u32         GetCursor           () override { return this->mCursor; }
	u32         GetLength           () override;
	bool        IsAtEnd             () override;
	u32         ReadBytes           ( void* buffer, u32 size ) override;
	int         SetCursor           ( u32 offset ) override;
};

#endif
