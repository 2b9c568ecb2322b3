#ifndef US_BYTE_STREAM_H
#define US_BYTE_STREAM_H

#include "uslscore/stream/USStream.h"

//================================================================//
// USByteStream
//================================================================//
// A stream over a caller's fixed buffer, which it never grows or frees.
class USByteStream : public USStream {
private:

	void*   mBuffer = nullptr;
	u32     mCursor = 0;
	u32     mLength = 0;        // the readable bytes
	u32     mCapacity = 0;

public:

	//----------------------------------------------------------------//
	// The readable length is held to the capacity.
	void    SetBuffer           ( void* buffer, u32 capacity, u32 length );
	void    SetLength           ( u32 length );

	u32     GetCaps             () override { return this->mBuffer ? CAN_READ | CAN_WRITE | CAN_SEEK : 0; }
	u32     GetCursor           () override { return this->mCursor; }
	u32     GetLength           () override { return this->mLength; }
	u32     ReadBytes           ( void* buffer, u32 size ) override;
	int     SetCursor           ( u32 offset ) override;
	u32     WriteBytes          ( const void* buffer, u32 size ) override;
};

#endif
