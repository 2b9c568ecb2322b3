#include "kgecore/data/KGEStream.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

//----------------------------------------------------------------//
template < typename TYPE >
double Decode ( const u8* bytes ) {
	TYPE value;
	memcpy ( &value, bytes, sizeof ( TYPE ));
	return ( double )value;
}

//----------------------------------------------------------------//
double DecodeValue ( const u8* bytes, KGEStream::ValueType type ) {

	switch ( type ) {
		case KGEStream::TYPE_S8:        return Decode < s8 >( bytes );
		case KGEStream::TYPE_S16:       return Decode < s16 >( bytes );
		case KGEStream::TYPE_S32:       return Decode < s32 >( bytes );
		case KGEStream::TYPE_U8:        return Decode < u8 >( bytes );
		case KGEStream::TYPE_U16:       return Decode < u16 >( bytes );
		case KGEStream::TYPE_U32:       return Decode < u32 >( bytes );
		case KGEStream::TYPE_FLOAT:     return Decode < float >( bytes );
		case KGEStream::TYPE_DOUBLE:    return Decode < double >( bytes );
		case KGEStream::TYPE_NONE:      break;
	}
	return 0.0;
}

//----------------------------------------------------------------//
// Pushes the value, or nil when its bytes were not all there; answers the
// bytes read. A stream that is not open reads nothing.
u32 ReadValue ( USStream* stream, KGEStream::ValueType type, KGELuaState& state ) {

	u32 size = KGEStream::ValueSize ( type );
	u8 bytes [ 8 ];
	u32 read = stream ? stream->ReadBytes ( bytes, size ) : 0;
	if ( read == size ) {
		state.PushDouble ( DecodeValue ( bytes, type ));
	}
	else {
		state.PushNil ();
	}
	return read;
}

//----------------------------------------------------------------//
// The argument at the index in the type's width; a non-number writes 0.
u32 WriteValue ( USStream& stream, KGEStream::ValueType type, KGELuaState& state, int index ) {

	switch ( type ) {
		case KGEStream::TYPE_S8:        return stream.Write < s8 >( state.ValueOr < s8 >( index, 0 ));
		case KGEStream::TYPE_S16:       return stream.Write < s16 >( state.ValueOr < s16 >( index, 0 ));
		case KGEStream::TYPE_S32:       return stream.Write < s32 >( state.ValueOr < s32 >( index, 0 ));
		case KGEStream::TYPE_U8:        return stream.Write < u8 >( state.ValueOr < u8 >( index, 0 ));
		case KGEStream::TYPE_U16:       return stream.Write < u16 >( state.ValueOr < u16 >( index, 0 ));
		case KGEStream::TYPE_U32:       return stream.Write < u32 >( state.ValueOr < u32 >( index, 0 ));
		case KGEStream::TYPE_FLOAT:     return stream.Write < float >( state.ValueOr < float >( index, 0.0f ));
		case KGEStream::TYPE_DOUBLE:    return stream.Write < double >( state.ValueOr < double >( index, 0.0 ));
		case KGEStream::TYPE_NONE:      break;
	}
	return 0;
}

} // namespace

//================================================================//
// KGEStream
//================================================================//

//----------------------------------------------------------------//
void KGEStream::AddDependent ( KGEStream& dependent ) {
	this->mDependents.push_back ( &dependent );
}

//----------------------------------------------------------------//
// Each dependent leaves the list before it closes, so its own leaving finds
// nothing to remove.
void KGEStream::CloseDependents () {

	while ( !this->mDependents.empty ()) {
		KGEStream* dependent = this->mDependents.back ();
		this->mDependents.pop_back ();
		dependent->Close ();
	}
}

//----------------------------------------------------------------//
u32 KGEStream::GetLength () {
	return this->mStream ? this->mStream->GetLength () : 0;
}

//----------------------------------------------------------------//
KGEStream::KGEStream () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
// Dependents hold this stream alive, so none is left by now.
KGEStream::~KGEStream () {
	KGE_ASSERT ( this->mDependents.empty ());
}

