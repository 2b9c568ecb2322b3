#ifndef KGE_LUA_STATE_H
#define KGE_LUA_STATE_H

#include "uslscore/math/USBox.h"
#include "uslscore/math/USColorVec.h"
#include "uslscore/math/USFloat.h"
#include "uslscore/math/USMetaVec3D.h"
#include "zlcore/zl_types.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>

class KGELuaObject;
class KGELuaRef;
class USStream;
class USStreamReader;
class USStreamWriter;

//================================================================//
// KGELuaState
//================================================================//
// A thin, copyable wrapper over one lua_State through which native code reads,
// pushes and calls. It never owns or closes the state.
class KGELuaState {
protected:

	lua_State*      mState = nullptr;

	//----------------------------------------------------------------//
	int             Call                    ( int argCount, int resultCount, const char* what, bool passMemoryErrors );
	bool            IsMemoryErrorOnTop      ( int status );

public:

	// The payload of an engine object's userdata: the object (null once it
	// is gone) and the tag that tells it from every other userdata.
	struct ObjectSlot {
		KGELuaObject*   mObject;
		const void*     mTag;
	};
	static const char sObjectTag;

	// A Lua module compiled into the program as source text.
	struct ModuleSource {
		const char*             mName;
		const unsigned char*    mSource;
		size_t                  mSize;
	};

	//----------------------------------------------------------------//
	// The Lua type a type letter asks for; LUA_TNONE for a letter that skips
	// its position. 'U' also accepts a table standing for an object.
	static constexpr int LetterType ( char letter ) {
		switch ( letter ) {
			case 'B': return LUA_TBOOLEAN;
			case 'C': return LUA_TTHREAD;
			case 'F': return LUA_TFUNCTION;
			case 'L': return LUA_TLIGHTUSERDATA;
			case 'N': return LUA_TNUMBER;
			case 'S': return LUA_TSTRING;
			case 'T': return LUA_TTABLE;
			case 'U': return LUA_TUSERDATA;
		}
		return LUA_TNONE;
	}

	static constexpr bool LetterAccepts ( int letterType, int type ) {
		return type == letterType || ( letterType == LUA_TUSERDATA && type == LUA_TTABLE );
	}

	//----------------------------------------------------------------//
	                KGELuaState             () = default;
	                KGELuaState             ( lua_State* state ) : mState ( state ) {}
	virtual         ~KGELuaState            () {}

	operator        lua_State*              () const { return this->mState; }
	lua_State*      GetState                () const { return this->mState; }
	bool            IsNull                  () const { return this->mState == nullptr; }
	bool            IsValid                 () const { return this->mState != nullptr; }

	// stack
	int             AbsoluteIndex           ( int index ) const;
	void            MoveToTop               ( int index );
	void            OpenStandardLibs        ();
	void            PopValues               ( int count );
	void            PushCopy                ( int index );
	int             Resume                  ( int argCount );
	void            SetStackTop             ( int top );
	int             StackTop                () const;

	// type tests
	bool            CheckArgTypes           ( int start, const char* letters, bool report );
	// Whether the arguments from the positive index start on pass the letters
	// as CheckArgTypes would pass them; reports nothing. The hot path of
	// every binding call.
	bool ArgsMatch ( int start, const char* letters ) const {
		for ( int position = start; *letters; ++letters, ++position ) {
			int letterType = LetterType ( *letters );
			if ( letterType != LUA_TNONE && !LetterAccepts ( letterType, lua_type ( this->mState, position ))) return false;
		}
		return true;
	}

	// Type letters folded at compile time, four bits a letter from the
	// lowest: 0 ends them, 15 skips a position, any other value is the Lua
	// type plus 1. Letters that don't fit read as LETTERS_UNCODED.
	static constexpr u64 LETTERS_UNCODED = ~( u64 )0;
	static constexpr u64 LetterCode ( const char* letters ) {
		u64 code = 0;
		int count = 0;
		for ( ; letters [ count ]; ++count ) {
			if ( count == 15 ) return LETTERS_UNCODED;
			int type = LetterType ( letters [ count ]);
			code |= ( u64 )( type == LUA_TNONE ? 15 : type + 1 ) << ( 4 * count );
		}
		return code;
	}

	// ArgsMatch for coded letters: one type test per letter, no loop.
	template < u64 CODE >
	bool ArgsMatchCoded ( int position ) const {
		if constexpr ( CODE == 0 ) {
			return true;
		}
		else {
			constexpr int letterType = ( int )( CODE & 15 ) - 1;
			if constexpr ( letterType != 14 ) {
				if ( !LetterAccepts ( letterType, lua_type ( this->mState, position ))) return false;
			}
			return this->ArgsMatchCoded < ( CODE >> 4 )>( position + 1 );
		}
	}
	bool            IsNilAt                 ( int index ) const { return lua_isnil ( this->mState, index ); }
	bool            IsOfType                ( int index, int type ) const { return lua_type ( this->mState, index ) == type; }
	bool            IsTableOrUserdata       ( int index ) const;
	static const char* LuaTypeName          ( int type );

