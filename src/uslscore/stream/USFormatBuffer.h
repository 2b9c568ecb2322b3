#ifndef US_FORMAT_BUFFER_H
#define US_FORMAT_BUFFER_H

#include "zlcore/zl_types.h"

#include <cstdarg>

//================================================================//
// USFormatBuffer
//================================================================//
// printf-style formatting that starts in a 1024-byte buffer of its own and moves
// to the engine heap only for longer results. The buffer doubles while a result
// does not fit with room to spare, as it did over a formatter that answered -1
// on truncation, so a 3000-character result ends in a 4096-byte buffer.
class USFormatBuffer {
public:

	static constexpr u32 STACK_SIZE = 1024;

private:

	char    mStack [ STACK_SIZE ];
	char*   mHeap = nullptr;
	u32     mSize = STACK_SIZE;
	u32     mLength = 0;

	char*   Buffer                  () { return this->mHeap ? this->mHeap : this->mStack; }
	bool    Grow                    ( u32 size );

public:

	//----------------------------------------------------------------//
	// Formats at once; a format error or a failed allocation leaves an empty text.
	USFormatBuffer                  ( const char* format, va_list args );
	~USFormatBuffer                 ();
	USFormatBuffer                  ( const USFormatBuffer& ) = delete;
	USFormatBuffer& operator =      ( const USFormatBuffer& ) = delete;

	const char*     GetText         () { return this->Buffer (); }
	u32             GetLength       () const { return this->mLength; }
	u32             GetBufferSize   () const { return this->mSize; }
};

#endif
