/*
 * Gathers written bytes into groups of three and sends each full group to the output as four
 * characters. The cursor counts the bytes taken, and its remainder by 3 is the number waiting in
 * the group. Close writes those out, so the output stream must still exist then.
 */
#include "uslscore/stream/USBase64Writer.h"
#include "uslscore/stream/USBase64.h"

//================================================================//
// USBase64Writer
//================================================================//

//----------------------------------------------------------------//
USBase64Writer::~USBase64Writer () {
	this->Close ();
}

//----------------------------------------------------------------//
void USBase64Writer::Close () {
	if ( this->mOutputStream && ( this->mCursor % 3 )) {
		this->WriteGroup ( this->mCursor % 3 );
	}
	this->mOutputStream = nullptr;
	this->mCursor = 0;
}

//----------------------------------------------------------------//
bool USBase64Writer::Open ( USStream* stream ) {
	this->Close ();
	// Cleared after Close, whose last group may fail on the previous stream; Close itself leaves
	// the flag for the caller to check.
	this->mFailed = false;
	this->mOutputStream = stream;
	return stream != nullptr;
}

//----------------------------------------------------------------//
bool USBase64Writer::WriteGroup ( u32 count ) {
	char characters [ 4 ];
	USBase64::EncodeGroup ( this->mGroup, count, characters );
	bool written = this->mOutputStream->WriteBytes ( characters, 4 ) == 4;
	this->mFailed = this->mFailed || !written;
	return written;
}

//----------------------------------------------------------------//
// A group the output refuses is not counted, nor its earlier bytes.
u32 USBase64Writer::WriteBytes ( const void* buffer, u32 size ) {

	if ( !this->mOutputStream || !size ) return 0;

	const u8* bytes = static_cast < const u8* >( buffer );
	u32 accepted = 0;
	for ( ; accepted < size; ++accepted ) {
		u32 position = this->mCursor % 3;
		this->mGroup [ position ] = bytes [ accepted ];
		if ( position == 2 && !this->WriteGroup ( 3 )) {
			// Takes back the group's two bytes already counted. If the second group of a 6-byte
			// write is refused, the cursor drops from 5 to 3 and the answer is 3.
			this->mCursor -= 2;
			return accepted > 2 ? accepted - 2 : 0;
		}
		++this->mCursor;
	}
	return accepted;
}
