#ifndef US_MEM_STREAM_H
#define US_MEM_STREAM_H

#include "uslscore/stream/USStream.h"

//================================================================//
// USMemStream
//================================================================//
// A growable stream in fixed-size chunks, so bytes once written never move; or,
// until it outgrows it, in a caller's guest buffer.
class USMemStream : public USStream {
public:

	static constexpr u32 DEFAULT_CHUNK_SIZE = 2048;

protected:

	void*   mGuestBuffer = nullptr;
	u32     mGuestBufferSize = 0;
	u32     mChunkSize = DEFAULT_CHUNK_SIZE;
	u32     mTotalChunks = 0;
	void**  mChunks = nullptr;
	u32     mCursor = 0;
	u32     mLength = 0;

	void    FreeChunks          ();
	// Copies between a buffer and the storage at a position the storage covers.
	void    Transfer            ( u32 position, void* buffer, u32 size, bool toStorage );

public:

	//----------------------------------------------------------------//
	USMemStream                 () = default;
	USMemStream                 ( const USMemStream& ) = delete;
	USMemStream& operator =     ( const USMemStream& ) = delete;
	~USMemStream                () override;

	void    Clear               ();
	// False when the engine heap could not supply the room.
	bool    Reserve             ( u32 size );
	void    SetChunkSize        ( u32 chunkSize );
	// Refused, with nothing changed, when the buffer cannot hold the bytes already written.
	void    SetGuestBuffer      ( void* guestBuffer, u32 size );

	u32     GetCaps             () override { return CAN_READ | CAN_WRITE | CAN_SEEK; }
	u32     GetCursor           () override { return this->mCursor; }
	u32     GetLength           () override { return this->mLength; }
	u32     ReadBytes           ( void* buffer, u32 size ) override;
	int     SetCursor           ( u32 offset ) override;
	u32     WriteBytes          ( const void* buffer, u32 size ) override;
};

#endif