//----------------------------------------------------------------//
// "s" and "u" mark the sign (the last one counts) and go on; "8", "16",
// "32", "f" and "d" end the token, and the character after a "1" or a "3"
// is taken unseen; anything else is skipped.
KGEStream::ValueType KGEStream::NextFormatToken ( const char*& cursor ) {

	bool isSigned = true;
	ValueType type = TYPE_NONE;

	while (( type == TYPE_NONE ) && *cursor ) {
		char c = *cursor++;
		switch ( c ) {
			case 's':   isSigned = true; break;
			case 'u':   isSigned = false; break;
			case '8':   type = isSigned ? TYPE_S8 : TYPE_U8; break;
			case '1':   type = isSigned ? TYPE_S16 : TYPE_U16; break;
			case '3':   type = isSigned ? TYPE_S32 : TYPE_U32; break;
			case 'f':   type = TYPE_FLOAT; break;
			case 'd':   type = TYPE_DOUBLE; break;
			default:    break;
		}
		if ((( c == '1' ) || ( c == '3' )) && *cursor ) {
			++cursor;
		}
	}
	while ( *cursor == ',' ) {
		++cursor;
	}
	return type;
}

//----------------------------------------------------------------//
void KGEStream::RemoveDependent ( KGEStream& dependent ) {
	std::vector < KGEStream* >& list = this->mDependents;
	list.erase ( std::remove ( list.begin (), list.end (), &dependent ), list.end ());
}

//----------------------------------------------------------------//
u32 KGEStream::ValueSize ( ValueType type ) {

	static const u32 sSizes [] = { 1, 2, 4, 1, 2, 4, 4, 8, 0 };
	return sSizes [ type ];
}

//================================================================//
// KGEStream: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEStream::RegisterClassTable ( KGELuaState& state ) {

	KGE_LUA_CONSTANT ( state, SEEK_SET );
	KGE_LUA_CONSTANT ( state, SEEK_CUR );
	KGE_LUA_CONSTANT ( state, SEEK_END );
}

//----------------------------------------------------------------//
void KGEStream::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "close",              _close },
		{ "flush",              _flush },
		{ "getCursor",          _getCursor },
		{ "getLength",          _getLength },
		{ "read",               _read },
		{ "read8",              _read8 },
		{ "read16",             _read16 },
		{ "read32",             _read32 },
		{ "readDouble",         _readDouble },
		{ "readFloat",          _readFloat },
		{ "readFormat",         _readFormat },
		{ "readU8",             _readU8 },
		{ "readU16",            _readU16 },
		{ "readU32",            _readU32 },
		{ "seek",               _seek },
		{ "write",              _write },
		{ "write8",             _write8 },
		{ "write16",            _write16 },
		{ "write32",            _write32 },
		{ "writeDouble",        _writeDouble },
		{ "writeFloat",         _writeFloat },
		{ "writeFormat",        _writeFormat },
		{ "writeStream",        _writeStream },
		{ "writeU8",            _writeU8 },
		{ "writeU16",           _writeU16 },
		{ "writeU32",           _writeU32 },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// The body of stream:read8 ... readU32: count values, then the bytes read.
// After a short read the remaining values are nil; the count of bytes read
// includes those of a partial value.
int KGEStream::ReadValues ( lua_State* L, ValueType type ) {
	KGE_LUA_SETUP ( KGEStream, "U" )

	u32 count = state.ValueOr < u32 >( 2, 1 );
	if ( !KGELuaClass::RoomForResults ( state, ( size_t )count + 1, "KGEStream:read" )) return 0;

	USStream* stream = self->mStream;
	u32 total = 0;
	for ( u32 i = 0; i < count; ++i ) {
		u32 read = ReadValue ( stream, type, state );
		total += read;
		if ( read < ValueSize ( type )) {
			stream = nullptr;
		}
	}
	state.PushU32 ( total );
	return ( int )count + 1;
}

//----------------------------------------------------------------//
// The body of stream:write8 ... writeU32.
int KGEStream::WriteValues ( lua_State* L, ValueType type ) {
	KGE_LUA_SETUP ( KGEStream, "U" )

	u32 total = 0;
	if ( self->mStream ) {
		for ( int index = 2; index <= state.StackTop (); ++index ) {
			u32 written = WriteValue ( *self->mStream, type, state, index );
			total += written;
			if ( written < ValueSize ( type )) break;
		}
	}
	state.PushU32 ( total );
	return 1;
}

