/*
 * Decodes base64 text on demand, four characters into at most three bytes at a time. ReadBytes
 * turns the decoded cursor into a group number, and LoadGroup fetches that group and keeps it
 * decoded, so further reads inside it leave the input alone. SetCursor moves only the decoded
 * cursor; the input is repositioned when a later read needs another group.
 */
#include "uslscore/USBase64Reader.h"
#include "uslscore/USBase64.h"
#include "zlcore/zl_file.h"

#include <cstring>

//================================================================//
// USBase64Reader
//================================================================//

//----------------------------------------------------------------//
USBase64Reader::~USBase64Reader () {
	this->Close ();
}

//----------------------------------------------------------------//
void USBase64Reader::Close () {
	this->mInputStream = nullptr;
	this->mInputBase = 0;
	this->mCursor = 0;
	this->mLength = 0;
	this->mMaxCursor = 0;
	// A 32-bit cursor reaches group 0x55555555 at most, so NO_GROUP matches none and the first
	// read has to load.
	this->mGroupNumber = NO_GROUP;
	this->mGroupCount = 0;
	this->mBadInput = false;
}

//----------------------------------------------------------------//
u32 USBase64Reader::GetLength () {
	return this->mLength > this->mMaxCursor ? this->mLength : this->mMaxCursor;
}

//----------------------------------------------------------------//
bool USBase64Reader::IsAtEnd () {
	return this->mLength && this->mCursor >= this->mLength;
}

//----------------------------------------------------------------//
void USBase64Reader::LoadGroup ( u32 group ) {

	// Set before anything can fail: a group that could not be fetched stays cached as empty, and
	// reads there give 0 until another group is loaded.
	this->mGroupNumber = group;
	this->mGroupCount = 0;

	// Group 0x40000000 starts 0x100000000 characters in, which 32 bits would wrap to 0.
	u64 position = ( u64 )this->mInputBase + ( u64 )group * 4;
	if ( position > 0xffffffff ) return;
	if ( this->mInputStream->GetCursor () != ( u32 )position ) {
		if ( this->mInputStream->Seek (( long )position, SEEK_SET ) != 0 ) return;
	}

	char characters [ 4 ];
	// A short read leaves '=' in the unfilled places, so text lacking its closing padding still
	// makes a full group.
	memcpy ( characters, "====", 4 );
	this->mInputStream->ReadBytes ( characters, 4 );

	u32 count = USBase64::DecodeGroup ( characters, this->mGroup );
	if ( count == USBase64::INVALID_GROUP ) {
		if ( !this->mBadInput ) {
			zl_printf ( "USBase64Reader: invalid base64 text at offset %u\n", ( u32 )position );
		}
		this->mBadInput = true;
		return;
	}
	this->mGroupCount = count;
}

//----------------------------------------------------------------//
bool USBase64Reader::Open ( USStream* stream ) {
	return this->Open ( stream, 0 );
}

//----------------------------------------------------------------//
bool USBase64Reader::Open ( USStream* stream, u32 length ) {
	this->Close ();
	if ( !stream ) return false;
	this->mInputStream = stream;
	this->mInputBase = stream->GetCursor ();
	this->mLength = length;
	return true;
}

//----------------------------------------------------------------//
u32 USBase64Reader::ReadBytes ( void* buffer, u32 size ) {

	if ( !this->mInputStream ) return 0;

	u8* bytes = static_cast < u8* >( buffer );
	u32 copied = 0;
	while ( copied < size ) {

		// Cursor 7 gives group 2, offset 1: the second byte decoded from characters 8 to 11 past
		// the base.
		u32 group = this->mCursor / 3;
		if ( group != this->mGroupNumber ) {
			this->LoadGroup ( group );
		}

		u32 offset = this->mCursor % 3;
		u32 available = this->mGroupCount > offset ? this->mGroupCount - offset : 0;
		u32 span = size - copied < available ? size - copied : available;
		if ( !span ) break;

		memcpy ( bytes + copied, this->mGroup + offset, span );
		copied += span;
		this->mCursor += span;

		// A group of fewer than three bytes ends the data.
		if ( this->mGroupCount < 3 ) break;
	}

	if ( this->mMaxCursor < this->mCursor ) {
		this->mMaxCursor = this->mCursor;
	}
	return copied;
}

//----------------------------------------------------------------//
int USBase64Reader::SetCursor ( u32 offset ) {
	this->mCursor = offset;
	return 0;
}
