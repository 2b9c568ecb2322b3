#ifndef US_LEX_STREAM_H
#define US_LEX_STREAM_H

#include "uslscore/stream/USStream.h"

//================================================================//
// USLexStream
//================================================================//
// Passes another stream through byte by byte, keeping the line number of the
// cursor (1 at the start) for parsers' messages. A second counter beside the
// line starts at 1 as well; the stream itself never changes it.
class USLexStream : public USStream {
private:

	USStream*   mStream = nullptr;      // not owned
	u32         mLine = 1;
	u32         mSecondCounter = 1;

	bool        ReadCounted         ( u8& c );
	bool        UnreadByte          ();

public:

	//----------------------------------------------------------------//
	u32         GetLine             () const { return this->mLine; }
	u32         GetSecondCounter    () const { return this->mSecondCounter; }
	u8          ReadByte            ();
	void        SetStream           ( USStream* stream );

	u32         GetCaps             () override { return this->mStream ? CAN_READ | CAN_SEEK : 0; }
	u32         GetCursor           () override;
	u32         GetLength           () override;
	u32         ReadBytes           ( void* buffer, u32 size ) override;
	// Walks there a byte at a time, so the line stays right; -1 when the inner stream stalls.
	int         SetCursor           ( u32 offset ) override;
};

#endif
