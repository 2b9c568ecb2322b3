#ifndef KGE_LUA_CLASS_H
#define KGE_LUA_CLASS_H

#include "kgecore/core/KGEGlobals.h"
#include "kgecore/lua/KGELuaObject.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "kgecore/lua/KGENumberArgs.h"

#include <memory>

//================================================================//
// KGELuaClass
//================================================================//
// One context's binding of a scriptable class: builds and owns the class
// table (published as the global named after the class) and, for classes
// whose instances scripts create, the interface table every instance answers
// with. Scripts derive classes of their own from it with "extend".
class KGELuaClass :
	public KGEObject {
protected:

	KGELuaRef       mClassTable;
	KGELuaRef       mInterfaceTable;

	//----------------------------------------------------------------//
	void            BindFactoryClass        ( KGELuaObject& prototype, KGELuaState& state );
	void            BindSingletonClass      ( KGELuaObject& singleton, KGELuaState& state );
	static void     SetFactoryFuncs         ( KGELuaState& state, int classTable, int interfaceTable );
	static void     SetSingletonFuncs       ( KGELuaState& state, int userdata, int classTable );

	//----------------------------------------------------------------//
	static int      LuaExtend               ( lua_State* L );
	static int      LuaExtendSingleton      ( lua_State* L );
	static int      LuaNewSubclassInstance  ( lua_State* L );

public:

	//----------------------------------------------------------------//
	virtual void            RegisterClassFuncs      ( KGELuaState& state ) = 0;
	// Null for a class whose instances scripts create.
	virtual KGELuaObject*   GetSingleton            () { return nullptr; }
	virtual void            Register                () = 0;

	// the first steps of every Lua binding (the KGE_LUA_SETUP macros below):
	// false, or null, when the binding must return no values. Arguments that
	// pass the letters exactly take the inline path; any other call takes the
	// full check, which reads the type-check switch and reports.
	static bool CheckBindingArgs ( KGELuaState& state, const char* letters ) {
		return state.ArgsMatch ( 1, letters ) || CheckBindingArgsFully ( state, letters );
	}
	static bool     CheckBindingArgsFully   ( KGELuaState& state, const char* letters );
	static void     DropSingletonArg        ( KGELuaState& state, KGELuaObject* singleton );
	template < u64 CODE >
	static bool CheckBindingArgsCoded ( KGELuaState& state, const char* letters ) {
		if constexpr ( CODE == KGELuaState::LETTERS_UNCODED ) {
			return CheckBindingArgs ( state, letters );
		}
		else {
			return state.ArgsMatchCoded < CODE >( 1 ) || CheckBindingArgsFully ( state, letters );
		}
	}
	// A method called on an engine object of its class with arguments that
	// pass the letters exactly is settled inline; anything else takes the
	// full check and its reports.
	template < typename TYPE, u64 CODE = KGELuaState::LETTERS_UNCODED >
	static TYPE* BindingSelf ( KGELuaState& state, const char* letters ) {
		constexpr bool selfFirst = CODE == 0 || ( CODE != KGELuaState::LETTERS_UNCODED && ( CODE & 15 ) == LUA_TUSERDATA + 1 );
		if constexpr ( selfFirst ) {
			KGELuaObject* object = state.RawObjectAt ( 1 );
			if ( object && state.ArgsMatchCoded < ( CODE >> 4 )>( 2 )) {
				TYPE* self = RTTITypeRecord::AsTypeOf < TYPE >( object );
				if ( self ) return self;
			}
		}
		return BindingSelfFully < TYPE >( state, letters );
	}
	template < typename TYPE >
	static TYPE* BindingSelfFully ( KGELuaState& state, const char* letters ) {
		if ( !CheckBindingArgs ( state, letters )) return nullptr;
		return state.GetObjectArg < TYPE >( 1, true );
	}
	template < typename TYPE, u64 CODE = KGELuaState::LETTERS_UNCODED >
	static TYPE* BindingSingleton ( KGELuaState& state, const char* letters ) {
		TYPE* self = KGEGlobals::Find < TYPE >();
		if ( !self ) return nullptr;
		DropSingletonArg ( state, self );
		return CheckBindingArgsCoded < CODE >( state, letters ) ? self : nullptr;
	}
	// Sets a class's binding table into the table on the stack top.
	static void     SetFunctions            ( KGELuaState& state, const luaL_Reg* functions );
	// The table on the stack top as a Lua library of the name, as
	// luaL_register makes one: the global, and what require answers.
	static void     PublishLibrary          ( KGELuaState& state, const char* name );
	// Whether the stack has room for a binding's count results (a count that
	// depends on data: a query's matches, a read's values); a count beyond
	// what a Lua call can return is logged, naming the function, and refused.
	static bool     RoomForResults          ( KGELuaState& state, size_t count, const char* function );
	// Whether the value at the index is a function SetFunctions set, in any
	// build: the binding idiom's own check walks class tables with it.
	static bool     IsBindingFunction       ( KGELuaState& state, int index );
	// Whether it is one of the closures the binding core sets itself
	// ("extend", "getInterfaceTable", a subclass's "new", "getClass" and
	// "getClassName").
	static bool     IsBindingCoreFunction   ( KGELuaState& state, int index );

	bool            IsSingleton             () { return this->GetSingleton () != nullptr; }
	void            PushClassTable          ( KGELuaState& state ) { state.PushRef ( this->mClassTable ); }
	void            PushInterfaceTable      ( KGELuaState& state ) { state.PushRef ( this->mInterfaceTable ); }

	                KGELuaClass             () = default;
	                ~KGELuaClass            () override;
};

