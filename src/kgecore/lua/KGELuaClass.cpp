#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/core/KGELogMgr.h"

#include <cstdio>

namespace {

//----------------------------------------------------------------//
int AnswerUpvalue ( lua_State* L ) {
	lua_pushvalue ( L, lua_upvalueindex ( 1 ));
	return 1;
}

//----------------------------------------------------------------//
// Pushes a function that answers a copy of the value at the index.
void PushValueFunction ( KGELuaState& state, int index ) {
	state.PushCopy ( index );
	lua_pushcclosure ( state, AnswerUpvalue, 1 );
}

//----------------------------------------------------------------//
// Publishes the value at the index as the global named by the string at
// nameIndex, or as the global "" when that is no string.
void PublishGlobal ( KGELuaState& state, int nameIndex, int index ) {
	std::string name = state.ValueOr < std::string >( nameIndex, "" );
	state.PushCopy ( index );
	lua_setfield ( state, LUA_GLOBALSINDEX, name.c_str ());
}

#if !defined ( NDEBUG ) || defined ( KGE_DEV_BUILD )
#define KGE_CHECK_BINDING_RESULTS
#endif

#ifdef KGE_CHECK_BINDING_RESULTS

// Arguments the running binding dropped before it pushed anything (a
// singleton's own argument); each checked call keeps its own count.
int sDroppedArgs = 0;

struct CheckedBinding {
	lua_CFunction   mFunc;
	const char*     mName;
};

//----------------------------------------------------------------//
// Restores the caller's count on every way out, a raised error included.
class DroppedArgsScope {
	int mSaved;
public:
	DroppedArgsScope () : mSaved ( sDroppedArgs ) { sDroppedArgs = 0; }
	~DroppedArgsScope () { sDroppedArgs = this->mSaved; }
};

//----------------------------------------------------------------//
// A binding that returns more values than it pushed would hand its own
// arguments (or stack garbage) back to the script as results.
int CallChecked ( lua_State* L ) {

	const CheckedBinding* binding = ( const CheckedBinding* )lua_touserdata ( L, lua_upvalueindex ( 1 ));
	int before = lua_gettop ( L );
	DroppedArgsScope scope;
	int results = binding->mFunc ( L );
	int pushed = lua_gettop ( L ) - before + sDroppedArgs;
	if ( results > 0 && results > pushed ) {
		fprintf ( stderr, "Lua binding %s returns %d values but pushed %d\n", binding->mName, results, pushed );
	}
	return results;
}

//----------------------------------------------------------------//
void PushBinding ( lua_State* L, const luaL_Reg& entry ) {
	CheckedBinding* binding = ( CheckedBinding* )lua_newuserdata ( L, sizeof ( CheckedBinding ));
	binding->mFunc = entry.func;
	binding->mName = entry.name;
	lua_pushcclosure ( L, CallChecked, 1 );
}

//----------------------------------------------------------------//
bool IsPushedBinding ( lua_State* L, int index ) {
	return lua_tocfunction ( L, index ) == CallChecked;
}

#else

// The binding's own function carries this mark as its upvalue, so the
// idiom's check can tell it from a function set any other way; the
// function never reads it.
char sBindingMark = 0;

//----------------------------------------------------------------//
void PushBinding ( lua_State* L, const luaL_Reg& entry ) {
	lua_pushlightuserdata ( L, &sBindingMark );
	lua_pushcclosure ( L, entry.func, 1 );
}

//----------------------------------------------------------------//
bool IsPushedBinding ( lua_State* L, int index ) {
	if ( !lua_tocfunction ( L, index ) || !lua_getupvalue ( L, index, 1 )) return false;
	bool marked = lua_touserdata ( L, -1 ) == &sBindingMark;
	lua_pop ( L, 1 );
	return marked;
}

#endif

} // namespace

//================================================================//
// KGELuaClass
//================================================================//

//----------------------------------------------------------------//
// Checks are on unless the context's log manager turned them off.
bool KGELuaClass::CheckBindingArgsFully ( KGELuaState& state, const char* letters ) {
	KGELogMgr* logMgr = KGEGlobals::Find < KGELogMgr >();
	if ( logMgr && !logMgr->IsTypeCheckLuaParams ()) return true;
	return state.CheckArgTypes ( 1, letters, true );
}

//----------------------------------------------------------------//
// Only the singleton's own userdata is dropped: a colon call.
void KGELuaClass::DropSingletonArg ( KGELuaState& state, KGELuaObject* singleton ) {
	if ( state.RawObjectAt ( 1 ) != singleton ) return;
	lua_remove ( state, 1 );
	#ifdef KGE_CHECK_BINDING_RESULTS
		++sDroppedArgs;
	#endif
}

