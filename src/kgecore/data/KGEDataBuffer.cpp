#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USMemStream.h"

#include <cstring>

namespace {

//----------------------------------------------------------------//
// The optional replacement string of the buffer forms of the base64 codecs.
void TakeReplacement ( KGELuaState& state, KGEDataBuffer& buffer ) {

	if ( !state.IsOfType ( 2, LUA_TSTRING )) return;
	size_t length = 0;
	const char* text = lua_tolstring ( state, 2, &length );
	buffer.SetBytes ( text, ( u32 )length );
}

} // namespace

//================================================================//
// KGEDataBuffer
//================================================================//

KGEDataBuffer::AsyncStarter KGEDataBuffer::sAsyncStarter = nullptr;

//----------------------------------------------------------------//
// A stream over the bytes would be left pointing at freed memory.
bool KGEDataBuffer::CanReplaceBytes ( const char* method ) const {

	if ( !this->IsHeldByStream ()) return true;
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEDataBuffer:%s: the bytes are open in a KGEDataBufferStream; close it first\n", method );
	return false;
}

//----------------------------------------------------------------//
u32 KGEDataBuffer::GetSize () {

	u32 size = 0;
	this->Lock ( nullptr, &size );
	this->Unlock ();
	return size;
}

//----------------------------------------------------------------//
KGEDataBuffer::KGEDataBuffer () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEDataBuffer::~KGEDataBuffer () {
}

//----------------------------------------------------------------//
// Compared as C strings: a zero byte among the first bytes ends the match.
bool KGEDataBuffer::TestHeader ( const char* header ) {

	u32 length = ( u32 )strlen ( header );
	void* bytes = nullptr;
	u32 size = 0;
	this->Lock ( &bytes, &size );
	bool matches = ( size > length ) && ( length < HEADER_SCRATCH_SIZE ) &&
		( memcmp ( bytes, header, length ) == 0 ) && !memchr ( bytes, 0, length );
	this->Unlock ();
	return matches;
}

//----------------------------------------------------------------//
// Rows of `columns` bytes; a last row of exactly one byte keeps the closing
// brace on its line.
bool KGEDataBuffer::WriteCppHeader ( USStream& stream, const void* data, u32 size, const char* name, u32 columns ) {

	if ( !name || !name [ 0 ] || !columns ) return false;

	const u8* bytes = static_cast < const u8* >( data );
	stream.Print ( "#ifndef _%s_H\n", name );
	stream.Print ( "#define _%s_H\n", name );
	stream.Print ( "\n" );
	stream.Print ( "#define %s_SIZE 0x%08X\n", name, size );
	stream.Print ( "\n" );
	stream.Print ( "unsigned char %s [] = {\n\t", name );

	for ( u32 i = 0; i < size; ++i ) {
		if ( i > 0 ) {
			stream.Print ( "%s", ( i % columns ) ? " " : "\n\t" );
		}
		stream.Print ( "0x%02X,", bytes [ i ]);
	}
	if ((( size - 1 ) % columns ) != 0 ) {
		stream.Print ( "\n" );
	}
	stream.Print ( "};\n" );
	stream.Print ( "\n" );
	stream.Print ( "#endif\n" );
	return true;
}

//================================================================//
// KGEDataBuffer: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEDataBuffer::RegisterClassTable ( KGELuaState& state ) {

	static const luaL_Reg functions [] = {
		{ "base64Decode",       _base64Decode },
		{ "base64Encode",       _base64Encode },
		{ "deflate",            _deflate },
		{ "inflate",            _inflate },
		{ "toCppHeader",        _toCppHeader },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGEDataBuffer::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "base64Decode",       _base64Decode },
		{ "base64Encode",       _base64Encode },
		{ "deflate",            _deflate },
		{ "getSize",            _getSize },
		{ "getString",          _getString },
		{ "inflate",            _inflate },
		{ "load",               _load },
		{ "loadAsync",          _loadAsync },
		{ "salt",               _salt },
		{ "save",               _save },
		{ "saveAsync",          _saveAsync },
		{ "setString",          _setString },
		{ "testHeader",         _testHeader },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// Both forms of the base64 codecs: a string argument 1 is coded into a new