//================================================================//
// Lua bindings
//================================================================//
// The one way a scriptable class talks to Lua; KGETimer (a factory class)
// and KGEActionMgr (a singleton) are the models, KGEFoo and KGEFooMgr the
// bare templates.
//
// Every Lua-callable function of a scriptable class opens with one of the
// three macros below (or only forwards to one shared helper of its class
// that does, like the twin move and seek functions): it builds `state` on L, tests the arguments against
// the type letters while type checks are on (KGELogMgr's switch) and fetches
// what the function works on; on any failure it returns no values. Then the
// function reads its arguments with their defaults (state.ValueOr), then
// acts, then pushes and returns the count it pushed.
//
// A call whose arguments pass the letters exactly (and, for a method, whose
// argument 1 is an engine userdata of the class) is settled inline, the
// letters folded at compile time; every other call takes the full check, so
// what a call does and reports is the same on either path.
//
//     // lua: prop:setIndex ( index, [ offset ])
//     int KGEProp::_setIndex ( lua_State* L ) {
//         KGE_LUA_SETUP ( KGEProp, "UN" )
//         if ( !KGENumberArgs::AreFinite ( state, 3, 3 )) return 0;
//         self->SetIndex ( state.ValueOr < u32 >( 2, 1 ), state.ValueOr < u32 >( 3, 0 ));
//         return 0;
//     }
//
// Each class has one luaL_Reg table for its class table and one for its
// interface table, set with KGELuaClass::SetFunctions; constants are set
// with KGE_LUA_CONSTANT (KGE_LUA_SCOPED_CONSTANT for a qualified value,
// KGE_LUA_ATTR_CONSTANT for a node attribute), or by a loop over a table of
// names and values.
//
// Letters: B boolean, C coroutine, F function, L light userdata, N number,
// S string, T table, U userdata (or a table standing for an object); any
// other letter (by custom '.') skips its position. The letters cover the
// arguments a call must pass, starting with the object at 1.
//
// Optional arguments (those in brackets in the function's `lua:` line) are
// never in the letters. Optional numbers are tested in every class the same
// way, by KGENumberArgs::AreFinite over their positions right after the
// setup line, whatever the type-check switch says: absent or nil reads as
// the default, anything but a finite number is logged and the call refused.
// Other optional arguments read as their default when of another type.
//
// Singletons are called with '.' or ':' alike: when argument 1 is the
// singleton itself it is dropped first, so a singleton's arguments always
// start at 1, and its letters name the first argument after the singleton.
// Every function of a singleton class opens with KGE_LUA_SETUP_SINGLETON,
// even when it does not use self; one whose arguments stand at fixed
// positions whatever the form of the call (KGEShaderMgr's switch override)
// opens with KGE_LUA_SETUP_CLASS, which drops nothing.
//
// Tested whatever the switch says: a few functions whose argument must never
// be trusted (a file name, a log text) open with empty letters and test
// their own with state.CheckArgTypes ( 1, letters, true ) right after.
//
// Not bindings of a class, and so exempt from the setup line: the Lua
// library replacements (KGELuaFileLib, the aku extension modules), the
// luacrypto library and the debugger's QN2trel table, which follow the Lua
// library's own conventions (luaL_check*, raising errors); metamethods and
// closures the binding core installs itself (__gc, __tostring, __index
// handlers, "extend", "getInterfaceTable"). The libraries still set their
// tables with SetFunctions; only the binding core, which fills Lua's own io
// and os tables, sets tables with luaL_register.
//
// The idiom is checked: tests/host/BindingIdiom_test.cpp walks the class and
// interface tables of every class the host registers and fails on a
// function not set with SetFunctions, and scans the sources for raw
// luaL_register, for table functions that don't open with a setup line (or
// forward in one line to a helper that does) and for constants named by
// hand. The exemptions above are listed there, once.
//
// In builds without NDEBUG (and development builds) every function set with
// SetFunctions is wrapped in a check that it pushed at least as many values
// as it returns, reported like a failed assertion.
//
// Errors: where a failure goes.
// - Wrong arguments and script-reachable bad values (a wrong type, an
//   object of another class, a number out of range, an unknown name, a
//   call the object's state can't take, a malformed table): the binding
//   logs (KGELogMgr::LogMessage with the state, or KGELogMgr::LogForState,
//   so the report carries the Lua traceback) and returns no values, or the
//   values its `lua:` line promises on failure. It never raises a Lua error
//   and never asserts on them.
// - A binding whose count of results depends on data (a query's matches, a
//   read's values) makes room with RoomForResults first: more results than
//   a Lua call can return are logged and the call returns none.
// - A Lua error is raised only where the function stands for a Lua library
//   function that raises (the exempt libraries above), where a system
//   failure must reach the script as an error (KGEEnvironment.generateGUID),
//   or where going on would break work in progress that called back into
//   the script (a serializer re-entered from its own traversal); the binding
//   raises after every native object of its frame is gone.
// - KGE_ASSERT is for engine invariants that no script or data can break.
//   A condition a script or a file can reach gets a real guard (and a log)
//   even when an assertion stands beside it.