	// fields of the table or userdata at an index
	void            ClearField              ( int index, const char* name );
	void*           FieldAsPointer          ( int index, const char* name, void* fallback );
	std::string     FieldAsString           ( int index, const char* name, const char* fallback );
	std::string     FieldAsStringOr         ( int index, const char* name, const std::string& fallback );
	std::string     FieldAtAsString         ( int index, int key, const char* fallback );
	std::string     FieldAtAsStringOr       ( int index, int key, const std::string& fallback );
	bool            HasField                ( int index, const char* name );
	bool            HasFieldAt              ( int index, int key );
	bool            IsFieldOfType           ( int index, const char* name, int type );
	bool            IsFieldOfTypeAt         ( int index, int key, int type );
	void            PushField               ( int index, const char* name );
	void            PushFieldAt             ( int index, int key );
	bool            PushFieldOfType         ( int index, const char* name, int type );
	bool            PushFieldOfTypeAt       ( int index, int key, int type );
	bool            PushMethod              ( int index, const char* name );
	// A number (any integer, enum or floating type; negative ones stay
	// negative) under the name; the KGE_LUA_CONSTANT macros name it.
	template < typename TYPE >
	void SetConstant ( int index, const char* name, TYPE value ) {
		static_assert ( std::is_arithmetic < TYPE >::value || std::is_enum < TYPE >::value, "a constant is a number" );
		this->SetNumberConstant ( index, name, ( double )value );
	}
	void            SetNumberConstant       ( int index, const char* name, double value );

	// typed reads: the value when it has exactly the accepted Lua type, else the fallback
	template < typename TYPE >
	TYPE            ValueOr                 ( int index, TYPE fallback ) const;
	// An index or size the binding uses as a 32-bit integer (or narrower): the
	// fallback when the value is no number; false, with a log line, for NaN
	// or a number outside min to max, which a plain read would wrap.
	bool            RangedIntegerArg        ( int index, s64 min, s64 max, s64 fallback, s64& value ) const;
	template < typename TYPE >
	bool IntegerArg ( int index, TYPE fallback, TYPE& value ) const {
		s64 read;
		if ( !this->RangedIntegerArg ( index, std::numeric_limits < TYPE >::min (), std::numeric_limits < TYPE >::max (), fallback, read )) return false;
		value = ( TYPE )read;
		return true;
	}
	// the floats at index, index + 1 and index + 2, each read as ValueOr
	// with the fallback's component
	USMetaVec3D < float > Vec3Or            ( int index, const USMetaVec3D < float >& fallback ) const;
	// A file name: the string at the index, else the fallback. A Lua string
	// may hold a NUL byte, where the name a file function sees would end; such
	// a name is reported and reads as the fallback, so no other file is used.
	const char*     FileNameOr              ( int index, const char* fallback ) const;
	// A field of the table or userdata at the index, read as ValueOr reads.
	template < typename TYPE >
	TYPE            FieldValueOr            ( int index, const char* name, TYPE fallback );
	// One named number field of a table, written or read back with a
	// fallback: the game natives' serialized fields.
	template < typename TYPE >
	TYPE GetField ( int index, const char* name, TYPE fallback ) {
		return this->FieldValueOr < TYPE >( index, name, fallback );
	}
	template < typename TYPE >
	void SetField ( int index, const char* name, TYPE value ) {
		this->SetConstant ( index, name, value );
	}

	// records read from consecutive numbers; a missing number takes its fallback
	USBox           ReadBox                 ( int index ) const;
	// x0, y0, x1, y1 as xMin, yMin, xMax, yMax, not put in order.
	USRect          ReadRect                ( int index ) const;
	USColorVec      ReadColor               ( int index, float r, float g, float b, float a ) const;
	// Each channel × 255, truncated to its byte; red in the low byte.
	u32             ReadColor32             ( int index, float r, float g, float b, float a ) const;

	// objects
	// Defined in KGELuaObject.h, with the class it casts from.
	template < typename TYPE >
	TYPE*           GetObjectArg            ( int index, bool report );
	// The object of an engine userdata at the index; null for anything else
	// and for a userdata whose object is gone. Only userdata and light
	// userdata have an address, and a light userdata has no length.
	KGELuaObject* RawObjectAt ( int index ) const {
		const ObjectSlot* slot = static_cast < const ObjectSlot* >( lua_touserdata ( this->mState, index ));
		if ( !slot || lua_objlen ( this->mState, index ) != sizeof ( ObjectSlot )) return nullptr;
		return slot->mTag == &sObjectTag ? slot->mObject : nullptr;
	}
	void            PushObjectHandle        ( KGELuaObject* object );

