/*
 * Reads an inner stream one byte at a time and counts newlines as the cursor crosses them in
 * either direction. Forward movement goes through ReadCounted and backward movement through
 * UnreadByte, so the inherited seeks, which end in SetCursor, keep the line right too. No cursor
 * is kept here, so moving the inner stream directly leaves the count behind.
 */
#include "uslscore/stream/USLexStream.h"
#include "zlcore/ZLAssert.h"

#include <cstdio>

//================================================================//
// USLexStream
//================================================================//

//----------------------------------------------------------------//
u32 USLexStream::GetCursor () {
	KGE_ASSERT ( this->mStream );
	return this->mStream ? this->mStream->GetCursor () : 0;
}

//----------------------------------------------------------------//
u32 USLexStream::GetLength () {
	KGE_ASSERT ( this->mStream );
	return this->mStream ? this->mStream->GetLength () : 0;
}

//----------------------------------------------------------------//
bool USLexStream::ReadCounted ( u8& c ) {
	if ( !this->mStream || this->mStream->ReadBytes ( &c, 1 ) != 1 ) {
		c = 0;
		return false;
	}
	if ( c == '\n' ) ++this->mLine;
	return true;
}

//----------------------------------------------------------------//
u8 USLexStream::ReadByte () {
	u8 c;
	// At the end c is 0, so the result alone does not tell the end from a zero byte.
	this->ReadCounted ( c );
	return c;
}

//----------------------------------------------------------------//
u32 USLexStream::ReadBytes ( void* buffer, u32 size ) {

	u32 cursor = this->GetCursor ();
	u32 length = this->GetLength ();
	u32 available = cursor < length ? length - cursor : 0;
	if ( size > available ) size = available;

	u8* bytes = static_cast < u8* >( buffer );
	for ( u32 i = 0; i < size; ++i ) {
		this->ReadCounted ( bytes [ i ]);
	}
	return size;
}

//----------------------------------------------------------------//
int USLexStream::SetCursor ( u32 offset ) {

	if ( !this->mStream ) return -1;

	u32 cursor = this->GetCursor ();
	while ( cursor != offset ) {
		u8 c;
		bool moved = cursor < offset ? this->ReadCounted ( c ) : this->UnreadByte ();
		u32 next = this->GetCursor ();
		// An inner cursor that stayed put would keep this loop running for ever.
		if ( !moved || next == cursor ) return -1;
		cursor = next;
	}
	return 0;
}

//----------------------------------------------------------------//
void USLexStream::SetStream ( USStream* stream ) {
	this->mStream = stream;
}

//----------------------------------------------------------------//
bool USLexStream::UnreadByte () {
	u8 c;
	// The byte is read again to learn whether it is a newline, then stepped back over: from cursor
	// 2 in "a\nb" the cursor goes to 1 and the line from 2 to 1.
	if ( this->mStream->Seek ( -1, SEEK_CUR ) != 0 ) return false;
	if ( this->mStream->ReadBytes ( &c, 1 ) != 1 ) return false;
	this->mStream->Seek ( -1, SEEK_CUR );
	if ( c == '\n' ) --this->mLine;
	return true;
}
