/*
 * Rebuilds an object graph by running a Lua script, and keeps the identifier map through which
 * objects find one another while their fields are read. LoadFile calls the compiled chunk with
 * this instance as its argument, and the script calls back through the two Lua functions below. A
 * script from KGESerializer registers its instances before its first initObject call, so
 * ReadSerialized can look up an object whose own fields are still unread.
 */
#include "kgecore/serial/KGEDeserializer.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaFileLib.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "zlcore/zl_file.h"

#include <cstring>

//================================================================//
// KGEDeserializer
//================================================================//

//----------------------------------------------------------------//
KGEDeserializer::KGEDeserializer () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGESerializerBase )
	RTTI_END
}

//----------------------------------------------------------------//
u32 KGEDeserializer::IDAt ( KGELuaState& state, int index ) {

	if ( state.IsOfType ( index, LUA_TLIGHTUSERDATA )) {
		return ( u32 )( uintptr_t )lua_touserdata ( state, index );
	}
	if ( state.IsOfType ( index, LUA_TNUMBER )) {
		double number = lua_tonumber ( state, index );
		// The range test must come first, because casting a double outside u32 is undefined. The
		// round trip then rejects fractions: 2.5 casts to 2, which differs, so the answer is 0.
		// NaN fails the first comparison.
		if ( number >= 0.0 && number <= ( double )0xffffffff && number == ( double )( u32 )number ) {
			return ( u32 )number;
		}
	}
	return 0;
}

//----------------------------------------------------------------//
// Reads the first line's opening characters through the file layer, so
// mounted archives and the path remap apply; only a regular file is read.
int KGEDeserializer::IsSerializedFile ( const char* filename ) {

	ZLFile* file = filename ? zl_fopen_regular ( filename, "r" ) : nullptr;
	if ( !file ) return MAGIC_NO_FILE;

	const char* magic = this->GetFileMagic ();
	size_t length = strlen ( magic );

	char line [ 64 ] = {};
	// The limit counts the terminator, so at most length characters are read and the rest of a
	// longer first line does not matter.
	bool read = length < sizeof ( line ) && zl_fgets ( line, ( int )length + 1, file ) != nullptr;
	zl_fclose ( file );

	return read && strcmp ( line, magic ) == 0 ? MAGIC_FOUND : MAGIC_MISSING;
}

//----------------------------------------------------------------//
// Only text is loaded: a precompiled chunk is refused like a broken one.
int KGEDeserializer::LoadFile ( const char* filename ) {

	this->Clear ();

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( !runtime || !filename ) return LOAD_NOT_CHUNK;
	KGELuaStateGuard state = runtime->ScopedState ();

	int status = KGELuaFileLib::LoadFile ( state, filename, "t" );
	if ( status ) {
		state.ReportError ( nullptr, status );
		return LOAD_NOT_CHUNK;
	}

	// The script takes this as its "..."; without it, it would make a deserializer of its own and
	// register the objects there.
	this->PushUserdata ( state );
	if ( state.CallChunk ( 1, 0 )) return LOAD_RUN_FAILED;

	// The script's local objects table is out of scope by now, so objects that nothing else holds
	// can be collected here.
	runtime->ForceFullCollect ();
	return LOAD_OK;
}

//----------------------------------------------------------------//
KGELuaObject* KGEDeserializer::ObjectForID ( u32 id ) {

	auto found = this->mObjectMap.find ( id );
	return found == this->mObjectMap.end () ? nullptr : found->second.mObject.Get ();
}

//----------------------------------------------------------------//
void KGEDeserializer::RegisterObjectID ( KGELuaObject* object, u32 id ) {

	// IDAt answers 0 for a value that is no identifier, so 0 must not become a key.
	if ( !object || !id ) return;
	this->mObjectMap [ id ].mObject.Set ( object );
}

//----------------------------------------------------------------//
void KGEDeserializer::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg functions [] = {
		{ "initObject", _initObject },
		{ "registerObjectID", _registerObjectID },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//================================================================//
// KGEDeserializer: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: serializer:initObject ( object, memberTable, fields )
// A singleton keeps its member table whatever the script passes.
int KGEDeserializer::_initObject ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDeserializer, "UU*T" )

	KGELuaObject* object = state.GetObjectArg < KGELuaObject >( 2, false );
	if ( !object ) return 0;

	if ( state.IsOfType ( 3, LUA_TTABLE ) && !object->IsSingleton ()) {
		object->SetMemberTable ( state, 3 );
	}

	// Drops extra arguments, leaving the fields table on top for ReadSerialized, which is given no
	// index.
	state.SetStackTop ( 4 );
	object->ReadSerialized ( state, *self );
	return 0;
}

//----------------------------------------------------------------//
// lua: object = serializer:registerObjectID ( object, id )
int KGEDeserializer::_registerObjectID ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDeserializer, "UU" )

	self->RegisterObjectID ( state.GetObjectArg < KGELuaObject >( 2, false ), IDAt ( state, 3 ));
	// Handing the object back lets the script create, register and store it in one table entry.
	state.PushCopy ( 2 );
	return 1;
}