//----------------------------------------------------------------//
void KGELuaClass::SetFunctions ( KGELuaState& state, const luaL_Reg* functions ) {
	for ( const luaL_Reg* entry = functions; entry->name; ++entry ) {
		PushBinding ( state, *entry );
		lua_setfield ( state, -2, entry->name );
	}
}

//----------------------------------------------------------------//
void KGELuaClass::PublishLibrary ( KGELuaState& state, const char* name ) {
	lua_pushvalue ( state, -1 );
	lua_setglobal ( state, name );
	luaL_findtable ( state, LUA_REGISTRYINDEX, "_LOADED", 1 );
	lua_pushvalue ( state, -2 );
	lua_setfield ( state, -2, name );
	lua_pop ( state, 1 );
}

//----------------------------------------------------------------//
// LuaJIT grows a C function's stack to at most LUAI_MAXCSTACK slots.
bool KGELuaClass::RoomForResults ( KGELuaState& state, size_t count, const char* function ) {
	if (( count < LUAI_MAXCSTACK ) && lua_checkstack ( state, ( int )count + 1 )) return true;
	KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "%s: %zu results are more than a call can return", function, count );
	return false;
}

//----------------------------------------------------------------//
bool KGELuaClass::IsBindingFunction ( KGELuaState& state, int index ) {
	return IsPushedBinding ( state, state.AbsoluteIndex ( index ));
}

//----------------------------------------------------------------//
bool KGELuaClass::IsBindingCoreFunction ( KGELuaState& state, int index ) {
	lua_CFunction func = lua_tocfunction ( state, index );
	return func && (( func == AnswerUpvalue ) || ( func == LuaExtend ) || ( func == LuaExtendSingleton ) || ( func == LuaNewSubclassInstance ));
}

//----------------------------------------------------------------//
KGELuaClass::~KGELuaClass () {
	this->mInterfaceTable.Clear ();
	this->mClassTable.Clear ();
}

//----------------------------------------------------------------//
// Both tables are kept by the binding; the class table is also the global.
void KGELuaClass::BindFactoryClass ( KGELuaObject& prototype, KGELuaState& state ) {

	KGELuaStateGuard guard ( state );

	lua_newtable ( state );
	int interfaceTable = state.StackTop ();
	prototype.KGELuaObject::RegisterInterfaceTable ( state );
	prototype.RegisterInterfaceTable ( state );
	this->mInterfaceTable.HoldStrong ( state, interfaceTable );

	lua_newtable ( state );
	int classTable = state.StackTop ();
	this->RegisterClassFuncs ( state );
	prototype.RegisterClassTable ( state );
	SetFactoryFuncs ( state, classTable, interfaceTable );
	this->mClassTable.HoldStrong ( state, classTable );

	lua_setfield ( state, LUA_GLOBALSINDEX, prototype.TypeName ());
}

//----------------------------------------------------------------//
// The global is a userdata of the singleton whose metatable is the class table.
void KGELuaClass::BindSingletonClass ( KGELuaObject& singleton, KGELuaState& state ) {

	KGELuaStateGuard guard ( state );

	state.PushObjectHandle ( &singleton );
	int userdata = state.StackTop ();

	lua_newtable ( state );
	int classTable = state.StackTop ();
	this->RegisterClassFuncs ( state );
	singleton.RegisterClassTable ( state );
	SetSingletonFuncs ( state, userdata, classTable );
	this->mClassTable.HoldStrong ( state, classTable );

	state.PushCopy ( classTable );
	lua_setmetatable ( state, userdata );
	state.PushCopy ( userdata );
	lua_setfield ( state, LUA_GLOBALSINDEX, singleton.TypeName ());

	lua_newtable ( state );
	lua_newtable ( state );
	lua_setmetatable ( state, -2 );
	singleton.mMemberTable.HoldStrong ( state, -1 );
}

//----------------------------------------------------------------//
// "extend" over the class and interface tables, and "getInterfaceTable".
void KGELuaClass::SetFactoryFuncs ( KGELuaState& state, int classTable, int interfaceTable ) {

	state.PushCopy ( classTable );
	state.PushCopy ( interfaceTable );
	lua_pushcclosure ( state, LuaExtend, 2 );
	lua_setfield ( state, classTable, "extend" );

	PushValueFunction ( state, interfaceTable );
	// lua: interface = Class.getInterfaceTable ()
	// The table every instance answers with: the class's methods.
	lua_setfield ( state, classTable, "getInterfaceTable" );
}

