/*
 * Inflates deflate data in blocks of 2048 bytes and serves reads from two cached blocks.
 * DecodeAtCursor picks the block under the cursor, FillSlot moves the inflater to it, restarting
 * from the input base if it has already gone past, and InflateChunk produces the blocks strictly
 * in order. The decoded length becomes known when a block comes out short. Compressed input is
 * read from wherever the input's cursor stands, so nothing else may move that cursor while the
 * reader is open.
 */
#include "uslscore/stream/USDeflateReader.h"
#include "uslscore/stream/USZip.h"
#include "zlcore/zl_file.h"
#include "zlcore/zl_mem.h"

//================================================================//
// USDeflateReader
//================================================================//

//----------------------------------------------------------------//
USDeflateReader::~USDeflateReader () {
	this->Close ();
}

//----------------------------------------------------------------//
void USDeflateReader::Close () {
	if ( this->mZStreamOpen ) {
		inflateEnd ( &this->mZStream );
		this->mZStreamOpen = false;
	}
	zl_free ( this->mInputBuffer );
	zl_free ( this->mCache );
	this->mInputBuffer = nullptr;
	this->mCache = nullptr;
	this->DetachInput ();
	this->mNextBlock = 0;
}

//----------------------------------------------------------------//
u32 USDeflateReader::DecodeAtCursor ( const u8*& data ) {

	u32 block = this->mCursor / BLOCK_SIZE;
	// Neighbouring blocks fall in different slots. Cursor 5000 is in block 2, so slot 0, at offset
	// 904 from the block's start at 4096.
	CacheSlot& slot = this->mSlots [ block % 2 ];
	if ( slot.mBlock != block ) {
		this->FillSlot ( slot, block );
	}

	// Checked after the fill, since filling may be what discovers the length. A cursor beyond the
	// end is pulled back to it.
	if ( this->mLengthKnown && this->mCursor >= this->mLength ) {
		this->mCursor = this->mLength;
		return 0;
	}

	u32 offset = this->mCursor - slot.mStart;
	data = slot.mData + offset;
	return slot.mCount > offset ? slot.mCount - offset : 0;
}

//----------------------------------------------------------------//
void USDeflateReader::FillSlot ( CacheSlot& slot, u32 block ) {

	// The block is not cached and the inflater is past it. With blocks 4 and 5 held, asking for 3
	// restarts and inflates 0, 1 and 2 on the way.
	if ( block < this->mNextBlock ) {
		this->ResetZipStream ();
	}

	// Blocks between the inflater and the one wanted pass through the other slot,
	// which ends holding the block before it.
	CacheSlot& other = &slot == &this->mSlots [ 0 ] ? this->mSlots [ 1 ] : this->mSlots [ 0 ];
	while ( this->mNextBlock < block ) {
		this->InflateChunk ( other, this->mNextBlock );
	}
	this->InflateChunk ( slot, block );
}

//----------------------------------------------------------------//
// One block of decoded data into the slot; a short block marks the end.
void USDeflateReader::InflateChunk ( CacheSlot& slot, u32 block ) {

	slot.mBlock = block;
	slot.mStart = block * BLOCK_SIZE;
	slot.mCount = 0;
	// Blocks must be asked for in order: block has to equal mNextBlock on entry, as the inflater
	// can only go on from where it stopped.
	this->mNextBlock = block + 1;

	if ( this->mLengthKnown && slot.mStart >= this->mLength ) return;
	// After a failed restart the walk begins at block 0, so the length becomes 0 and the reader
	// has no more data.
	if ( !this->mZStreamOpen ) {
		this->mLength = slot.mStart;
		this->mLengthKnown = true;
		return;
	}

	z_stream& strm = this->mZStream;
	strm.next_out = slot.mData;
	strm.avail_out = BLOCK_SIZE;

	while ( strm.avail_out ) {
		if ( !strm.avail_in ) {
			strm.next_in = this->mInputBuffer;
			// Reading nothing is not yet an error, because inflate may still hold output; when it
			// can make no progress it answers Z_BUF_ERROR, reported below as bad data.
			strm.avail_in = this->mInputStream->ReadBytes ( this->mInputBuffer, BLOCK_SIZE );
		}
		int ret = inflate ( &strm, Z_SYNC_FLUSH );
		if ( ret == Z_STREAM_END ) break;
		if ( ret != Z_OK ) {
			this->StopWithError ( USZip::GetErrorString ( ret == Z_BUF_ERROR ? Z_DATA_ERROR : ret ));
			break;
		}
	}

	slot.mCount = BLOCK_SIZE - strm.avail_out;
	// Bytes inflated before an error still count. Data of exactly 4096 bytes fills two blocks, and
	// the empty third one then sets the length.
	if ( slot.mCount < BLOCK_SIZE ) {
		this->mLength = slot.mStart + slot.mCount;
		this->mLengthKnown = true;
	}
}

//----------------------------------------------------------------//
bool USDeflateReader::Open ( USStream* stream ) {

	this->Close ();
	if ( !stream ) return false;

	this->mZStream = z_stream ();
	if ( inflateInit2 ( &this->mZStream, this->mWindowBits ) != Z_OK ) return false;
	// Set before the allocations so that Close ends the zlib stream if one of them fails.
	this->mZStreamOpen = true;

	this->mInputBuffer = static_cast < u8* >( zl_malloc ( BLOCK_SIZE ));
	this->mCache = static_cast < u8* >( zl_malloc ( 2 * BLOCK_SIZE ));
	if ( !this->mInputBuffer || !this->mCache ) {
		this->Close ();
		return false;
	}

	this->AttachInput ( *stream );
	for ( u32 i = 0; i < 2; ++i ) {
		this->mSlots [ i ] = { NO_BLOCK, 0, 0, this->mCache + i * BLOCK_SIZE };
	}
	return true;
}

//----------------------------------------------------------------//
void USDeflateReader::ResetZipStream () {

	if ( this->mZStreamOpen ) inflateEnd ( &this->mZStream );
	// Also drops compressed bytes not yet used, which belong to the old position; the input is
	// read afresh from its base. The window bits must still be those given to Open.
	this->mZStream = z_stream ();
	this->mZStreamOpen = inflateInit2 ( &this->mZStream, this->mWindowBits ) == Z_OK;
	this->mNextBlock = 0;
	this->mSlots [ 0 ].mBlock = NO_BLOCK;
	this->mSlots [ 1 ].mBlock = NO_BLOCK;

	if ( this->mZStreamOpen && this->mInputStream->Seek (( long )this->mInputBase, SEEK_SET ) == 0 ) return;

	// Without the start of the data nothing more can be inflated.
	if ( this->mZStreamOpen ) inflateEnd ( &this->mZStream );
	this->mZStreamOpen = false;
	this->StopWithError ( "USDeflateReader: cannot go back to the start of the deflate data" );
}

//----------------------------------------------------------------//
// The data ends where the error was met; truncated data counts as bad data.
void USDeflateReader::StopWithError ( const char* message ) {
	// Only marks and reports the error; InflateChunk sets the length that ends the data.
	this->mBadInput = true;
	zl_printf ( "%s\n", message );
}