//----------------------------------------------------------------//
// lua: stream:close ()
// What each stream class closes is its own; readers and writers over the
// stream close first.
int KGEStream::_close ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStream, "U" )
	self->Close ();
	return 0;
}

//----------------------------------------------------------------//
// lua: stream:flush ()
int KGEStream::_flush ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStream, "U" )
	if ( self->mStream ) {
		self->mStream->Flush ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: cursor = stream:getCursor ()
int KGEStream::_getCursor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStream, "U" )
	if ( !self->mStream ) return 0;
	state.PushU32 ( self->mStream->GetCursor ());
	return 1;
}

//----------------------------------------------------------------//
// lua: length = stream:getLength ()
int KGEStream::_getLength ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStream, "U" )
	if ( !self->mStream ) return 0;
	state.PushU32 ( self->GetLength ());
	return 1;
}

//----------------------------------------------------------------//
// lua: bytes, count = stream:read ( [ size ])
// Without a size, the stream's length is asked for; a stream that cannot tell
// its length is read to its end.
int KGEStream::_read ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStream, "U" )

	int top = state.StackTop ();
	u32 size = self->mStream ? state.ValueOr < u32 >( 2, self->GetLength ()) : 0;
	u32 read = size ? state.PushStreamBytes ( *self->mStream, size ) : 0;
	if ( !read ) {
		state.SetStackTop ( top );
		state.PushNil ();
	}
	state.PushU32 ( read );
	return 2;
}

//----------------------------------------------------------------//
// lua: v1, ..., vN, bytes = stream:read8 ( [ count ])
int KGEStream::_read8 ( lua_State* L ) {
	return ReadValues ( L, TYPE_S8 );
}

//----------------------------------------------------------------//
// lua: v1, ..., vN, bytes = stream:read16 ( [ count ])
int KGEStream::_read16 ( lua_State* L ) {
	return ReadValues ( L, TYPE_S16 );
}

//----------------------------------------------------------------//
// lua: v1, ..., vN, bytes = stream:read32 ( [ count ])
int KGEStream::_read32 ( lua_State* L ) {
	return ReadValues ( L, TYPE_S32 );
}

//----------------------------------------------------------------//
// lua: v1, ..., vN, bytes = stream:readDouble ( [ count ])
int KGEStream::_readDouble ( lua_State* L ) {
	return ReadValues ( L, TYPE_DOUBLE );
}

//----------------------------------------------------------------//
// lua: v1, ..., vN, bytes = stream:readFloat ( [ count ])
int KGEStream::_readFloat ( lua_State* L ) {
	return ReadValues ( L, TYPE_FLOAT );
}

//----------------------------------------------------------------//
// lua: v1, ..., vN, bytes = stream:readFormat ( format )
// A short read gives nil for that value and reading goes on with the next.
int KGEStream::_readFormat ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStream, "US" )

	const char* format = state.ValueOr < const char* >( 2, "" );
	u32 count = 0;
	for ( const char* cursor = format; NextFormatToken ( cursor ) != TYPE_NONE; ) {
		++count;
	}
	if ( !KGELuaClass::RoomForResults ( state, ( size_t )count + 1, "KGEStream:readFormat" )) return 0;

	u32 total = 0;
	const char* cursor = format;
	for ( u32 i = 0; i < count; ++i ) {
		total += ReadValue ( self->mStream, NextFormatToken ( cursor ), state );
	}
	state.PushU32 ( total );
	return ( int )count + 1;
}

//----------------------------------------------------------------//
// lua: v1, ..., vN, bytes = stream:readU8 ( [ count ])
int KGEStream::_readU8 ( lua_State* L ) {
	return ReadValues ( L, TYPE_U8 );
}

//----------------------------------------------------------------//
// lua: v1, ..., vN, bytes = stream:readU16 ( [ count ])
int KGEStream::_readU16 ( lua_State* L ) {
	return ReadValues ( L, TYPE_U16 );
}

//----------------------------------------------------------------//
// lua: v1, ..., vN, bytes = stream:readU32 ( [ count ])
int KGEStream::_readU32 ( lua_State* L ) {
	return ReadValues ( L, TYPE_U32 );
}

