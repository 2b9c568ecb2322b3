/*
 * Formats printf-style text into the object's own array and, while the result does not fit,
 * doubles the room on the heap and formats again. The constructor does all the work, and the text
 * lives as long as the object.
 */
#include "uslscore/stream/USFormatBuffer.h"
#include "zlcore/zl_mem.h"

#include <climits>
#include <cstdio>

namespace {

// The formatter's answer on truncation is -1, whatever the C library reports;
// FORMAT_ERROR is a real failure, which no growth can mend.
const int TRUNCATED = -1;
const int FORMAT_ERROR = -2;

int FormatInto ( char* buffer, u32 size, const char* format, va_list args ) {
	// vsnprintf uses up the list it is given, and the constructor's loop needs args intact for the
	// next try.
	va_list copy;
	va_copy ( copy, args );
	int result = vsnprintf ( buffer, size, format, copy );
	va_end ( copy );
	if ( result < 0 ) return FORMAT_ERROR;
	return ( u32 )result >= size ? TRUNCATED : result;
}

} // namespace

//================================================================//
// USFormatBuffer
//================================================================//

//----------------------------------------------------------------//
USFormatBuffer::USFormatBuffer ( const char* format, va_list args ) {

	this->mStack [ 0 ] = 0;
	if ( !format ) return;

	for ( ;; ) {
		int result = FormatInto ( this->Buffer (), this->mSize, format, args );
		if ( result == FORMAT_ERROR ) break;

		// A result that just fits grows the buffer too: 1023 characters and the terminator fill
		// 1024 bytes, yet the buffer becomes 2048.
		bool roomToSpare = result != TRUNCATED && ( u32 )result != this->mSize && ( u32 )result != this->mSize - 1;
		if ( roomToSpare ) {
			this->mLength = ( u32 )result;
			return;
		}
		if ( this->mSize > INT_MAX / 2 || !this->Grow ( this->mSize * 2 )) break;
	}
	this->Buffer ()[ 0 ] = 0;
	this->mLength = 0;
}

//----------------------------------------------------------------//
USFormatBuffer::~USFormatBuffer () {
	zl_free ( this->mHeap );
}

//----------------------------------------------------------------//
bool USFormatBuffer::Grow ( u32 size ) {
	char* heap = static_cast < char* >( this->mHeap ? zl_realloc ( this->mHeap, size ) : zl_malloc ( size ));
	if ( !heap ) return false;
	this->mHeap = heap;
	this->mSize = size;
	return true;
}
