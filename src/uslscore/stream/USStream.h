#ifndef US_STREAM_H
#define US_STREAM_H

#include "zlcore/zl_types.h"

#include <cstdarg>
#include <string>

//================================================================//
// USStream
//================================================================//
// The engine's byte stream. Cursor and length are 32-bit byte counts; a length
// of UNKNOWN_LENGTH means the stream cannot tell its length.
class USStream {
public:

	enum {
		CAN_READ    = 0x01,
		CAN_WRITE   = 0x02,
		CAN_SEEK    = 0x04,
	};

	static constexpr u32 UNKNOWN_LENGTH = 0xffffffff;
	static constexpr u32 COPY_BLOCK_SIZE = 1024;

	//----------------------------------------------------------------//
	virtual void    Flush                   ();
	virtual u32     GetCaps                 () = 0;
	virtual u32     GetCursor               () = 0;
	virtual u32     GetLength               ();
	virtual bool    IsAtEnd                 ();
	virtual u32     ReadBytes               ( void* buffer, u32 size );
	// 0 or -1. Bounds are the business of Seek.
	virtual int     SetCursor               ( u32 offset );
	virtual         ~USStream               ();
	virtual u32     WriteBytes              ( const void* buffer, u32 size );

	//----------------------------------------------------------------//
	// 0 or -1. Moving back is always allowed; moving forward only up to a known length.
	int             Seek                    ( long offset, int whence );
	u32             PeekBytes               ( void* buffer, u32 size );
	u32             WriteStream             ( USStream& source );
	u32             WriteStreamSized        ( USStream& source, u32 size );

	u32             Print                   ( const char* format, ... ) __attribute__ (( format ( printf, 2, 3 )));
	u32             VPrint                  ( const char* format, va_list args );

	std::string     ReadString              ( u32 size );
	std::string     ReadToken               ( const char* delimiters );

	//----------------------------------------------------------------//
	template < typename TYPE >
	TYPE Read ( TYPE value ) {
		TYPE result;
		return this->ReadBytes ( &result, sizeof ( TYPE )) == sizeof ( TYPE ) ? result : value;
	}

	//----------------------------------------------------------------//
	template < typename TYPE >
	u32 Write ( TYPE value ) {
		return this->WriteBytes ( &value, sizeof ( TYPE ));
	}

	//----------------------------------------------------------------//
	u8      ReadByte        ( u8 value = 0 )    { return this->Read < u8 >( value ); }
	u32     WriteByte       ( u8 value )        { return this->Write < u8 >( value ); }
	u32     WriteBoolean    ( bool value );
};

// A boolean travels as one byte, 0 or 1; any nonzero byte reads as true.
template <>
inline bool USStream::Read < bool >( bool value ) {
	u8 byte;
	return this->ReadBytes ( &byte, 1 ) == 1 ? byte != 0 : value;
}

template <>
inline u32 USStream::Write < bool >( bool value ) {
	u8 byte = value ? 1 : 0;
	return this->WriteBytes ( &byte, 1 );
}

inline u32 USStream::WriteBoolean ( bool value ) {
	return this->Write < bool >( value );
}

#endif
