/*
 * Gives native code a checked way to work a Lua stack: reading arguments and fields, pushing
 * values, copying tables, registering modules, making calls and describing errors. Reads test the
 * exact Lua type and hand back a fallback on a mismatch, so a string of digits does not pass for a
 * number. Script calls funnel through Call, which puts the runtime's traceback handler under the
 * function, clears the stack after a failure and then lets the runtime recover memory. Text meant
 * for error reports goes into fixed buffers or straight to a file, since memory may be out at that
 * moment. KGELuaStateGuard remembers a stack top and restores it when it goes out of scope, which
 * is why several methods push without popping.
 */
#include "kgecore/lua/KGELuaState.h"
#include "kgecore/core/KGEHostCallbacks.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/lua/KGELuaObject.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "uslscore/stream/USBase64Reader.h"
#include "uslscore/stream/USBase64Writer.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USDeflateReader.h"
#include "uslscore/stream/USDeflateWriter.h"
#include "uslscore/stream/USMemStream.h"
#include "zlcore/ZLMemoryReserve.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Only the address counts: no script can write it into a userdata.
const char KGELuaState::sObjectTag = 0;

namespace {

//----------------------------------------------------------------//
// Tables and userdata with a metatable: indexing anything else would raise a
// Lua error through native code.
bool IsIndexable ( lua_State* L, int absIndex ) {
	// The tests read types and metatables without touching a key. The access that callers make
	// afterwards is not raw, so __index and __newindex metamethods do run there. Strings are
	// refused although Lua gives them a metatable.
	if ( lua_istable ( L, absIndex )) return true;
	if ( lua_type ( L, absIndex ) != LUA_TUSERDATA || !lua_getmetatable ( L, absIndex )) return false;
	lua_pop ( L, 1 );
	return true;
}

//----------------------------------------------------------------//
bool HasLevel ( lua_State* L, int level ) {
	// lua_getstack fills in just enough to find the frame again and returns 0 past the last level,
	// so probing a level costs no lua_getinfo call.
	lua_Debug ar;
	return lua_getstack ( L, level, &ar ) != 0;
}

//----------------------------------------------------------------//
// The deepest level that exists, found by doubling then halving: a walk
// level by level would cost the square of a deep stack.
int DeepestLevel ( lua_State* L, int from ) {
	// The level passed in must exist, as low is taken to exist throughout. With from at 12 and the
	// deepest level at 40, the probes at 13, 15, 19 and 27 succeed and the one at 43 fails;
	// halving between 27 and 43 then tries 35, 39, 41 and 40 and ends with 40.
	int low = from;
	int step = 1;
	while ( HasLevel ( L, low + step )) {
		low += step;
		step *= 2;
	}
	int high = low + step;     // missing
	while ( high - low > 1 ) {
		int middle = low + ( high - low ) / 2;
		if ( HasLevel ( L, middle )) {
			low = middle;
		}
		else {
			high = middle;
		}
	}
	return low;
}

//----------------------------------------------------------------//
// The preload entry of a module compiled into the program: compiles its
// source when first required and runs it with the module name.
int LoadModuleSource ( lua_State* L ) {
	// The upvalue is the address that RegisterModuleSource stored, not a copy, so the record and
	// the source bytes it points to must live as long as this loader can be called.
	const KGELuaState::ModuleSource* module = ( const KGELuaState::ModuleSource* )lua_touserdata ( L, lua_upvalueindex ( 1 ));
	// A leading "=" makes Lua show the rest as the chunk's name unchanged in messages and
	// tracebacks, in place of the form [string "..."].
	std::string chunkName = std::string ( "=" ) + module->mName;
	if ( luaL_loadbuffer ( L, ( const char* )module->mSource, module->mSize, chunkName.c_str ()) != 0 ) {
		return lua_error ( L );
	}
	// The chunk gets the module name as its single argument, as require gives a loader, and its
	// one result is handed back to require as the module's value.
	lua_pushstring ( L, module->mName );
	lua_call ( L, 1, 1 );
	return 1;
}

//----------------------------------------------------------------//
// One entry of a traceback, handed to put piece by piece.
template < typename PUT >
void PutStackEntry ( lua_State* L, lua_Debug& ar, PUT& put ) {

	// The longest text written here is a colon, ten digits and ">" with the terminator, 13 bytes
	// in all, so the buffer needs no heap and nothing is cut.
	char number [ 16 ];
	lua_getinfo ( L, "Snl", &ar );
	put ( ar.short_src );
	// A C function has no current line and reports -1 here, so its entry shows the source name
	// alone.
	if ( ar.currentline > 0 ) {
		snprintf ( number, sizeof ( number ), ":%d", ar.currentline );
		put ( number );
	}
	// The name comes from how the calling code reached the function, so it may be empty. Then the
	// kind decides: "main" for a chunk, "C" for a native function, "tail" for a frame lost to a
	// tail call, and for other Lua functions the line where they were defined.
	if ( ar.namewhat && *ar.namewhat ) {
		put ( " in function '" );
		put ( ar.name ? ar.name : "?" );
		put ( "'" );
	}
	else if ( *ar.what == 'm' ) {
		put ( " in main chunk" );
	}
	else if ( *ar.what == 'C' || *ar.what == 't' ) {
		put ( " ?" );
	}
	else {
		snprintf ( number, sizeof ( number ), ":%d>", ar.linedefined );
		put ( " in function <" );
		put ( ar.short_src );
		put ( number );
	}
}

//----------------------------------------------------------------//
// The traceback's text from the level up, handed to put piece by piece: a
// writer that allocates nothing can write it while memory is out. Long
// stacks keep their first levels and their last ten, with "..." between.
template < typename PUT >
void PutStackTrace ( lua_State* L, int level, bool header, PUT put ) {

	static const int FIRST_PART_END = 12;
	static const int LAST_PART_SIZE = 10;

	if ( header ) {
		put ( "stack traceback:" );
	}

	bool firstPart = true;
	int written = 0;
	lua_Debug ar;

	while ( lua_getstack ( L, level, &ar )) {

		// This is decided once, at the first level from 12 on. Starting at level 1 with the
		// deepest at 40, levels 1 to 11 are written, then the dots, then 31 to 40. With the
		// deepest at 22 there is no level 23, so nothing is left out; with 23, levels 12 and 13
		// are.
		if ( firstPart && level >= FIRST_PART_END ) {
			firstPart = false;
			if ( HasLevel ( L, level + LAST_PART_SIZE + 1 )) {
				put ( header ? "\n\t..." : "\n..." );
				int deepest = DeepestLevel ( L, level );
				level = deepest - LAST_PART_SIZE + 1;
				// The record still describes the level before the jump and has to be fetched
				// again, or the first entry after the dots would be the wrong one.
				lua_getstack ( L, level, &ar );
			}
		}

		if ( header ) {
			put ( "\n\t" );
		}
		else if ( written ) {
			put ( "\n" );
		}
		PutStackEntry ( L, ar, put );
		++written;
		++level;
	}

	if ( header ) {
		put ( "\n" );
	}
}

//----------------------------------------------------------------//
// The bytes of a non-empty string at the index that a stream can span; null
// for anything else.
const char* CodecInput ( lua_State* L, int index, u32& length ) {

	// Numbers are refused before lua_tolstring is reached, because it would turn the number on the
	// stack into a string in place. An empty string counts as no input, so the codecs answer false
	// for it and push nothing.
	if ( lua_type ( L, index ) != LUA_TSTRING ) return nullptr;
	size_t size = 0;
	const char* text = lua_tolstring ( L, index, &size );
	if ( !size || size > 0xffffffff ) return nullptr;
	length = ( u32 )size;
	return text;
}

} // namespace

