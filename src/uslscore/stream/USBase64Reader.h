#ifndef US_BASE64_READER_H
#define US_BASE64_READER_H

#include "uslscore/stream/USStreamReader.h"

//================================================================//
// USBase64Reader
//================================================================//
// Reads the bytes that another stream's base64 text stands for. A group holding
// a character outside the alphabet (a line break too) ends the data and marks
// the reader as having met bad input.
class USBase64Reader : public USStreamReader {
private:

	u8          mGroup [ 3 ];
	u32         mGroupNumber = NO_GROUP;
	u32         mGroupCount = 0;

	static constexpr u32 NO_GROUP = 0xffffffff;

	u32         DecodeAtCursor      ( const u8*& data ) override;
	void        LoadGroup           ( u32 group );

public:

	//----------------------------------------------------------------//
	USBase64Reader              () = default;
	~USBase64Reader             () override;

	// Also takes the decoded length (0 when not given), so the reader can tell
	// where the data ends.
	bool        Open                ( USStream* stream, u32 length );

	void        Close               () override;
	bool        Open                ( USStream* stream ) override;
};

#endif
