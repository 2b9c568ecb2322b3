/*
 * Declares a writer that owns a zlib state and so cannot be copied: a copy would share zlib's
 * internal memory and end it twice.
 */
#ifndef US_DEFLATE_WRITER_H
#define US_DEFLATE_WRITER_H

#include "uslscore/stream/USStreamWriter.h"

#include <zlib.h>

//================================================================//
// USDeflateWriter
//================================================================//
// Deflates the bytes written to it into another stream; closing writes the end
// of the deflate data.
class USDeflateWriter : public USStreamWriter {
public:

	static constexpr int DEFAULT_LEVEL = 9;
	// A negative value makes zlib emit raw deflate data, without the zlib header and checksum,
	// here with a window of 2^15 = 32768 bytes.
	static constexpr int DEFAULT_WINDOW_BITS = -15;
	static constexpr u32 BLOCK_SIZE = 2048;

private:

	z_stream    mZStream = {};
	int         mCompressionLevel = DEFAULT_LEVEL;
	int         mWindowBits = DEFAULT_WINDOW_BITS;

	u32         Deflate             ( const void* buffer, u32 size, int flush );

public:

	//----------------------------------------------------------------//
	USDeflateWriter             () = default;
	USDeflateWriter             ( const USDeflateWriter& ) = delete;
	USDeflateWriter& operator = ( const USDeflateWriter& ) = delete;
	~USDeflateWriter            () override;

	// Level and window bits are read by Open alone, so a change made while a stream is open waits
	// for the next Open.
	void        SetCompressionLevel ( int level ) { this->mCompressionLevel = level; }
	void        SetWindowBits       ( int windowBits ) { this->mWindowBits = windowBits; }

	void        Close               () override;
	bool        Open                ( USStream* stream ) override;

	u32         WriteBytes          ( const void* buffer, u32 size ) override;
};

#endif