//================================================================//
// KGELuaState: stack
//================================================================//

//----------------------------------------------------------------//
int KGELuaState::AbsoluteIndex ( int index ) const {
	// With five values on the stack, -1 becomes 5 and -5 becomes 1. Use it for real stack
	// positions: pseudo-indices such as LUA_REGISTRYINDEX are negative too and would come out as
	// meaningless positions.
	return index < 0 ? lua_gettop ( this->mState ) + index + 1 : index;
}

//----------------------------------------------------------------//
void KGELuaState::MoveToTop ( int index ) {
	// The index is fixed before the copy is pushed, as the push would shift what a negative index
	// means. Removing the original then moves the values above it down by one, so the height ends
	// unchanged.
	int absIndex = this->AbsoluteIndex ( index );
	lua_pushvalue ( this->mState, absIndex );
	lua_remove ( this->mState, absIndex );
}

//----------------------------------------------------------------//
void KGELuaState::OpenStandardLibs () {
	luaL_openlibs ( this->mState );
}

//----------------------------------------------------------------//
void KGELuaState::PopValues ( int count ) {
	// A negative top counts from the end: popping 2 sets the top to -3, and a count of 0 sets it
	// to -1, which leaves the stack as it is.
	lua_settop ( this->mState, -( count + 1 ));
}

//----------------------------------------------------------------//
void KGELuaState::PushCopy ( int index ) {
	lua_pushvalue ( this->mState, index );
}

//----------------------------------------------------------------//
int KGELuaState::Resume ( int argCount ) {
	return lua_resume ( this->mState, argCount );
}

//----------------------------------------------------------------//
void KGELuaState::SetStackTop ( int top ) {
	lua_settop ( this->mState, top );
}

//----------------------------------------------------------------//
int KGELuaState::StackTop () const {
	return lua_gettop ( this->mState );
}

//================================================================//
// KGELuaState: type tests
//================================================================//