// string; a buffer is coded in place, after taking a string argument 2 as
// its new bytes.
int KGEDataBuffer::Base64Form ( lua_State* L, const char* method, bool ( KGELuaState::*stringForm )( int ), bool ( USDataBuffer::*bufferForm )()) {
	KGE_LUA_SETUP_CLASS ( "" )
	if ( state.IsOfType ( 1, LUA_TSTRING )) return ( state.*stringForm )( 1 ) ? 1 : 0;

	KGEDataBuffer* self = state.GetObjectArg < KGEDataBuffer >( 1, true );
	if ( !self || !self->CanReplaceBytes ( method )) return 0;
	TakeReplacement ( state, *self );
	( self->*bufferForm )();
	return 0;
}

//----------------------------------------------------------------//
// Both forms of loadAsync and saveAsync: the simulation layer's action runs
// the file work on the "IO Thread" and calls back in a later frame (none
// set: nothing is started).
int KGEDataBuffer::StartAsync ( lua_State* L, bool save ) {
	KGE_LUA_SETUP ( KGEDataBuffer, "US" )
	if ( !sAsyncStarter ) return 0;
	return sAsyncStarter ( state, *self, state.FileNameOr ( 2, "" ), save );
}

//----------------------------------------------------------------//
// lua: text = KGEDataBuffer.base64Decode ( text ) or buffer:base64Decode ( [ text ])
int KGEDataBuffer::_base64Decode ( lua_State* L ) {
	return Base64Form ( L, "base64Decode", &KGELuaState::Base64Decode, &USDataBuffer::Base64Decode );
}

//----------------------------------------------------------------//
// lua: text = KGEDataBuffer.base64Encode ( bytes ) or buffer:base64Encode ( [ bytes ])
int KGEDataBuffer::_base64Encode ( lua_State* L ) {
	return Base64Form ( L, "base64Encode", &KGELuaState::Base64Encode, &USDataBuffer::Base64Encode );
}

//----------------------------------------------------------------//
// lua: packed = KGEDataBuffer.deflate ( bytes [, level [, windowBits ]])
//      or buffer:deflate ( [ level [, windowBits ]])
int KGEDataBuffer::_deflate ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	int level = state.ValueOr < s32 >( 2, DEFAULT_LEVEL );
	int windowBits = state.ValueOr < s32 >( 3, DEFAULT_WINDOW_BITS );
	if ( state.IsOfType ( 1, LUA_TSTRING )) return state.Deflate ( 1, level, windowBits ) ? 1 : 0;

	KGEDataBuffer* self = state.GetObjectArg < KGEDataBuffer >( 1, true );
	if ( !self || !self->CanReplaceBytes ( "deflate" )) return 0;
	self->Deflate ( level, windowBits );
	return 0;
}

//----------------------------------------------------------------//
// lua: size = buffer:getSize ()
int KGEDataBuffer::_getSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDataBuffer, "U" )
	state.PushU32 ( self->GetSize ());
	return 1;
}

//----------------------------------------------------------------//
// lua: bytes = buffer:getString ()
int KGEDataBuffer::_getString ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDataBuffer, "U" )

	void* bytes = nullptr;
	u32 size = 0;
	self->Lock ( &bytes, &size );
	state.PushBytes ( size ? bytes : "", size );
	self->Unlock ();
	return 1;
}

//----------------------------------------------------------------//
// lua: bytes = KGEDataBuffer.inflate ( packed [, windowBits ])
//      or buffer:inflate ( [ windowBits ])
int KGEDataBuffer::_inflate ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	int windowBits = state.ValueOr < s32 >( 2, DEFAULT_WINDOW_BITS );
	if ( state.IsOfType ( 1, LUA_TSTRING )) return state.Inflate ( 1, windowBits ) ? 1 : 0;

	KGEDataBuffer* self = state.GetObjectArg < KGEDataBuffer >( 1, true );
	if ( !self || !self->CanReplaceBytes ( "inflate" )) return 0;
	self->Inflate ( windowBits );
	return 0;
}