//----------------------------------------------------------------//
// lua: stream:seek ( [ offset [, whence ]])
// Both are 32-bit patterns: a negative offset moves back. A number outside
// the patterns, or NaN, is refused rather than wrapped onto another place.
int KGEStream::_seek ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStream, "U" )
	if ( !self->mStream ) return 0;

	s64 offset;
	u32 whence;
	if ( !state.RangedIntegerArg ( 2, INT32_MIN, UINT32_MAX, 0, offset ) || !state.IntegerArg < u32 >( 3, SEEK_SET, whence )) return 0;
	self->mStream->Seek (( s32 )( u32 )offset, ( int )whence );
	return 0;
}

//----------------------------------------------------------------//
// lua: count = stream:write ( bytes [, size ])
int KGEStream::_write ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStream, "US" )
	if ( !self->mStream ) return 0;

	size_t length = 0;
	const char* bytes = state.IsOfType ( 2, LUA_TSTRING ) ? lua_tolstring ( L, 2, &length ) : "";
	u32 size = std::min < u32 >( state.ValueOr < u32 >( 3, ( u32 )length ), ( u32 )length );
	state.PushU32 ( size ? self->mStream->WriteBytes ( bytes, size ) : 0 );
	return 1;
}

//----------------------------------------------------------------//
// lua: bytes = stream:write8 ( v1, ... )
int KGEStream::_write8 ( lua_State* L ) {
	return WriteValues ( L, TYPE_S8 );
}

//----------------------------------------------------------------//
// lua: bytes = stream:write16 ( v1, ... )
int KGEStream::_write16 ( lua_State* L ) {
	return WriteValues ( L, TYPE_S16 );
}

//----------------------------------------------------------------//
// lua: bytes = stream:write32 ( v1, ... )
int KGEStream::_write32 ( lua_State* L ) {
	return WriteValues ( L, TYPE_S32 );
}

//----------------------------------------------------------------//
// lua: bytes = stream:writeDouble ( v1, ... )
int KGEStream::_writeDouble ( lua_State* L ) {
	return WriteValues ( L, TYPE_DOUBLE );
}

//----------------------------------------------------------------//
// lua: bytes = stream:writeFloat ( v1, ... )
int KGEStream::_writeFloat ( lua_State* L ) {
	return WriteValues ( L, TYPE_FLOAT );
}

//----------------------------------------------------------------//
// lua: bytes = stream:writeFormat ( format, ... )
// Each token takes the next argument (a missing one writes 0); a short
// write ends the format.
int KGEStream::_writeFormat ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStream, "US" )

	u32 total = 0;
	if ( self->mStream ) {
		const char* cursor = state.ValueOr < const char* >( 2, "" );
		int index = 3;
		for ( ValueType type = NextFormatToken ( cursor ); type != TYPE_NONE; type = NextFormatToken ( cursor )) {
			u32 written = WriteValue ( *self->mStream, type, state, index++ );
			total += written;
			if ( written != ValueSize ( type )) break;
		}
	}
	state.PushU32 ( total );
	return 1;
}

//----------------------------------------------------------------//
// lua: count = stream:writeStream ( source [, size ])
int KGEStream::_writeStream ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStream, "UU" )

	KGEStream* source = state.GetObjectArg < KGEStream >( 2, true );
	if ( !source ) return 0;

	u32 copied = 0;
	if ( self->mStream && source->mStream ) {
		copied = state.IsOfType ( 3, LUA_TNUMBER ) ?
			self->mStream->WriteStreamSized ( *source->mStream, state.ValueOr < u32 >( 3, 0 )) :
			self->mStream->WriteStream ( *source->mStream );
	}
	state.PushU32 ( copied );
	return 1;
}

//----------------------------------------------------------------//
// lua: bytes = stream:writeU8 ( v1, ... )
int KGEStream::_writeU8 ( lua_State* L ) {
	return WriteValues ( L, TYPE_U8 );
}

//----------------------------------------------------------------//
// lua: bytes = stream:writeU16 ( v1, ... )
int KGEStream::_writeU16 ( lua_State* L ) {
	return WriteValues ( L, TYPE_U16 );
}

//----------------------------------------------------------------//
// lua: bytes = stream:writeU32 ( v1, ... )
int KGEStream::_writeU32 ( lua_State* L ) {
	return WriteValues ( L, TYPE_U32 );
}
