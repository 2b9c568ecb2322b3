#ifndef US_DEFLATE_READER_H
#define US_DEFLATE_READER_H

#include "uslscore/stream/USStreamReader.h"

#include <zlib.h>

//================================================================//
// USDeflateReader
//================================================================//
// Reads the inflated bytes of another stream's deflate data in 2048-byte
// blocks, keeping the last two blocks so small steps back cost nothing. Reading
// forward inflates each block once; a jump back before the inflater's position
// starts again from the beginning of the data. Bad or truncated data ends the
// stream at the block where it was met and marks the reader as having met it.
class USDeflateReader : public USStreamReader {
public:

	static constexpr int DEFAULT_WINDOW_BITS = -15;
	static constexpr u32 BLOCK_SIZE = 2048;

private:

	struct CacheSlot {
		u32     mBlock;
		u32     mStart;
		u32     mCount;
		u8*     mData;
	};

	static constexpr u32 NO_BLOCK = 0xffffffff;

	z_stream    mZStream = {};
	bool        mZStreamOpen = false;
	int         mWindowBits = DEFAULT_WINDOW_BITS;
	u8*         mInputBuffer = nullptr;
	u8*         mCache = nullptr;
	CacheSlot   mSlots [ 2 ];
	u32         mNextBlock = 0;         // the block the inflater produces next

	u32         DecodeAtCursor      ( const u8*& data ) override;
	void        FillSlot            ( CacheSlot& slot, u32 block );
	void        InflateChunk        ( CacheSlot& slot, u32 block );
	void        ResetZipStream      ();
	void        StopWithError       ( const char* message );

public:

	//----------------------------------------------------------------//
	USDeflateReader             () = default;
	USDeflateReader             ( const USDeflateReader& ) = delete;
	USDeflateReader& operator = ( const USDeflateReader& ) = delete;
	~USDeflateReader            () override;

	void        SetWindowBits       ( int windowBits ) { this->mWindowBits = windowBits; }

	void        Close               () override;
	bool        Open                ( USStream* stream ) override;
};

#endif
