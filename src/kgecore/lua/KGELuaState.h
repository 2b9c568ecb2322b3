#ifndef KGE_LUA_STATE_H
#define KGE_LUA_STATE_H

#include "uslscore/math/USMetaVec3D.h"
#include "zlcore/zl_types.h"

#include <lua.hpp>

#include <cstdio>
#include <string>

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

public:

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
	bool            IsNilAt                 ( int index ) const;
	bool            IsOfType                ( int index, int type ) const;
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
	void            SetConstant             ( int index, const char* name, u32 value );
	// For the constants a u32 can't hold, negative ones among them.
	void            SetNumberConstant       ( int index, const char* name, double value );

	// typed reads: the value when it has exactly the accepted Lua type, else the fallback
	template < typename TYPE >
	TYPE            ValueOr                 ( int index, TYPE fallback ) const;
	// the floats at index, index + 1 and index + 2, each read as ValueOr
	// with the fallback's component
	USMetaVec3D < float > Vec3Or            ( int index, const USMetaVec3D < float >& fallback ) const;
	// A field of the table or userdata at the index, read as ValueOr reads.
	template < typename TYPE >
	TYPE            FieldValueOr            ( int index, const char* name, TYPE fallback );

	// objects
	// Defined in KGELuaObject.h, with the class it casts from.
	template < typename TYPE >
	TYPE*           GetObjectArg            ( int index, bool report );
	KGELuaObject*   RawObjectAt             ( int index ) const;
	void            PushObjectHandle        ( KGELuaObject* object );

	// pushes
	void            PushBool                ( bool value );
	void            PushBytes               ( const void* bytes, size_t length );
	void            PushDouble              ( double value );
	void            PushFloat               ( float value );
	void            PushFunction            ( lua_CFunction func );
	void            PushInt                 ( s32 value );
	void            PushLightUserdata       ( void* ptr );
	void            PushNil                 ();
	void            PushObject              ( KGELuaObject* object );
	bool            PushRef                 ( KGELuaRef& ref );
	// Up to size bytes read from the stream, as one string; answers the count.
	u32             PushStreamBytes         ( USStream& source, u32 size );
	void            PushString              ( const char* text );
	void            PushU16                 ( u16 value );
	void            PushU32                 ( u32 value );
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
	void            SetPackagePath          ( const char* path );

	// calls
	int             DebugCall               ( int argCount, int resultCount );
	int             RunString               ( const void* bytes, size_t length, int argCount, int resultCount );

	// errors and tracebacks
	void            BuildStackTrace         ( int level, std::string& out, bool header );
	std::string     GetStackTrace           ( int level, bool header );
	void            ReportBadCast           ( int index, const char* typeName );
	bool            ReportError             ( FILE* file, int status );
	void            WriteStackTrace         ( FILE* file, int level );
};

// The types ValueOr reads; every other type is refused at link time.
template <> bool        KGELuaState::ValueOr < bool >( int index, bool fallback ) const;
template <> const char* KGELuaState::ValueOr < const char* >( int index, const char* fallback ) const;
template <> std::string KGELuaState::ValueOr < std::string >( int index, std::string fallback ) const;
template <> double      KGELuaState::ValueOr < double >( int index, double fallback ) const;
template <> float       KGELuaState::ValueOr < float >( int index, float fallback ) const;
template <> s8          KGELuaState::ValueOr < s8 >( int index, s8 fallback ) const;
template <> u8          KGELuaState::ValueOr < u8 >( int index, u8 fallback ) const;
template <> s16         KGELuaState::ValueOr < s16 >( int index, s16 fallback ) const;
template <> u16         KGELuaState::ValueOr < u16 >( int index, u16 fallback ) const;
template <> s32         KGELuaState::ValueOr < s32 >( int index, s32 fallback ) const;
template <> u32         KGELuaState::ValueOr < u32 >( int index, u32 fallback ) const;
template <> s64         KGELuaState::ValueOr < s64 >( int index, s64 fallback ) const;
template <> u64         KGELuaState::ValueOr < u64 >( int index, u64 fallback ) const;
template <> void*       KGELuaState::ValueOr < void* >( int index, void* fallback ) const;
template <> const void* KGELuaState::ValueOr < const void* >( int index, const void* fallback ) const;

//----------------------------------------------------------------//
template < typename TYPE >
TYPE KGELuaState::FieldValueOr ( int index, const char* name, TYPE fallback ) {
	this->PushField ( index, name );
	TYPE value = this->ValueOr < TYPE >( -1, fallback );
	this->PopValues ( 1 );
	return value;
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