//----------------------------------------------------------------//
// lua: ok = buffer:load ( filename )
int KGEDataBuffer::_load ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDataBuffer, "US" )
	if ( !self->CanReplaceBytes ( "load" )) return 0;

	state.PushBool ( self->Load ( state.FileNameOr ( 2, "" )));
	return 1;
}

//----------------------------------------------------------------//
// lua: action = buffer:loadAsync ( filename )
int KGEDataBuffer::_loadAsync ( lua_State* L ) {
	return StartAsync ( L, false );
}

//----------------------------------------------------------------//
// lua: buffer:salt ( [ key ])
int KGEDataBuffer::_salt ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDataBuffer, "U" )

	if ( state.IsOfType ( 2, LUA_TNUMBER )) {
		self->Salt ( state.ValueOr < u32 >( 2, 0 ));
	}
	else {
		self->Salt ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: ok = buffer:save ( filename )
// The file is replaced only once every byte is on the disk; otherwise it
// stays as it was and one line names it with the cause. A file the game could
// not open for writing (read-only for its user) is refused and kept. Saves of
// one file land in the order they were asked: true also when a save of the
// file asked later landed first, whose bytes then stay. A save first removes
// the temporary files that saves of the file cut short (a crash) left beside it.
int KGEDataBuffer::_save ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDataBuffer, "US" )
	state.PushBool ( self->Save ( state.FileNameOr ( 2, "" )));
	return 1;
}

//----------------------------------------------------------------//
// lua: action = buffer:saveAsync ( filename )
// Saved as buffer:save saves, on the IO thread; a failure's line is its answer.
// Its place among the saves of the file is taken at this call: a save asked
// after it (the same frame or later) is not replaced by it, even if it lands
// first; the callback is called all the same, with no line. A rename, copy
// or removal of the file, or of its folder, asked after it comes after it.
// However the game ends, the file is written first, unless the action was
// stopped before its first update.
int KGEDataBuffer::_saveAsync ( lua_State* L ) {
	return StartAsync ( L, true );
}

//----------------------------------------------------------------//
// lua: buffer:setString ( bytes )
int KGEDataBuffer::_setString ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDataBuffer, "US" )
	if ( !self->CanReplaceBytes ( "setString" )) return 0;

	size_t length = 0;
	const char* text = state.IsOfType ( 2, LUA_TSTRING ) ? lua_tolstring ( L, 2, &length ) : "";
	self->SetBytes ( text, ( u32 )length );
	return 0;
}

//----------------------------------------------------------------//
// lua: matches = buffer:testHeader ( header )
int KGEDataBuffer::_testHeader ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDataBuffer, "US" )
	state.PushBool ( self->TestHeader ( state.ValueOr < const char* >( 2, "" )));
	return 1;
}

//----------------------------------------------------------------//
// lua: text = KGEDataBuffer.toCppHeader ( bytes or buffer, name [, columns ])
int KGEDataBuffer::_toCppHeader ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	const char* name = state.ValueOr < const char* >( 2, "" );
	u32 columns = state.ValueOr < u32 >( 3, DEFAULT_COLUMNS );

	USMemStream stream;
	if ( state.IsOfType ( 1, LUA_TSTRING )) {
		size_t length = 0;
		const char* text = lua_tolstring ( L, 1, &length );
		WriteCppHeader ( stream, text, ( u32 )length, name, columns );
	}
	else if ( KGEDataBuffer* buffer = state.GetObjectArg < KGEDataBuffer >( 1, true )) {
		void* bytes = nullptr;
		u32 size = 0;
		buffer->Lock ( &bytes, &size );
		WriteCppHeader ( stream, bytes, size, name, columns );
		buffer->Unlock ();
	}

	if ( !stream.GetLength ()) return 0;
	stream.Seek ( 0, SEEK_SET );
	state.PushStreamBytes ( stream, stream.GetLength ());
	return 1;
}
