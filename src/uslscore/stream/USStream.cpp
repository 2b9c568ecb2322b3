/*
 * Gives streams their shared operations, built on the few virtual methods a concrete stream
 * overrides. The defaults here read and write nothing, refuse to move and report an unknown
 * length, so a stream overrides just what it supports. Seeks become absolute offsets for
 * SetCursor, copies run through a block on the stack, and formatted text is built in full before a
 * single WriteBytes.
 */
#include "uslscore/stream/USStream.h"
#include "uslscore/stream/USFormatBuffer.h"
#include "uslscore/stream/USMemStream.h"
#include "zlcore/zl_mem.h"

#include <cstdio>
#include <cstring>

//================================================================//
// USStream
//================================================================//

//----------------------------------------------------------------//
void USStream::Flush () {
}

//----------------------------------------------------------------//
u32 USStream::GetLength () {
	return UNKNOWN_LENGTH;
}

//----------------------------------------------------------------//
bool USStream::IsAtEnd () {
	return this->GetCursor () == this->GetLength ();
}

//----------------------------------------------------------------//
u32 USStream::ReadBytes ( void* buffer, u32 size ) {
	return 0;
}

//----------------------------------------------------------------//
int USStream::SetCursor ( u32 offset ) {
	return -1;
}

//----------------------------------------------------------------//
USStream::~USStream () {
}

//----------------------------------------------------------------//
u32 USStream::WriteBytes ( const void* buffer, u32 size ) {
	return 0;
}

//----------------------------------------------------------------//
int USStream::Seek ( long offset, int whence ) {

	if ( !( this->GetCaps () & CAN_SEEK )) return -1;

	u32 cursor = this->GetCursor ();
	u32 length = this->GetLength ();
	// Signed 64-bit arithmetic keeps a sum from wrapping: cursor 2 with offset -3 gives -1, which
	// is refused below, and not 0xffffffff.
	s64 target;

	switch ( whence ) {
		case SEEK_SET:
			target = offset;
			break;
		case SEEK_CUR:
			target = ( s64 )cursor + offset;
			break;
		case SEEK_END:
			if ( length == UNKNOWN_LENGTH ) return -1;
			target = ( s64 )length + offset;
			break;
		default:
			return this->SetCursor ( 0 );
	}

	if ( target < 0 || target > ( s64 )0xffffffff ) return -1;
	// Only forward moves are held to the length: at length 10 and cursor 4, target 10 is accepted
	// and 11 refused. With an unknown length, moves back still reach SetCursor.
	if (( u32 )target > cursor && ( length == UNKNOWN_LENGTH || ( u32 )target > length )) return -1;
	return this->SetCursor (( u32 )target );
}

//----------------------------------------------------------------//
u32 USStream::PeekBytes ( void* buffer, u32 size ) {

	u32 caps = this->GetCaps ();
	if ( !( caps & ( CAN_READ | CAN_SEEK ))) return 0;

	u32 cursor = this->GetCursor ();
	u32 read = this->ReadBytes ( buffer, size );
	if ( caps & CAN_SEEK ) {
		this->Seek (( long )cursor, SEEK_SET );
	}
	return read;
}

//----------------------------------------------------------------//
u32 USStream::WriteStream ( USStream& source ) {

	if ( !( source.GetCaps () & CAN_READ ) || !( this->GetCaps () & CAN_WRITE )) return 0;

	u8 buffer [ COPY_BLOCK_SIZE ];
	u32 total = 0;
	for ( ;; ) {
		u32 read = source.ReadBytes ( buffer, COPY_BLOCK_SIZE );
		u32 written = read ? this->WriteBytes ( buffer, read ) : 0;
		total += written;
		// A read shorter than the block counts as the end of the source; a source ending exactly
		// on a block takes one more read, which gives 0.
		if ( written < read || read < COPY_BLOCK_SIZE ) break;
	}
	return total;
}

//----------------------------------------------------------------//
u32 USStream::WriteStreamSized ( USStream& source, u32 size ) {

	if ( !( source.GetCaps () & CAN_READ ) || !( this->GetCaps () & CAN_WRITE )) return 0;

	u8 buffer [ COPY_BLOCK_SIZE ];
	u32 copied = 0;
	u32 total = 0;
	while ( copied < size ) {
		// The last request is cut to what remains, so the source is not read past size.
		u32 want = size - copied < COPY_BLOCK_SIZE ? size - copied : COPY_BLOCK_SIZE;
		u32 read = source.ReadBytes ( buffer, want );
		copied += read;
		total += read ? this->WriteBytes ( buffer, read ) : 0;
		if ( read < COPY_BLOCK_SIZE ) break;
	}
	return total;
}

//----------------------------------------------------------------//
u32 USStream::Print ( const char* format, ... ) {
	va_list args;
	va_start ( args, format );
	u32 written = this->VPrint ( format, args );
	va_end ( args );
	return written;
}

//----------------------------------------------------------------//
u32 USStream::VPrint ( const char* format, va_list args ) {

	if ( !( this->GetCaps () & CAN_WRITE )) return 0;

	USFormatBuffer text ( format, args );
	return text.GetLength () ? this->WriteBytes ( text.GetText (), text.GetLength ()) : 0;
}

//----------------------------------------------------------------//
// A size read from data may be anything: it is held to the bytes the stream has.
std::string USStream::ReadString ( u32 size ) {

	u32 length = this->GetLength ();
	u32 cursor = this->GetCursor ();
	if ( length != UNKNOWN_LENGTH ) {
		u32 available = cursor < length ? length - cursor : 0;
		if ( size > available ) size = available;
	}
	if ( !size ) return std::string ();

	char stack [ COPY_BLOCK_SIZE ];
	char* buffer = size <= COPY_BLOCK_SIZE ? stack : static_cast < char* >( zl_malloc ( size ));
	if ( !buffer ) return std::string ();

	u32 read = this->ReadBytes ( buffer, size );
	// The text ends at the first zero byte, though the cursor has passed all the bytes read: an
	// 8-byte field holding "abc" and zeros gives "abc" and moves the cursor by 8.
	std::string result ( buffer, strnlen ( buffer, read ));

	if ( buffer != stack ) zl_free ( buffer );
	return result;
}

//----------------------------------------------------------------//
std::string USStream::ReadToken ( const char* delimiters ) {

	char stack [ COPY_BLOCK_SIZE ];
	USMemStream token;
	// Short tokens stay in this array; a longer one moves into the token's own chunks on the write
	// that outgrows it.
	token.SetGuestBuffer ( stack, COPY_BLOCK_SIZE );

	const char* skip = delimiters ? delimiters : "";
	bool started = false;
	u8 c;
	// A zero byte ends the token and is consumed. Testing it here also keeps it from strchr, which
	// would match it with the terminator of skip.
	while ( this->ReadBytes ( &c, 1 ) == 1 && c ) {
		if ( strchr ( skip, c )) {
			// Leading delimiters are skipped and the one after the token is consumed: with " ,"
			// the input "  ab,c" gives "ab", and the next call gives "c".
			if ( started ) break;
			continue;
		}
		started = true;
		token.WriteBytes ( &c, 1 );
	}

	std::string result ( token.GetLength (), 0 );
	// The writes left the cursor at the end of the token, where a read gives nothing.
	token.Seek ( 0, SEEK_SET );
	token.ReadBytes ( &result [ 0 ], ( u32 )result.size ());
	return result;
}
