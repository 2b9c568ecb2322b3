/*
 * Decodes base64 text on demand, keeping just the group of three bytes under the cursor.
 * DecodeAtCursor turns the cursor into a group number and has LoadGroup fetch that group's four
 * characters when it is not the one held. Any position can be reached directly, since group n
 * starts 4 * n characters after the input base.
 */
#include "uslscore/stream/USBase64Reader.h"
#include "uslscore/stream/USBase64.h"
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
	this->DetachInput ();
	this->mGroupNumber = NO_GROUP;
	this->mGroupCount = 0;
}

//----------------------------------------------------------------//
u32 USBase64Reader::DecodeAtCursor ( const u8*& data ) {

	// Cursor 7 lies in group 2 at offset 1, whose text starts 8 characters in.
	u32 group = this->mCursor / 3;
	if ( group != this->mGroupNumber ) {
		this->LoadGroup ( group );
	}

	u32 offset = this->mCursor % 3;
	data = this->mGroup + offset;
	return this->mGroupCount > offset ? this->mGroupCount - offset : 0;
}

//----------------------------------------------------------------//
void USBase64Reader::LoadGroup ( u32 group ) {

	// Recorded before anything can fail, so a group that could not be loaded stays cached as empty
	// and is not tried again on each read.
	this->mGroupNumber = group;
	this->mGroupCount = 0;

	u64 position = ( u64 )this->mInputBase + ( u64 )group * 4;
	if ( position > 0xffffffff ) return;
	if ( this->mInputStream->GetCursor () != ( u32 )position ) {
		if ( this->mInputStream->Seek (( long )position, SEEK_SET ) != 0 ) return;
	}

	char characters [ 4 ];
	// Characters the input cannot supply stay '=': no text left reads as the end of the data, and
	// an unpadded "TQ" decodes like "TQ==".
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
	this->AttachInput ( *stream );
	this->mLength = length;
	this->mLengthKnown = length != 0;
	return true;
}
