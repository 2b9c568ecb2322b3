/*
 * Keeps bytes either in a table of equal chunks or in one buffer lent by the caller, and copies to
 * and from both through Transfer. WriteBytes calls Reserve first, which adds chunks and moves the
 * bytes out of a guest buffer that is too small; Transfer itself checks no bounds. Cursor and
 * length serve both kinds of storage and survive a change between them. The guest buffer stays the
 * caller's and is not freed here.
 */
#include "uslscore/stream/USMemStream.h"
#include "zlcore/ZLAssert.h"
#include "zlcore/zl_mem.h"

#include <cstring>

//================================================================//
// USMemStream
//================================================================//

//----------------------------------------------------------------//
USMemStream::~USMemStream () {
	this->Clear ();
}

//----------------------------------------------------------------//
void USMemStream::Clear () {
	this->FreeChunks ();
	this->mGuestBuffer = nullptr;
	this->mGuestBufferSize = 0;
	this->mCursor = 0;
	this->mLength = 0;
}

//----------------------------------------------------------------//
void USMemStream::FreeChunks () {
	for ( u32 i = 0; i < this->mTotalChunks; ++i ) {
		zl_free ( this->mChunks [ i ]);
	}
	zl_free ( this->mChunks );
	this->mChunks = nullptr;
	this->mTotalChunks = 0;
}

//----------------------------------------------------------------//
bool USMemStream::Reserve ( u32 size ) {

	if ( size <= this->mLength || size <= this->mGuestBufferSize ) return true;

	// The count is one more than the whole chunks in size: with 2048-byte chunks, 2047 bytes ask
	// for 1 chunk and 2048 already for 2.
	u32 totalChunks = size / this->mChunkSize + 1;
	if ( totalChunks > this->mTotalChunks ) {

		void** chunks = static_cast < void** >( zl_malloc ( totalChunks * sizeof ( void* )));
		if ( !chunks ) return false;
		if ( this->mTotalChunks ) {
			memcpy ( chunks, this->mChunks, this->mTotalChunks * sizeof ( void* ));
		}
		zl_free ( this->mChunks );
		this->mChunks = chunks;

		// The count rises as each chunk arrives, so after a failure it covers just the chunks that
		// exist and FreeChunks can release them.
		for ( ; this->mTotalChunks < totalChunks; ++this->mTotalChunks ) {
			void* chunk = zl_malloc ( this->mChunkSize );
			if ( !chunk ) return false;
			this->mChunks [ this->mTotalChunks ] = chunk;
		}
	}

	// The bytes held in a guest buffer move into the chunks, which now have room.
	if ( this->mGuestBuffer ) {
		void* guest = this->mGuestBuffer;
		// Cleared first, because Transfer picks its storage by this pointer and would otherwise
		// copy the guest buffer onto itself.
		this->mGuestBuffer = nullptr;
		this->mGuestBufferSize = 0;
		this->Transfer ( 0, guest, this->mLength, true );
	}
	return true;
}

//----------------------------------------------------------------//
void USMemStream::SetChunkSize ( u32 chunkSize ) {
	KGE_ASSERT ( chunkSize );
	if ( !chunkSize ) return;
	// Positions are mapped to chunks by the chunk size, so the contents are dropped before it
	// changes.
	this->Clear ();
	this->mChunkSize = chunkSize;
}

//----------------------------------------------------------------//
void USMemStream::SetGuestBuffer ( void* guestBuffer, u32 size ) {

	if ( !guestBuffer || size < this->mLength ) return;

	if ( this->mGuestBuffer ) {
		// The new buffer may overlap the old one, which memcpy does not allow.
		memmove ( guestBuffer, this->mGuestBuffer, this->mLength );
	}
	else if ( this->mLength ) {
		this->Transfer ( 0, guestBuffer, this->mLength, false );
	}
	this->FreeChunks ();
	this->mGuestBuffer = guestBuffer;
	this->mGuestBufferSize = size;
}

//----------------------------------------------------------------//
void USMemStream::Transfer ( u32 position, void* buffer, u32 size, bool toStorage ) {

	u8* bytes = static_cast < u8* >( buffer );

	if ( this->mGuestBuffer ) {
		u8* storage = static_cast < u8* >( this->mGuestBuffer ) + position;
		memcpy ( toStorage ? storage : bytes, toStorage ? bytes : storage, size );
		return;
	}

	while ( size ) {
		u32 chunk = position / this->mChunkSize;
		u32 offset = position % this->mChunkSize;
		// Each pass stops at the chunk's edge: with 2048-byte chunks, 100 bytes at position 2000
		// go as 48 in chunk 0 and 52 in chunk 1.
		u32 span = this->mChunkSize - offset;
		if ( span > size ) span = size;

		u8* storage = static_cast < u8* >( this->mChunks [ chunk ]) + offset;
		memcpy ( toStorage ? storage : bytes, toStorage ? bytes : storage, span );

		bytes += span;
		position += span;
		size -= span;
	}
}

//----------------------------------------------------------------//
u32 USMemStream::ReadBytes ( void* buffer, u32 size ) {

	if ( this->mCursor >= this->mLength ) return 0;
	u32 available = this->mLength - this->mCursor;
	if ( size > available ) size = available;

	if ( !this->mGuestBuffer ) {
		KGE_ASSERT ( this->mChunks );
		if ( !this->mChunks ) return 0;
	}
	this->Transfer ( this->mCursor, buffer, size, false );
	this->mCursor += size;
	return size;
}

//----------------------------------------------------------------//
int USMemStream::SetCursor ( u32 offset ) {
	// Any offset is taken, even one past the end, where ReadBytes gives 0.
	this->mCursor = offset;
	return 0;
}

//----------------------------------------------------------------//
// Nothing is written that would carry the cursor past the 32-bit range.
u32 USMemStream::WriteBytes ( const void* buffer, u32 size ) {

	// At cursor 0xfffffff0, 15 bytes pass this test and 16 are refused.
	if ( !size || size > 0xffffffff - this->mCursor ) return 0;
	if ( !this->Reserve ( this->mCursor + size )) return 0;

	this->Transfer ( this->mCursor, const_cast < void* >( buffer ), size, true );
	this->mCursor += size;
	if ( this->mLength < this->mCursor ) {
		this->mLength = this->mCursor;
	}
	return size;
}