	// pushes
	void            PushBool ( bool value ) { lua_pushboolean ( this->mState, value ? 1 : 0 ); }
	void            PushBytes               ( const void* bytes, size_t length );
	void            PushDouble ( double value ) { lua_pushnumber ( this->mState, value ); }
	void            PushFloat ( float value ) { lua_pushnumber ( this->mState, value ); }
	void            PushFunction            ( lua_CFunction func );
	void            PushInt ( s32 value ) { lua_pushnumber ( this->mState, value ); }
	void            PushLightUserdata ( void* ptr ) { lua_pushlightuserdata ( this->mState, ptr ); }
	void            PushNil () { lua_pushnil ( this->mState ); }
	void            PushObject              ( KGELuaObject* object );
	bool            PushRef                 ( KGELuaRef& ref );
	// Up to size bytes read from the stream, as one string; answers the count.
	u32             PushStreamBytes         ( USStream& source, u32 size );
	void            PushString ( const char* text ) { lua_pushstring ( this->mState, text ); }
	void            PushU16 ( u16 value ) { lua_pushnumber ( this->mState, value ); }
	void            PushU32 ( u32 value ) { lua_pushnumber ( this->mState, value ); }
	void            PushU64                 ( u64 value );
	// x, y and z as three numbers; answers 3, the count a binding returns
	int             PushVec3                ( const USMetaVec3D < float >& vector );

	// codecs: when the value at the index is a non-empty string, push its bytes
	// decoded or encoded as one string and answer true; otherwise, or when the
	// codec can't start (unusable window bits or level), push nothing
	bool            Base64Decode            ( int index );
	bool            Base64Encode            ( int index );
	bool            Deflate                 ( int index, int level, int windowBits );
	bool            Inflate                 ( int index, int windowBits );
	bool            PushDecoded             ( int index, USStreamReader& reader );
	bool            PushEncoded             ( int index, USStreamWriter& writer );

	// references
	KGELuaRef       StrongRefAt             ( int index );
	KGELuaRef       WeakRefAt               ( int index );

	// tables
	int             BeginTableIteration     ( int index );
	void            CopyTable               ( int index );
	bool            NextTableEntry          ( int tableIndex );

	// modules and paths
	void            LoadModuleFromString    ( const void* bytes, size_t length, const char* name, bool loadNow );
	void            RegisterModuleFunction  ( lua_CFunction func, const char* name, bool loadNow );
	void            RegisterModuleLoader    ( int index, const char* name, bool loadNow );
	void            RegisterModuleSource    ( const ModuleSource& module );
	void            SetPackagePath          ( const char* path );

	// calls
	// The handler reports a failed call. An error it never hears of (LuaJIT
	// calls none for a memory error or a C++ exception, nor when a stack
	// overflow leaves it no room) is reported here in a fixed line, after
	// what names the call when given: a text the caller has at no cost.
	int             DebugCall               ( int argCount, int resultCount, const char* what = nullptr );
	// DebugCall for a function that stands for a native one (a subclass's
	// new for its super class's): a memory error is not reported but left on
	// the stack, answering MEMORY_ERROR_PASSED, for the caller to raise
	// again as the native function would have raised it.
	int             DebugCallPassingMemoryErrors ( int argCount, int resultCount, const char* what );
	static const int MEMORY_ERROR_PASSED = -1;
	// DebugCall of a compiled chunk below its arguments, which an unheard
	// error names by its source.
	int             CallChunk               ( int argCount, int resultCount );
	int             RunString               ( const void* bytes, size_t length, int argCount, int resultCount );
	// Runs native work on the state inside a protected call, for code that no
	// Lua error may unwind (destructors, error reports): a memory error stops
	// the work where it is, is logged after the text given, and answers false.
	// The work gets the state with a stack of its own.
	template < typename WORK >
	bool            RunProtected            ( const char* what, WORK&& work );
	bool            RunProtectedCall        ( const char* what, lua_CFunction call, void* work );