//----------------------------------------------------------------//
bool KGELuaState::CheckArgTypes ( int start, const char* letters, bool report ) {

	if ( !letters ) return true;
	start = this->AbsoluteIndex ( start );
	int top = lua_gettop ( this->mState );

	for ( int i = 0; letters [ i ]; ++i ) {
		int letterType = LetterType ( letters [ i ]);
		// A letter without a type to test still takes up its argument position, so the letters
		// after it stay lined up with their arguments.
		if ( letterType == LUA_TNONE ) continue;

		int position = start + i;
		// An argument past the top is judged as nil, so leaving out a trailing argument and
		// passing nil give the same answer. The first mismatch ends the check, so at most one is
		// logged.
		int type = position <= top ? lua_type ( this->mState, position ) : LUA_TNIL;
		if ( LetterAccepts ( letterType, type )) continue;

		if ( report ) {
			KGELogMgr::LogMessage ( this->mState, KGE_ParamTypeMismatch_DSS, position, KGELuaState::LuaTypeName ( letterType ), KGELuaState::LuaTypeName ( type ));
		}
		return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool KGELuaState::IsTableOrUserdata ( int index ) const {
	int type = lua_type ( this->mState, index );
	return type == LUA_TTABLE || type == LUA_TUSERDATA;
}

//----------------------------------------------------------------//
const char* KGELuaState::LuaTypeName ( int type ) {
	switch ( type ) {
		case LUA_TNONE:             return "none";
		case LUA_TNIL:              return "nil";
		case LUA_TBOOLEAN:          return "boolean";
		case LUA_TLIGHTUSERDATA:    return "lightuserdata";
		case LUA_TNUMBER:           return "number";
		case LUA_TSTRING:           return "string";
		case LUA_TTABLE:            return "table";
		case LUA_TFUNCTION:         return "function";
		case LUA_TUSERDATA:         return "userdata";
		// The name differs from Lua's own, which is "thread".
		case LUA_TTHREAD:           return "coroutine";
	}
	return "unknown";
}

//================================================================//
// KGELuaState: fields
//================================================================//

//----------------------------------------------------------------//
void KGELuaState::ClearField ( int index, const char* name ) {
	// Setting nil removes the key. The index is made absolute first because the pushed nil would
	// shift a negative one, and lua_setfield would then aim at the wrong value.
	int absIndex = this->AbsoluteIndex ( index );
	if ( !IsIndexable ( this->mState, absIndex )) return;
	lua_pushnil ( this->mState );
	lua_setfield ( this->mState, absIndex, name );
}

//----------------------------------------------------------------//
void* KGELuaState::FieldAsPointer ( int index, const char* name, void* fallback ) {
	// Just light userdata counts. A full userdata, such as the handle PushObjectHandle makes,
	// yields the fallback.
	if ( !this->PushFieldOfType ( index, name, LUA_TLIGHTUSERDATA )) return fallback;
	void* ptr = lua_touserdata ( this->mState, -1 );
	lua_pop ( this->mState, 1 );
	return ptr;
}

//----------------------------------------------------------------//
std::string KGELuaState::FieldAsString ( int index, const char* name, const char* fallback ) {
	return this->FieldAsStringOr ( index, name, fallback ? fallback : "" );
}

//----------------------------------------------------------------//
std::string KGELuaState::FieldAsStringOr ( int index, const char* name, const std::string& fallback ) {
	if ( !this->PushFieldOfType ( index, name, LUA_TSTRING )) return fallback;
	size_t length = 0;
	const char* text = lua_tolstring ( this->mState, -1, &length );
	// The text is copied before the pop, as Lua may free the string once nothing refers to it. The
	// length is passed along so that NUL bytes inside the string survive.
	std::string result ( text, length );
	lua_pop ( this->mState, 1 );
	return result;
}

//----------------------------------------------------------------//
std::string KGELuaState::FieldAtAsString ( int index, int key, const char* fallback ) {
	return this->FieldAtAsStringOr ( index, key, fallback ? fallback : "" );
}

//----------------------------------------------------------------//
std::string KGELuaState::FieldAtAsStringOr ( int index, int key, const std::string& fallback ) {
	if ( !this->PushFieldOfTypeAt ( index, key, LUA_TSTRING )) return fallback;
	size_t length = 0;
	const char* text = lua_tolstring ( this->mState, -1, &length );
	std::string result ( text, length );
	lua_pop ( this->mState, 1 );
	return result;
}

//----------------------------------------------------------------//
bool KGELuaState::HasField ( int index, const char* name ) {
	this->PushField ( index, name );
	// A field holding false is present; nil alone counts as missing. PushField leaves one value
	// whatever the index holds, so the pop is right in both cases.
	bool has = !lua_isnil ( this->mState, -1 );
	lua_pop ( this->mState, 1 );
	return has;
}

//----------------------------------------------------------------//
bool KGELuaState::HasFieldAt ( int index, int key ) {
	this->PushFieldAt ( index, key );
	bool has = !lua_isnil ( this->mState, -1 );
	lua_pop ( this->mState, 1 );
	return has;
}

//----------------------------------------------------------------//
bool KGELuaState::IsFieldOfType ( int index, const char* name, int type ) {
	this->PushField ( index, name );
	bool match = lua_type ( this->mState, -1 ) == type;
	lua_pop ( this->mState, 1 );
	return match;
}

//----------------------------------------------------------------//
bool KGELuaState::IsFieldOfTypeAt ( int index, int key, int type ) {
	this->PushFieldAt ( index, key );
	bool match = lua_type ( this->mState, -1 ) == type;
	lua_pop ( this->mState, 1 );
	return match;
}

//----------------------------------------------------------------//
void KGELuaState::PushField ( int index, const char* name ) {
	// Exactly one value is pushed on either path, nil when the index cannot be indexed. The
	// callers rely on that and pop one value without asking which path was taken.
	int absIndex = this->AbsoluteIndex ( index );
	if ( IsIndexable ( this->mState, absIndex )) {
		lua_getfield ( this->mState, absIndex, name );
		return;
	}
	lua_pushnil ( this->mState );
}

//----------------------------------------------------------------//
void KGELuaState::PushFieldAt ( int index, int key ) {
	int absIndex = this->AbsoluteIndex ( index );
	if ( IsIndexable ( this->mState, absIndex )) {
		lua_pushinteger ( this->mState, key );
		lua_gettable ( this->mState, absIndex );
		return;
	}
	lua_pushnil ( this->mState );
}

//----------------------------------------------------------------//
bool KGELuaState::PushFieldOfType ( int index, const char* name, int type ) {
	this->PushField ( index, name );
	// On true the value stays on top for the caller to use and pop. On false it is gone and the
	// stack is as it was before.
	if ( lua_type ( this->mState, -1 ) == type ) return true;
	lua_pop ( this->mState, 1 );
	return false;
}

//----------------------------------------------------------------//
bool KGELuaState::PushFieldOfTypeAt ( int index, int key, int type ) {
	this->PushFieldAt ( index, key );
	if ( lua_type ( this->mState, -1 ) == type ) return true;
	lua_pop ( this->mState, 1 );
	return false;
}

//----------------------------------------------------------------//
bool KGELuaState::PushMethod ( int index, const char* name ) {
	// Leaves the function and then the object itself as its first argument, ready for a call. The
	// object counts in the argument count: with two more arguments pushed, the call takes 3. On
	// false nothing is left.
	int absIndex = this->AbsoluteIndex ( index );
	if ( !this->PushFieldOfType ( absIndex, name, LUA_TFUNCTION )) return false;
	lua_pushvalue ( this->mState, absIndex );
	return true;
}

//----------------------------------------------------------------//
void KGELuaState::SetNumberConstant ( int index, const char* name, double value ) {
	int absIndex = this->AbsoluteIndex ( index );
	if ( !IsIndexable ( this->mState, absIndex )) return;
	lua_pushnumber ( this->mState, value );
	lua_setfield ( this->mState, absIndex, name );
}

//================================================================//
// KGELuaState: typed reads
//================================================================//

//----------------------------------------------------------------//
bool KGELuaState::RangedIntegerArg ( int index, s64 min, s64 max, s64 fallback, s64& value ) const {

	// A missing argument, or one that is not a number, takes the fallback and counts as success.
	// False is kept for a number out of range, which is logged and refuses the call.
	value = fallback;
	if ( lua_type ( this->mState, index ) != LUA_TNUMBER ) return true;
	double number = lua_tonumber ( this->mState, index );
	// The test is made on the double, before the conversion, since a huge number does not fit an
	// s64; NaN fails both comparisons. The bounds are open by one so that fractions pass: for 0 to
	// 255, 255.7 is let through to become 255, while 256 is refused.
	if (( number > -1.0 + ( double )min ) && ( number < 1.0 + ( double )max )) {
		value = USFloat::TruncateToS64 ( number );
		// The integer is tested once more because limits beyond 2^53 may have been rounded when
		// they became doubles.
		if (( value >= min ) && ( value <= max )) return true;
	}
	KGELogMgr::LogForState ( this->mState, KGELogMgr::LOG_ERROR, "argument %d is %.17g, outside %lld to %lld: the call is refused",
		this->AbsoluteIndex ( index ), number, ( long long )min, ( long long )max );
	// By now value may hold the truncated number that was just refused, so the fallback is put
	// back.
	value = fallback;
	return false;
}

//----------------------------------------------------------------//
template <> bool KGELuaState::ValueOr < bool >( int index, bool fallback ) const {
	// This is stricter than Lua's truth test: 0, a string or nil gives the fallback, not true or
	// false.
	if ( lua_type ( this->mState, index ) != LUA_TBOOLEAN ) return fallback;
	return lua_toboolean ( this->mState, index ) != 0;
}

//----------------------------------------------------------------//
template <> const char* KGELuaState::ValueOr < const char* >( int index, const char* fallback ) const {
	// The pointer is into Lua's own string and holds while that value stays on the stack or is
	// otherwise referenced. Code that needs the text for longer should read it as a std::string.
	if ( lua_type ( this->mState, index ) != LUA_TSTRING ) return fallback;
	return lua_tostring ( this->mState, index );
}

//----------------------------------------------------------------//
const char* KGELuaState::FileNameOr ( int index, const char* fallback ) const {

	if ( lua_type ( this->mState, index ) != LUA_TSTRING ) return fallback;
	size_t length = 0;
	const char* name = lua_tolstring ( this->mState, index, &length );
	// C file functions stop at the first NUL while Lua strings may hold more after it. A name of
	// "save", a NUL and "x" has length 6 but strlen 4, so it is refused instead of quietly opening
	// "save".
	if ( strlen ( name ) == length ) return name;

	KGELogMgr::LogForState ( this->mState, KGELogMgr::LOG_ERROR, "Bad file name at position %d: a NUL byte follows '%s'", this->AbsoluteIndex ( index ), name );
	return fallback;
}

//----------------------------------------------------------------//
template <> std::string KGELuaState::ValueOr < std::string >( int index, std::string fallback ) const {
	if ( lua_type ( this->mState, index ) != LUA_TSTRING ) return fallback;
	size_t length = 0;
	const char* text = lua_tolstring ( this->mState, index, &length );
	return std::string ( text, length );
}

//----------------------------------------------------------------//
template <> void* KGELuaState::ValueOr < void* >( int index, void* fallback ) const {
	if ( lua_type ( this->mState, index ) != LUA_TLIGHTUSERDATA ) return fallback;
	return lua_touserdata ( this->mState, index );
}

//----------------------------------------------------------------//
template <> const void* KGELuaState::ValueOr < const void* >( int index, const void* fallback ) const {
	if ( lua_type ( this->mState, index ) != LUA_TLIGHTUSERDATA ) return fallback;
	return lua_touserdata ( this->mState, index );
}

//================================================================//
// KGELuaState: objects
//================================================================//

//----------------------------------------------------------------//
void KGELuaState::PushObject ( KGELuaObject* object ) {
	if ( object ) {
		object->PushUserdata ( *this );
		return;
	}
	this->PushNil ();
}

//----------------------------------------------------------------//
void KGELuaState::PushObjectHandle ( KGELuaObject* object ) {
	// The block belongs to Lua and holds the bare pointer with the tag's address beside it, by
	// which a handle can be told from other userdata. No metatable is set here, so fields cannot
	// be read through it until one is attached.
	ObjectSlot* slot = static_cast < ObjectSlot* >( lua_newuserdata ( this->mState, sizeof ( ObjectSlot )));
	slot->mObject = object;
	slot->mTag = &sObjectTag;
}

//================================================================//
// KGELuaState: pushes
//================================================================//

//----------------------------------------------------------------//
void KGELuaState::PushBytes ( const void* bytes, size_t length ) {
	lua_pushlstring ( this->mState, ( const char* )bytes, length );
}

//----------------------------------------------------------------//
void KGELuaState::PushFunction ( lua_CFunction func ) {
	lua_pushcfunction ( this->mState, func );
}

//----------------------------------------------------------------//
bool KGELuaState::PushRef ( KGELuaRef& ref ) {
	return ref.Push ( *this );
}

//----------------------------------------------------------------//
// Read block by block into the string being built, so a size far beyond what
// the stream holds costs only what it holds.
u32 KGELuaState::PushStreamBytes ( USStream& source, u32 size ) {

	// While the buffer is open it may keep finished pieces on the Lua stack, so nothing in the
	// loop may push or pop there. Each turn asks for at most LUAL_BUFFERSIZE bytes, the room
	// luaL_prepbuffer gives: were that 1024, a size of 2500 would be read as 1024, 1024 and 452.
	luaL_Buffer buffer;
	luaL_buffinit ( this->mState, &buffer );
	u32 total = 0;
	while ( total < size ) {
		u32 want = size - total < LUAL_BUFFERSIZE ? size - total : LUAL_BUFFERSIZE;
		u32 read = source.ReadBytes ( luaL_prepbuffer ( &buffer ), want );
		luaL_addsize ( &buffer, read );
		total += read;
		// A short read is taken as the end of the stream. This lets PushDecoded pass an unknown
		// length and still stop.
		if ( read < want ) break;
	}
	// A string is pushed even when nothing was read, an empty one in that case, so the caller
	// finds exactly one new value.
	luaL_pushresult ( &buffer );
	return total;
}

//----------------------------------------------------------------//
int KGELuaState::PushVec3 ( const USMetaVec3D < float >& vector ) {
	this->PushFloat ( vector.mX );
	this->PushFloat ( vector.mY );
	this->PushFloat ( vector.mZ );
	// The count of values pushed, which a native function can return to Lua as it is.
	return 3;
}

//----------------------------------------------------------------//
USMetaVec3D < float > KGELuaState::Vec3Or ( int index, const USMetaVec3D < float >& fallback ) const {
	return {
		this->ValueOr < float >( index, fallback.mX ),
		this->ValueOr < float >( index + 1, fallback.mY ),
		this->ValueOr < float >( index + 2, fallback.mZ ),
	};
}

//----------------------------------------------------------------//
void KGELuaState::PushU64 ( u64 value ) {
	// A double holds whole numbers exactly up to 2^53. Above that neighbours merge:
	// 9007199254740993 arrives in Lua as 9007199254740992.
	lua_pushnumber ( this->mState, ( double )value );
}

//================================================================//
// KGELuaState: codecs
//================================================================//

//----------------------------------------------------------------//
bool KGELuaState::Base64Decode ( int index ) {
	USBase64Reader reader;
	return this->PushDecoded ( index, reader );
}

//----------------------------------------------------------------//
bool KGELuaState::Base64Encode ( int index ) {
	USBase64Writer writer;
	return this->PushEncoded ( index, writer );
}

//----------------------------------------------------------------//
bool KGELuaState::Deflate ( int index, int level, int windowBits ) {
	USDeflateWriter writer;
	// The settings go in before PushEncoded opens the writer and sends it the whole string.
	writer.SetCompressionLevel ( level );
	writer.SetWindowBits ( windowBits );
	return this->PushEncoded ( index, writer );
}

//----------------------------------------------------------------//
bool KGELuaState::Inflate ( int index, int windowBits ) {
	USDeflateReader reader;
	reader.SetWindowBits ( windowBits );
	return this->PushDecoded ( index, reader );
}

//----------------------------------------------------------------//
// Bad input ends the output where the decoder stopped.
bool KGELuaState::PushDecoded ( int index, USStreamReader& reader ) {

	u32 length = 0;
	const char* text = CodecInput ( this->mState, index, length );
	if ( !text ) return false;

	USByteStream input;
	// The stream is laid over Lua's own string without a copy, so the value must stay on the stack
	// until the reader is closed. The cast drops const for the interface alone, as the bytes are
	// just read. The result goes on top and the input remains where it was.
	input.SetBuffer ( const_cast < char* >( text ), length, length );
	if ( !reader.Open ( &input )) return false;

	this->PushStreamBytes ( reader, USStream::UNKNOWN_LENGTH );
	reader.Close ();
	return true;
}

//----------------------------------------------------------------//
bool KGELuaState::PushEncoded ( int index, USStreamWriter& writer ) {

	u32 length = 0;
	const char* text = CodecInput ( this->mState, index, length );
	if ( !text ) return false;

	USMemStream output;
	if ( !writer.Open ( &output )) return false;
	writer.WriteBytes ( text, length );
	// The encoder has to be closed before its output is read back, since it may hold its last
	// bytes until then: base64 works in groups of three bytes, and deflate has to finish its
	// stream.
	writer.Close ();

	// After the writing the cursor stands at the end, so without the seek the read would find
	// nothing.
	output.Seek ( 0, SEEK_SET );
	this->PushStreamBytes ( output, output.GetLength ());
	return true;
}

//================================================================//
// KGELuaState: references
//================================================================//

//----------------------------------------------------------------//
KGELuaRef KGELuaState::StrongRefAt ( int index ) {
	KGELuaRef ref;
	ref.HoldStrong ( *this, index );
	return ref;
}

//----------------------------------------------------------------//
KGELuaRef KGELuaState::WeakRefAt ( int index ) {
	KGELuaRef ref;
	ref.HoldWeak ( *this, index );
	return ref;
}

//================================================================//
// KGELuaState: tables
//================================================================//

//----------------------------------------------------------------//
int KGELuaState::BeginTableIteration ( int index ) {
	// Pushes three nils in the layout NextTableEntry expects: its first call pops two, and the
	// remaining nil is the key that starts lua_next. Pass the returned absolute index to that
	// method, since a negative one would be off once the nils are pushed.
	int absIndex = this->AbsoluteIndex ( index );
	lua_pushnil ( this->mState );
	lua_pushnil ( this->mState );
	lua_pushnil ( this->mState );
	return absIndex;
}

//----------------------------------------------------------------//
void KGELuaState::CopyTable ( int index ) {

	int source = this->AbsoluteIndex ( index );
	if ( !lua_istable ( this->mState, source )) {
		lua_pushnil ( this->mState );
		return;
	}

	// The copy is shallow: nested tables are shared with the source, and so is the metatable. A
	// value that is no table gives nil, so one value is pushed in either case.
	lua_newtable ( this->mState );
	int copy = lua_gettop ( this->mState );
	lua_pushnil ( this->mState );
	while ( lua_next ( this->mState, source )) {
		// lua_next left key and value. Copying the key and moving the copy under the value gives
		// key, key, value; the raw set takes the upper two, and the key left over leads lua_next
		// to the next entry.
		lua_pushvalue ( this->mState, -2 );
		lua_insert ( this->mState, -2 );
		lua_rawset ( this->mState, copy );
	}
	if ( lua_getmetatable ( this->mState, source )) {
		lua_setmetatable ( this->mState, copy );
	}
}

//----------------------------------------------------------------//
// Leaves key, key copy and value at -3, -2 and -1 while entries remain.
bool KGELuaState::NextTableEntry ( int tableIndex ) {
	// The caller must have the stack back at key, copy and value before each call. The copy at -2
	// may be turned into a string by lua_tolstring without harm; doing that to the real key would
	// confuse lua_next. At the end lua_next takes the last key, so all three slots are gone; a
	// loop left early has to pop them itself.
	lua_pop ( this->mState, 2 );
	if ( !lua_next ( this->mState, tableIndex )) return false;
	lua_pushvalue ( this->mState, -2 );
	lua_insert ( this->mState, -2 );
	return true;
}

//================================================================//
// KGELuaState: modules and paths
//================================================================//

//----------------------------------------------------------------//
void KGELuaState::LoadModuleFromString ( const void* bytes, size_t length, const char* name, bool loadNow ) {

	// The guard takes the stack back to its present height on every way out, so what is pushed
	// below needs no pops of its own.
	KGELuaStateGuard guard ( *this );
	lua_getglobal ( this->mState, "loadstring" );
	lua_pushlstring ( this->mState, ( const char* )bytes, length );
	if ( this->DebugCall ( 1, 1 ) == 0 ) {
		this->RegisterModuleLoader ( -1, name, loadNow );
	}
}

//----------------------------------------------------------------//
void KGELuaState::RegisterModuleFunction ( lua_CFunction func, const char* name, bool loadNow ) {
	KGELuaStateGuard guard ( *this );
	lua_pushcfunction ( this->mState, func );
	this->RegisterModuleLoader ( -1, name, loadNow );
}

//----------------------------------------------------------------//
void KGELuaState::RegisterModuleLoader ( int index, const char* name, bool loadNow ) {

	// The loader's position is fixed before anything is pushed, because it is used twice further
	// down, with other values on top by then.
	int loader = this->AbsoluteIndex ( index );
	KGELuaStateGuard guard ( *this );

	lua_getglobal ( this->mState, "package" );
	if ( !lua_istable ( this->mState, -1 )) return;
	int package = lua_gettop ( this->mState );

	lua_getfield ( this->mState, package, "preload" );
	// An entry in package.preload is what require looks for first, so the module is found without
	// a file. Nothing runs until a script asks for it.
	if ( lua_istable ( this->mState, -1 )) {
		lua_pushvalue ( this->mState, loader );
		lua_setfield ( this->mState, -2, name );
	}

	if ( !loadNow ) return;

	lua_getfield ( this->mState, package, "loaded" );
	if ( !lua_istable ( this->mState, -1 )) return;
	// Running the loader now and storing its result in package.loaded makes a later require return
	// that value at once. A loader that returns nil stores nothing, so require would then run the
	// preload entry again.
	lua_pushvalue ( this->mState, loader );
	lua_pushstring ( this->mState, name );
	lua_pcall ( this->mState, 1, 1, 0 );       // on failure the error value is what is stored
	lua_setfield ( this->mState, -2, name );
}

//----------------------------------------------------------------//
void KGELuaState::RegisterModuleSource ( const ModuleSource& module ) {
	KGELuaStateGuard guard ( *this );
	// The record's address travels as the closure's upvalue. The module is compiled by
	// LoadModuleSource at the first require, so registering many modules costs little.
	lua_pushlightuserdata ( this->mState, const_cast < ModuleSource* >( &module ));
	lua_pushcclosure ( this->mState, LoadModuleSource, 1 );
	this->RegisterModuleLoader ( -1, module.mName, false );
}

//----------------------------------------------------------------//
void KGELuaState::SetPackagePath ( const char* path ) {
	KGELuaStateGuard guard ( *this );
	lua_getglobal ( this->mState, "package" );
	if ( !lua_istable ( this->mState, -1 )) return;
	lua_pushstring ( this->mState, path );
	lua_setfield ( this->mState, -2, "path" );
}

//================================================================//
// KGELuaState: calls
//================================================================//

//----------------------------------------------------------------//
// A failed call leaves nothing behind. The handler returns no value, so nil
// stands in the error's place when it reported the error; any other value is
// an error that no handler heard of. Once memory ran out for good nothing is
// called: the game is ending.
int KGELuaState::DebugCall ( int argCount, int resultCount, const char* what ) {
	return this->Call ( argCount, resultCount, what, false );
}

//----------------------------------------------------------------//
int KGELuaState::DebugCallPassingMemoryErrors ( int argCount, int resultCount, const char* what ) {
	return this->Call ( argCount, resultCount, what, true );
}

//----------------------------------------------------------------//
// A passed memory error is not the failed call's garbage to collect: the
// code that raises it again fails too, and its caller's recovery collects.
int KGELuaState::Call ( int argCount, int resultCount, const char* what, bool passMemoryErrors ) {

	int top = lua_gettop ( this->mState );
	// The function must already lie under its arguments, which is why the top has to be greater
	// than the argument count. When it is not, the stack is left untouched, as no position in it
	// can be trusted to be the function.
	KGE_ASSERT ( argCount >= 0 && top > argCount );
	if ( argCount < 0 || top <= argCount ) return LUA_ERRRUN;

	// The function's position, where the handler will go in. With a top of 5 and two arguments the
	// function is at 3; after the insert the handler is at 3, the function at 4 and the arguments
	// at 5 and 6.
	int handler = top - argCount;
	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	if ( runtime && runtime->IsOutOfMemory ()) {
		// The function and its arguments are removed just as after a failed call, so callers clean
		// up the same way for either failure.
		lua_settop ( this->mState, handler - 1 );
		return LUA_ERRMEM;
	}
	if ( !runtime || runtime->TracebackHandlerRef ().IsNil ()) {
		// Without a runtime or a handler the call is unprotected: an error does not come back as a
		// status but goes on to whatever protected call encloses this one, or else to the VM's
		// panic function.
		lua_call ( this->mState, argCount, resultCount );
		return 0;
	}

	runtime->TracebackHandlerRef ().Push ( *this );
	lua_insert ( this->mState, handler );

	int status = 0;
	{
		// The name lasts for the call alone. The block ends it before the failure is dealt with,
		// so that anything called from there is not named after this call.
		KGELuaRuntime::CallName name ( what, passMemoryErrors );
		status = lua_pcall ( this->mState, argCount, resultCount, handler );
	}
	if ( status == 0 ) {
		// The results lie above the handler; taking it out moves them down to where the function
		// was, as a plain lua_call would leave them.
		lua_remove ( this->mState, handler );
		return 0;
	}
	if ( passMemoryErrors && this->IsMemoryErrorOnTop ( status )) {
		// The error takes the handler's slot, so exactly one value stands where the function was.
		// This is the one failure that leaves something on the stack, and the caller has to raise
		// it again or pop it.
		lua_replace ( this->mState, handler );
		return MEMORY_ERROR_PASSED;
	}
	if ( !lua_isnil ( this->mState, -1 )) {
		KGELuaRuntime::ReportUnheardScriptError ( this->mState, what );
	}
	// The stack is cut before the recovery so that the error value is no longer held from here and
	// the collection can free it.
	lua_settop ( this->mState, handler - 1 );
	runtime->RecoverMemory ( KGELuaRuntime::AFTER_CALL, this->mState );
	return status;
}

//----------------------------------------------------------------//
// The VM's own failed allocation, or a native function's std::bad_alloc,
// which it raised as the VM's words. Reading a number as a string would
// allocate.
bool KGELuaState::IsMemoryErrorOnTop ( int status ) {
	if ( status == LUA_ERRMEM ) return true;
	return ( lua_type ( this->mState, -1 ) == LUA_TSTRING ) && KGELuaRuntime::IsMemoryError ( lua_tostring ( this->mState, -1 ));
}

//----------------------------------------------------------------//
// The source is read into the record, which allocates nothing.
int KGELuaState::CallChunk ( int argCount, int resultCount ) {

	int chunk = lua_gettop ( this->mState ) - argCount;
	// The chunk's name is kept inside this record and passed on as a pointer, so the record has to
	// outlive the call and is declared at the method's own level.
	lua_Debug info;
	const char* source = nullptr;
	if ( chunk > 0 && lua_isfunction ( this->mState, chunk )) {
		// A copy is pushed because the ">" form of lua_getinfo pops the function it describes; the
		// original stays under its arguments for the call.
		lua_pushvalue ( this->mState, chunk );
		source = lua_getinfo ( this->mState, ">S", &info ) ? info.short_src : nullptr;
	}
	return this->DebugCall ( argCount, resultCount, source );
}

//----------------------------------------------------------------//
bool KGELuaState::RunProtectedCall ( const char* what, lua_CFunction call, void* work ) {

	// lua_cpcall hands work to the function as a light userdata, its single argument, and throws
	// away its results, so output has to travel through work. On success the stack is as before.
	if ( lua_cpcall ( this->mState, call, work ) == 0 ) return true;
	char buffer [ ERROR_TEXT_SIZE ];
	const char* error = this->ErrorText ( -1, buffer, sizeof ( buffer ), false );
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "%s failed: %s", what, error );
	if ( KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >()) {
		runtime->NoteErrorLine ( error );
	}
	// The error value is popped last, since the text may point into it and both the log line and
	// NoteErrorLine read it.
	lua_pop ( this->mState, 1 );
	return false;
}

//----------------------------------------------------------------//
int KGELuaState::RunString ( const void* bytes, size_t length, int argCount, int resultCount ) {

	lua_getglobal ( this->mState, "loadstring" );
	lua_pushlstring ( this->mState, ( const char* )bytes, length );
	int status = this->DebugCall ( 1, 1 );
	if ( status ) {
		// DebugCall has already removed its own values, but the arguments for the chunk still lie
		// below. They are dropped so that a failed load leaves as little behind as a failed run.
		lua_pop ( this->mState, argCount );
		return status;
	}
	if ( argCount > 0 ) {
		// The caller pushed the arguments before the chunk existed, so the chunk is moved beneath
		// them: with two arguments, a, b, chunk becomes chunk, a, b by an insert at -3.
		lua_insert ( this->mState, -( argCount + 1 ));
	}
	return this->CallChunk ( argCount, resultCount );
}

//================================================================//
// KGELuaState: errors and tracebacks
//================================================================//

//----------------------------------------------------------------//
void KGELuaState::BuildStackTrace ( int level, std::string& out, bool header ) {
	// The text is added to what out already holds, so a caller can put its own message in front.
	PutStackTrace ( this->mState, level, header, [ &out ]( const char* text ) { out += text; });
}

//----------------------------------------------------------------//
std::string KGELuaState::GetStackTrace ( int level, bool header ) {
	std::string out;
	this->BuildStackTrace ( level, out, header );
	return out;
}

//----------------------------------------------------------------//
void KGELuaState::ReportBadCast ( int index, const char* typeName ) {
	KGELogMgr::LogMessage ( this->mState, KGE_BadCast_DS, this->AbsoluteIndex ( index ), typeName );
}

//----------------------------------------------------------------//
const char* KGELuaState::ErrorText ( int index, char* buffer, size_t size, bool runLua ) {

	lua_State* L = this->mState;
	int value = this->AbsoluteIndex ( index );
	// The result may point into the Lua string itself or into the buffer, so it has to be used
	// before the value is popped and while the buffer lives.
	const char* text = this->MessageText ( value, buffer, size, nullptr );
	if ( text ) return text;
	// The metamethod's name is interned for good, and a value and its
	// metatable fit in the room every caller has: nothing here is allocated
	// outside the protected call, which may run where nothing catches.
	if ( runLua && !ZLMemoryReserve::HasRunOut () && luaL_getmetafield ( L, value, "__tostring" )) {
		lua_pushvalue ( L, value );
		// A __tostring that fails or returns something other than a string is ignored, and the
		// type's name is used below. Either way one value is left by the call, so a single pop
		// fits both.
		bool said = lua_pcall ( L, 1, 1, 0 ) == 0 && lua_type ( L, -1 ) == LUA_TSTRING;
		if ( said ) {
			// The text is copied because its string is popped next and might then be collected;
			// what does not fit the buffer is cut off.
			snprintf ( buffer, size, "%s", lua_tostring ( L, -1 ));
		}
		lua_pop ( L, 1 );
		if ( said ) return buffer;
	}
	snprintf ( buffer, size, "(error object is a %s value)", lua_typename ( L, lua_type ( L, value )));
	return buffer;
}

//----------------------------------------------------------------//
const char* KGELuaState::MessageText ( int index, char* buffer, size_t size, const char* fallback ) const {

	switch ( lua_type ( this->mState, index )) {
		case LUA_TSTRING:
			return lua_tostring ( this->mState, index );
		case LUA_TNUMBER:
			// The number is formatted into the caller's buffer, since lua_tostring would allocate
			// a string and replace the number on the stack with it.
			snprintf ( buffer, size, LUA_NUMBER_FMT, lua_tonumber ( this->mState, index ));
			return buffer;
	}
	return fallback;
}

//----------------------------------------------------------------//
// The line is the same guarded one of fixed size as a run's error: a load
// that failed for want of memory is reported with memory still out.
bool KGELuaState::ReportError ( FILE* file, int status ) {

	if ( status == 0 ) return false;
	// The answer tells whether the status was an error, not whether a line was printed: an empty
	// stack still gives true, and so does an error value that is neither string nor number, which
	// is popped without a line.
	if ( lua_gettop ( this->mState ) == 0 ) return true;

	char buffer [ ERROR_TEXT_SIZE ];
	const char* text = this->MessageText ( -1, buffer, sizeof ( buffer ), nullptr );
	if ( text ) {
		fprintf ( file ? file : stdout, "-- %s\n", text );
		KGELuaRuntime::ReportToHost ( this->mState, text, 1 );
	}
	lua_pop ( this->mState, 1 );
	return true;
}

//----------------------------------------------------------------//
// Written as it is made: nothing is allocated, as the report may be of
// memory running out.
void KGELuaState::WriteStackTrace ( FILE* file, int level ) {
	FILE* out = file ? file : stdout;
	PutStackTrace ( this->mState, level, true, [ out ]( const char* text ) { fputs ( text, out ); });
}

//================================================================//
// KGELuaStateGuard
//================================================================//

//----------------------------------------------------------------//
void KGELuaStateGuard::KeepAll () {
	// Moves the mark up to the present top, so values pushed since the guard was made stay on the
	// stack after it. A guard without a state marks 0.
	this->mRestoreTop = this->mState ? lua_gettop ( this->mState ) : 0;
}

//----------------------------------------------------------------//
void KGELuaStateGuard::KeepTo ( int index ) {
	// Keeps everything up to the index and drops what lies above: with a top of 5, an index of -2
	// marks 4, and the fifth value goes when the guard does.
	this->mRestoreTop = this->AbsoluteIndex ( index );
}

//----------------------------------------------------------------//
KGELuaStateGuard::KGELuaStateGuard ( lua_State* state ) :
	KGELuaState ( state ) {
	this->KeepAll ();
}

//----------------------------------------------------------------//
KGELuaStateGuard::KGELuaStateGuard ( const KGELuaState& state ) :
	KGELuaState ( state.GetState ()) {
	this->KeepAll ();
}

//----------------------------------------------------------------//
KGELuaStateGuard::KGELuaStateGuard ( KGELuaStateGuard&& other ) {
	this->Take ( other );
}

//----------------------------------------------------------------//
KGELuaStateGuard::~KGELuaStateGuard () {
	// This works in both directions: leftovers above the mark are dropped, and if values below it
	// were popped, lua_settop fills the gap with nils.
	if ( this->mState && lua_gettop ( this->mState ) != this->mRestoreTop ) {
		lua_settop ( this->mState, this->mRestoreTop );
	}
}

//----------------------------------------------------------------//
void KGELuaStateGuard::Take ( KGELuaStateGuard& other ) {
	this->mState = other.mState;
	this->mRestoreTop = other.mRestoreTop;
	// The other guard loses its state so that its destructor does nothing and one guard alone
	// restores the top. What this guard held before is overwritten without being restored.
	other.mState = nullptr;
	other.mRestoreTop = 0;
}

//================================================================//
// KGELuaState: records
//================================================================//

//----------------------------------------------------------------//
// min x, y, z, then max x, y, z.
USBox KGELuaState::ReadBox ( int index ) const {

	USBox box;
	// Each missing or non-numeric component becomes 0 on its own, and the corners are stored as
	// given, with no ordering of min and max here.
	box.mMin.Init ( this->ValueOr < float >( index, 0.0f ), this->ValueOr < float >( index + 1, 0.0f ), this->ValueOr < float >( index + 2, 0.0f ));
	box.mMax.Init ( this->ValueOr < float >( index + 3, 0.0f ), this->ValueOr < float >( index + 4, 0.0f ), this->ValueOr < float >( index + 5, 0.0f ));
	return box;
}

//----------------------------------------------------------------//
USColorVec KGELuaState::ReadColor ( int index, float r, float g, float b, float a ) const {
	return USColorVec (
		this->ValueOr < float >( index, r ),
		this->ValueOr < float >( index + 1, g ),
		this->ValueOr < float >( index + 2, b ),
		this->ValueOr < float >( index + 3, a )
	);
}

//----------------------------------------------------------------//
USRect KGELuaState::ReadRect ( int index ) const {
	USRect rect;
	// Reads four successive values in the order USRect::Init takes them, with 0 for each one that
	// is missing or no number.
	rect.Init ( this->ValueOr < float >( index, 0.0f ), this->ValueOr < float >( index + 1, 0.0f ), this->ValueOr < float >( index + 2, 0.0f ), this->ValueOr < float >( index + 3, 0.0f ));
	return rect;
}

//----------------------------------------------------------------//
u32 KGELuaState::ReadColor32 ( int index, float r, float g, float b, float a ) const {
	// The defaults apply per channel before the packing, so a script may give red, green and blue
	// and leave out alpha.
	return this->ReadColor ( index, r, g, b, a ).PackRGBA ();
}
