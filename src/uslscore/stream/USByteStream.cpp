/*
 * Reads and writes a fixed block of memory through one shared cursor. Reads stop at the length and
 * writes at the capacity, each answering the smaller count it managed. A write past the length
 * raises it, and a null buffer has capacity 0, so both then move nothing.
 */
#include "uslscore/stream/USByteStream.h"

#include <cstring>

//================================================================//
// USByteStream
//================================================================//

//----------------------------------------------------------------//
void USByteStream::SetBuffer ( void* buffer, u32 capacity, u32 length ) {
	this->mBuffer = buffer;
	this->mCapacity = buffer ? capacity : 0;
	this->mCursor = 0;
	this->SetLength ( length );
}

//----------------------------------------------------------------//
void USByteStream::SetLength ( u32 length ) {
	this->mLength = length < this->mCapacity ? length : this->mCapacity;
}

//----------------------------------------------------------------//
u32 USByteStream::ReadBytes ( void* buffer, u32 size ) {

	// The cursor may stand past the length, after SetCursor or a shorter SetLength; the
	// subtraction below would then wrap around.
	if ( this->mCursor >= this->mLength ) return 0;
	u32 available = this->mLength - this->mCursor;
	if ( size > available ) size = available;

	memcpy ( buffer, static_cast < u8* >( this->mBuffer ) + this->mCursor, size );
	this->mCursor += size;
	return size;
}

//----------------------------------------------------------------//
int USByteStream::SetCursor ( u32 offset ) {
	this->mCursor = offset;
	return 0;
}

//----------------------------------------------------------------//
u32 USByteStream::WriteBytes ( const void* buffer, u32 size ) {

	if ( this->mCursor >= this->mCapacity ) return 0;
	u32 room = this->mCapacity - this->mCursor;
	if ( size > room ) size = room;
	// Without this, an empty write with the cursor past the length would raise the length to the
	// cursor.
	if ( !size ) return 0;

	memcpy ( static_cast < u8* >( this->mBuffer ) + this->mCursor, buffer, size );
	this->mCursor += size;
	if ( this->mLength < this->mCursor ) {
		this->mLength = this->mCursor;
	}
	return size;
}