	// errors and tracebacks
	void            BuildStackTrace         ( int level, std::string& out, bool header );
	// The text the engine's own reports (an error no handler heard, a
	// finalizer's, failed protected work, the traceback function's failure)
	// give the error value at the index: a string or
	// a number as it is; a value whose metatable has "__tostring" by the
	// string that answers, called protected; anything else, and such a value
	// whose "__tostring" fails or answers no string, by its type, in the
	// engine's own words: "(error object is a <type> value)". A text that is not
	// the string value itself is written into the buffer. Where memory may be
	// out (runLua false, or memory ran out) nothing is allocated and no Lua
	// runs: a value with "__tostring" is then read by its type.
	const char*     ErrorText               ( int index, char* buffer, size_t size, bool runLua );
	// The text of a string or number error value as Lua converts it (a
	// number written into the buffer, not made a string in its place); the
	// fallback for any other value. The message handler and the coroutine's
	// report read an error value so, with the fallback their contract names.
	const char*     MessageText             ( int index, char* buffer, size_t size, const char* fallback ) const;
	static constexpr size_t ERROR_TEXT_SIZE = 512;
	std::string     GetStackTrace           ( int level, bool header );
	void            ReportBadCast           ( int index, const char* typeName );
	bool            ReportError             ( FILE* file, int status );
	void            WriteStackTrace         ( FILE* file, int level );
};

// The types ValueOr reads; every other type is refused at link time.
template <> bool        KGELuaState::ValueOr < bool >( int index, bool fallback ) const;
template <> const char* KGELuaState::ValueOr < const char* >( int index, const char* fallback ) const;
template <> std::string KGELuaState::ValueOr < std::string >( int index, std::string fallback ) const;
template <> void*       KGELuaState::ValueOr < void* >( int index, void* fallback ) const;
template <> const void* KGELuaState::ValueOr < const void* >( int index, const void* fallback ) const;

// Numbers are read inline: every binding reads some.
#define KGE_LUA_NUMBER_READ(type, conversion) \
	template <> inline type KGELuaState::ValueOr < type >( int index, type fallback ) const { \
		if ( lua_type ( this->mState, index ) != LUA_TNUMBER ) return fallback; \
		double value = lua_tonumber ( this->mState, index ); \
		return conversion; \
	}

KGE_LUA_NUMBER_READ ( double, value )
KGE_LUA_NUMBER_READ ( float, ( float )value )
KGE_LUA_NUMBER_READ ( s8, ( s8 )( u8 )USFloat::TruncateToS64 ( value ))
KGE_LUA_NUMBER_READ ( u8, ( u8 )USFloat::TruncateToS64 ( value ))
KGE_LUA_NUMBER_READ ( s16, ( s16 )( u16 )USFloat::TruncateToS64 ( value ))
KGE_LUA_NUMBER_READ ( u16, ( u16 )USFloat::TruncateToS64 ( value ))
KGE_LUA_NUMBER_READ ( s32, ( s32 )( u32 )USFloat::TruncateToS64 ( value ))
KGE_LUA_NUMBER_READ ( u32, ( u32 )USFloat::TruncateToS64 ( value ))
KGE_LUA_NUMBER_READ ( s64, USFloat::TruncateToS64 ( value ))
KGE_LUA_NUMBER_READ ( u64, USFloat::TruncateToU64 ( value ))

#undef KGE_LUA_NUMBER_READ

//----------------------------------------------------------------//
template < typename TYPE >
TYPE KGELuaState::FieldValueOr ( int index, const char* name, TYPE fallback ) {
	this->PushField ( index, name );
	TYPE value = this->ValueOr < TYPE >( -1, fallback );
	this->PopValues ( 1 );
	return value;
}

//----------------------------------------------------------------//
template < typename WORK >
bool KGELuaState::RunProtected ( const char* what, WORK&& work ) {
	using Work = std::remove_reference_t < WORK >;
	return this->RunProtectedCall ( what, []( lua_State* L ) {
		( *static_cast < Work* >( lua_touserdata ( L, 1 )))( L );
		return 0;
	}, &work );
}

//================================================================//
// KGELuaStateGuard
//================================================================//
// Puts the stack top back where it was when the guard was made (or where
// KeepTo / KeepAll moved it), on every path out of the scope.
class KGELuaStateGuard :
	public KGELuaState {
private:

	s32             mRestoreTop = 0;

public:

	//----------------------------------------------------------------//
	void            KeepAll                 ();
	void            KeepTo                  ( int index );
	void            Take                    ( KGELuaStateGuard& other );

	                KGELuaStateGuard        () = default;
	                KGELuaStateGuard        ( lua_State* state );
	                KGELuaStateGuard        ( const KGELuaState& state );
	                KGELuaStateGuard        ( KGELuaStateGuard&& other );
	                KGELuaStateGuard        ( const KGELuaStateGuard& ) = delete;
	KGELuaStateGuard& operator =            ( const KGELuaStateGuard& ) = delete;
	                ~KGELuaStateGuard       () override;
};

#endif