//----------------------------------------------------------------//
// The class table serves the singleton's global as its fields and methods.
void KGELuaClass::SetSingletonFuncs ( KGELuaState& state, int userdata, int classTable ) {

	state.PushCopy ( classTable );
	lua_setfield ( state, classTable, "__index" );
	state.PushCopy ( classTable );
	lua_setfield ( state, classTable, "__newindex" );

	state.PushCopy ( userdata );
	state.PushCopy ( classTable );
	lua_pushcclosure ( state, LuaExtendSingleton, 2 );
	lua_setfield ( state, classTable, "extend" );
}

//================================================================//
// KGELuaClass: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: Class.extend ( name, [initializer] )
// The new class copies the class and interface tables; its instances are
// made by the super class's "new" and then answer with the new interface.
// The class is published even when the initializer fails.
int KGELuaClass::LuaExtend ( lua_State* L ) {

	enum { NAME = 1, INIT, SUPER_CLASS, SUPER_INTERFACE, CLASS, INTERFACE };

	KGELuaState state ( L );
	state.SetStackTop ( INIT );
	state.PushCopy ( lua_upvalueindex ( 1 ));
	state.PushCopy ( lua_upvalueindex ( 2 ));

	state.CopyTable ( SUPER_CLASS );
	PushValueFunction ( state, NAME );
	lua_setfield ( state, CLASS, "getClassName" );

	state.CopyTable ( SUPER_INTERFACE );
	PushValueFunction ( state, CLASS );
	lua_setfield ( state, INTERFACE, "getClass" );
	PushValueFunction ( state, NAME );
	lua_setfield ( state, INTERFACE, "getClassName" );

	state.PushCopy ( INTERFACE );
	state.PushField ( SUPER_CLASS, "new" );
	lua_pushcclosure ( state, LuaNewSubclassInstance, 2 );
	lua_setfield ( state, CLASS, "new" );

	SetFactoryFuncs ( state, CLASS, INTERFACE );

	if ( state.IsOfType ( INIT, LUA_TFUNCTION )) {
		for ( int index : { INIT, INTERFACE, CLASS, SUPER_INTERFACE, SUPER_CLASS }) {
			state.PushCopy ( index );
		}
		state.DebugCall ( 4, 0, "Class.extend's initializer" );
	}

	PublishGlobal ( state, NAME, CLASS );
	return 0;
}

//----------------------------------------------------------------//
// lua: Singleton.extend ( name, [initializer] )
// A second userdata of the same singleton, with a copy of the class table.
int KGELuaClass::LuaExtendSingleton ( lua_State* L ) {

	enum { NAME = 1, INIT, SUPER_USERDATA, SUPER_CLASS, USERDATA, CLASS };

	KGELuaState state ( L );
	state.SetStackTop ( INIT );
	state.PushCopy ( lua_upvalueindex ( 1 ));
	state.PushCopy ( lua_upvalueindex ( 2 ));

	state.PushObjectHandle ( state.RawObjectAt ( SUPER_USERDATA ));
	state.CopyTable ( SUPER_CLASS );
	PushValueFunction ( state, NAME );
	lua_setfield ( state, CLASS, "getClassName" );
	SetSingletonFuncs ( state, USERDATA, CLASS );

	if ( state.IsOfType ( INIT, LUA_TFUNCTION )) {
		for ( int index : { INIT, CLASS, SUPER_CLASS }) {
			state.PushCopy ( index );
		}
		state.DebugCall ( 2, 0, "Class.extend's initializer" );
	}

	state.PushCopy ( CLASS );
	lua_setmetatable ( state, USERDATA );
	PublishGlobal ( state, NAME, USERDATA );
	return 0;
}

//----------------------------------------------------------------//
// lua: Subclass.new ()
// Runs the super class's creator, then swaps the instance's interface. The
// creator's error is reported, and nothing answered; memory running out is
// raised, as the super class's own new raises it: a loop making instances
// until memory runs out ends at once.
int KGELuaClass::LuaNewSubclassInstance ( lua_State* L ) {

	KGELuaState state ( L );
	state.PushCopy ( lua_upvalueindex ( 2 ));
	if ( !state.IsOfType ( -1, LUA_TFUNCTION )) return 0;
	int status = state.DebugCallPassingMemoryErrors ( 0, 1, "the super class's new" );
	if ( status == KGELuaState::MEMORY_ERROR_PASSED ) return lua_error ( L );
	if ( status != 0 ) return 0;

	if ( state.RawObjectAt ( -1 ) && lua_getmetatable ( state, -1 )) {
		if ( lua_getmetatable ( state, -1 )) {
			state.PushCopy ( lua_upvalueindex ( 1 ));
			lua_setmetatable ( state, -2 );
			state.PushCopy ( lua_upvalueindex ( 1 ));
			lua_setfield ( state, -2, "__index" );
			state.PopValues ( 1 );
		}
		state.PopValues ( 1 );
	}
	return 1;
}
