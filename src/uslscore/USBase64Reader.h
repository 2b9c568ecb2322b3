#ifndef US_BASE64_READER_H
#define US_BASE64_READER_H

#include "uslscore/USStreamReader.h"

//================================================================//
// USBase64Reader
//================================================================//
// Reads the bytes that another stream's base64 text stands for. A group holding
// a character outside the alphabet (a line break too) ends the data and marks
// the reader as having met bad input.
class USBase64Reader : public USStreamReader {
private:

	USStream*   mInputStream = nullptr;
	u32         mInputBase = 0;         // the input's cursor at open
	u32         mCursor = 0;
	u32         mLength = 0;            // 0 when not given
	u32         mMaxCursor = 0;
	u8          mGroup [ 3 ];
	u32         mGroupNumber = NO_GROUP;
	u32         mGroupCount = 0;
	bool        mBadInput = false;

	static constexpr u32 NO_GROUP = 0xffffffff;

	void        LoadGroup           ( u32 group );

public:

	//----------------------------------------------------------------//
	USBase64Reader              () = default;
	~USBase64Reader             () override;

	// Also takes the decoded length, so the reader can tell where the data ends.
	bool        Open                ( USStream* stream, u32 length );

	void        Close               () override;
	bool        HasFailed           () const override { return this->mBadInput; }
	bool        Open                ( USStream* stream ) override;

	u32         GetCaps             () override { return this->mInputStream ? CAN_READ | CAN_SEEK : 0; }
	u32         GetCursor           () override { return this->mCursor; }
	u32         GetLength           () override;
	bool        IsAtEnd             () override;
	u32         ReadBytes           ( void* buffer, u32 size ) override;
	int         SetCursor           ( u32 offset ) override;
};

#endif
