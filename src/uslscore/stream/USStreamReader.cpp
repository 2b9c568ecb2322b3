/*
 * Hands out decoded bytes at a cursor that counts decoded bytes, not input bytes. ReadBytes asks
 * the subclass's DecodeAtCursor for the run ready at the cursor, copies it and advances, until the
 * request is met or a run comes back empty. SetCursor just records a position, so reaching it is
 * left to the next DecodeAtCursor.
 */
#include "uslscore/stream/USStreamReader.h"

#include <cstring>

//================================================================//
// USStreamReader
//================================================================//

//----------------------------------------------------------------//
void USStreamReader::AttachInput ( USStream& stream ) {
	this->mInputStream = &stream;
	this->mInputBase = stream.GetCursor ();
}

//----------------------------------------------------------------//
void USStreamReader::DetachInput () {
	this->mInputStream = nullptr;
	this->mInputBase = 0;
	this->mCursor = 0;
	this->mLength = 0;
	this->mLengthKnown = false;
	this->mMaxCursor = 0;
	// Clears the failure too, so HasFailed has to be asked before detaching.
	this->mBadInput = false;
}

//----------------------------------------------------------------//
u32 USStreamReader::GetLength () {
	return this->mLengthKnown && this->mLength > this->mMaxCursor ? this->mLength : this->mMaxCursor;
}

//----------------------------------------------------------------//
bool USStreamReader::IsAtEnd () {
	return this->mLengthKnown && this->mCursor >= this->mLength;
}

//----------------------------------------------------------------//
u32 USStreamReader::ReadBytes ( void* buffer, u32 size ) {

	if ( !this->mInputStream ) return 0;

	u8* bytes = static_cast < u8* >( buffer );
	u32 copied = 0;
	while ( copied < size ) {

		const u8* data = nullptr;
		u32 available = this->DecodeAtCursor ( data );
		// With 10 bytes wanted and runs of 6 and 8, the passes copy 6 and then 4.
		u32 span = size - copied < available ? size - copied : available;
		if ( !span ) break;

		memcpy ( bytes + copied, data, span );
		copied += span;
		this->mCursor += span;
	}

	if ( this->mMaxCursor < this->mCursor ) {
		this->mMaxCursor = this->mCursor;
	}
	return copied;
}

//----------------------------------------------------------------//
int USStreamReader::SetCursor ( u32 offset ) {
	// mMaxCursor stays, so seeking back does not shorten the reported length.
	this->mCursor = offset;
	return 0;
}