// The letters as a compile-time code when they are a constant; letters
// chosen at run time are tested by the loop.
#define KGE_LUA_LETTER_CODE(letters) \
	( __builtin_constant_p ( KGELuaState::LetterCode ( letters )) ? KGELuaState::LetterCode ( letters ) : KGELuaState::LETTERS_UNCODED )

// A method: self is the object of argument 1, as the given type.
#define KGE_LUA_SETUP(type, letters) \
	KGELuaState state ( L ); \
	type* self = KGELuaClass::BindingSelf < type, KGE_LUA_LETTER_CODE ( letters )>( state, letters ); \
	if ( !self ) return 0;

// A function of a singleton class: self is the context's singleton.
#define KGE_LUA_SETUP_SINGLETON(type, letters) \
	KGELuaState state ( L ); \
	type* self = KGELuaClass::BindingSingleton < type, KGE_LUA_LETTER_CODE ( letters )>( state, letters ); \
	if ( !self ) return 0;

// A class function of a factory class, working on no object.
#define KGE_LUA_SETUP_CLASS(letters) \
	KGELuaState state ( L ); \
	if ( !KGELuaClass::CheckBindingArgsCoded < KGE_LUA_LETTER_CODE ( letters )>( state, letters )) return 0;

// Sets the constant NAME (an unqualified value in scope) under its own name
// in the table on the stack top.
#define KGE_LUA_CONSTANT(state, name) \
	( state ).SetConstant ( -1, #name, name )

// Sets the constant SCOPE::NAME under the name NAME.
#define KGE_LUA_SCOPED_CONSTANT(state, scope, name) \
	( state ).SetConstant ( -1, #name, scope::name )

// Sets the attribute constant NAME of a node class TYPE (its AttrID) under
// its own name, inside the class's RegisterClassTable.
#define KGE_LUA_ATTR_CONSTANT(state, type, name) \
	( state ).SetConstant ( -1, #name, AttrID < type >( name ))

//================================================================//
// KGELuaFactoryClass
//================================================================//
// The binding of a class whose instances scripts create with "new".
template < typename TYPE >
class KGELuaFactoryClass :
	public KGELuaClass {
private:

	//----------------------------------------------------------------//
	// lua: Class.getClassName ()
	static int _getClassName ( lua_State* L ) {
		KGE_LUA_SETUP_CLASS ( "" )
		state.PushString ( TYPE::ClassName ());
		return 1;
	}

	//----------------------------------------------------------------//
	// lua: Class.new ()
	// The script's value owns the new object: its retain count is 0.
	static int _new ( lua_State* L ) {
		KGELuaState state ( L );
		TYPE* object = new TYPE ();
		// Until its userdata holds it, the object is this function's: a
		// memory error before then (LuaJIT's errors are caught and thrown
		// on as C++ exceptions are) deletes it.
		int top = state.StackTop ();
		try {
			object->CreateUserdata ( state );
		}
		catch ( ... ) {
			if ( state.RawObjectAt ( top + 1 ) != object ) {
				delete object;
			}
			throw;
		}
		KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
		if ( runtime ) {
			runtime->RecordAllocTraceback ( object );
		}
		return 1;
	}

public:

	//----------------------------------------------------------------//
	void RegisterClassFuncs ( KGELuaState& state ) override {
		static const luaL_Reg functions [] = {
			{ "getClassName", _getClassName },
			{ "new", _new },
			{ nullptr, nullptr },
		};
		KGELuaClass::SetFunctions ( state, functions );
	}

	//----------------------------------------------------------------//
	// The tables are built with a prototype instance, destroyed afterwards.
	void Register () override {
		KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
		if ( state.IsNull ()) return;
		std::unique_ptr < TYPE > prototype ( new TYPE ());
		this->BindFactoryClass ( *prototype, state );
	}
};

//================================================================//
// KGELuaSingletonClass
//================================================================//
// The binding of a per-context singleton: its global is a userdata whose
// metatable is the class table, so scripts call its functions with '.'.
template < typename TYPE >
class KGELuaSingletonClass :
	public KGELuaClass {
private:

	//----------------------------------------------------------------//
	// lua: Class.getClassName ()
	static int _getClassName ( lua_State* L ) {
		KGE_LUA_SETUP_SINGLETON ( TYPE, "" )
		state.PushString ( self->TypeName ());
		return 1;
	}

public:

	//----------------------------------------------------------------//
	KGELuaObject* GetSingleton () override {
		return KGEGlobals::GetOrCreate < TYPE >();
	}

	//----------------------------------------------------------------//
	void RegisterClassFuncs ( KGELuaState& state ) override {
		static const luaL_Reg functions [] = {
			{ "getClassName", _getClassName },
			{ nullptr, nullptr },
		};
		KGELuaClass::SetFunctions ( state, functions );
	}

	//----------------------------------------------------------------//
	void Register () override {
		KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
		KGELuaObject* singleton = this->GetSingleton ();
		if ( state.IsNull () || !singleton ) return;
		this->BindSingletonClass ( *singleton, state );
	}
};

//================================================================//
// KGEGlobalClass
//================================================================//
// Base of the per-context singletons with a Lua face; SUPER is KGELuaObject
// or KGEGlobalEventSource.
template < typename TYPE, typename SUPER = KGELuaObject >
class KGEGlobalClass :
	public SUPER {
public:

	//----------------------------------------------------------------//
	static TYPE*    Find            () { return KGEGlobals::Find < TYPE >(); }
	static TYPE*    Get             () { return KGEGlobals::Get < TYPE >(); }
	static TYPE*    GetOrCreate     () { return KGEGlobals::GetOrCreate < TYPE >(); }
};

// The rules every scriptable class passes: none beyond what the compiler
// checks.
inline void KGECheckClassRules ( const void* ) {}

// Declares the name and the binding of a scriptable class, inside its class
// body. FACTORY classes are made by scripts with "new"; SINGLETON classes are
// per-context globals deriving from KGEGlobalClass.
//
// Each class also passes the rules its bases lay down for their subclasses:
// a base states them as an overload of KGECheckClassRules for its own
// pointer type (with static_asserts in it), beside its class. The check is
// compiled in a body of the class, so it sees the complete class.
#define KGE_LUA_CLASS(type, binding) \
	static void KGECheckRulesOfClass () { KGECheckClassRules ( static_cast < type* >( nullptr )); } \
	typedef binding < type > KGELuaBinding; \
	static const char* ClassName () { return #type; } \
	const char* TypeName () const override { return #type; } \
	KGELuaClass* GetLuaClass () override { return KGEGlobals::GetOrCreate < KGELuaBinding >(); }

#define KGE_LUA_FACTORY_CLASS(type) KGE_LUA_CLASS ( type, KGELuaFactoryClass )
#define KGE_LUA_SINGLETON_CLASS(type) KGE_LUA_CLASS ( type, KGELuaSingletonClass )

// Gets the binding of a scriptable class in the current context and
// publishes the class; done once per class and context.
template < typename TYPE >
void KGERegisterLuaClass () {
	KGELuaClass* binding = KGEGlobals::GetOrCreate < typename TYPE::KGELuaBinding >();
	if ( binding ) {
		binding->Register ();
	}
}

#endif
