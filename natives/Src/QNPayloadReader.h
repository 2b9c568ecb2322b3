#ifndef QN_PAYLOAD_READER_H
#define QN_PAYLOAD_READER_H

#include "zlcore/zl_types.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

//================================================================//
// QNPayloadReader
//================================================================//
// Reads the little-endian, unaligned values of an inflated asset payload
// held in memory. The first read past the end, or the first fault a parser
// finds, stops the reader: it keeps that reason, and every later read gives
// zero. Parsers check a count against what is left (Fits) before they
// allocate anything for it.
class QNPayloadReader {
private:

	const u8*       mData;
	u32             mSize;
	u32             mCursor = 0;
	std::string     mError;

public:

	// Names are at most this long; the files' writer kept them in 256 bytes.
	static constexpr u32 MAX_NAME_LENGTH = 255;

	//----------------------------------------------------------------//
	const std::string&  GetError    () const { return this->mError; }
	bool                HasFailed   () const { return !this->mError.empty (); }
	u32                 Remaining   () const { return this->mSize - this->mCursor; }

	//----------------------------------------------------------------//
	// Keeps the first reason only: later faults follow from it.
	void Fail ( const char* format, ... ) __attribute__ (( format ( printf, 2, 3 ))) {
		if ( this->HasFailed ()) return;
		char text [ 256 ];
		va_list args;
		va_start ( args, format );
		vsnprintf ( text, sizeof ( text ), format, args );
		va_end ( args );
		this->mError = text;
		this->mCursor = this->mSize;
	}

	//----------------------------------------------------------------//
	// Whether count items of at least itemSize bytes each can still follow;
	// fails the reader, naming what, when they cannot.
	bool Fits ( u64 count, u64 itemSize, const char* what ) {
		if ( this->HasFailed ()) return false;
		if ( count * itemSize <= this->Remaining ()) return true;
		this->Fail ( "%llu %s need more than the %u bytes left", ( unsigned long long )count, what, this->Remaining ());
		return false;
	}

	//----------------------------------------------------------------//
	template < typename TYPE >
	TYPE Read () {
		TYPE value {};
		if ( this->Remaining () < sizeof ( TYPE )) {
			this->Fail ( "the data ends early, at byte %u", this->mCursor );
			return value;
		}
		memcpy ( &value, this->mData + this->mCursor, sizeof ( TYPE ));
		this->mCursor += sizeof ( TYPE );
		return value;
	}

	//----------------------------------------------------------------//
	// A name: a 16-bit length, then that many bytes without a terminator.
	std::string ReadName () {
		u16 length = this->Read < u16 >();
		if ( length > MAX_NAME_LENGTH ) {
			this->Fail ( "a name of %u bytes is longer than %u", length, MAX_NAME_LENGTH );
			return std::string ();
		}
		const u8* bytes = this->Take ( length );
		return bytes ? std::string (( const char* )bytes, length ) : std::string ();
	}

	//----------------------------------------------------------------//
	// The next size bytes in place, or null (the reader failed) when fewer are left.
	const u8* Take ( u32 size ) {
		if ( this->Remaining () < size ) {
			this->Fail ( "the data ends early, at byte %u", this->mCursor );
			return nullptr;
		}
		const u8* bytes = this->mData + this->mCursor;
		this->mCursor += size;
		return bytes;
	}

	//----------------------------------------------------------------//
	QNPayloadReader ( const void* data, u32 size ) :
		mData ( static_cast < const u8* >( data )),
		mSize ( data ? size : 0 ) {
	}
};

#endif
