#ifndef KGE_LUA_CLASS_H
#define KGE_LUA_CLASS_H

#include "kgecore/core/KGEGlobals.h"
#include "kgecore/lua/KGELuaObject.h"
#include "kgecore/lua/KGELuaRuntime.h"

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
	// A guard on the context's open Lua state; a null state when there is none.
	static KGELuaStateGuard OpenState       ();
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

	// the first steps of every Lua binding (see KGE_LUA_SETUP below): false,
	// or null, when the binding must return no values
	static bool     CheckBindingArgs        ( KGELuaState& state, const char* letters );
	template < typename TYPE >
	static TYPE* BindingSelf ( KGELuaState& state, const char* letters ) {
		if ( !CheckBindingArgs ( state, letters )) return nullptr;
		return state.GetObjectArg < TYPE >( 1, true );
	}

	bool            IsSingleton             () { return this->GetSingleton () != nullptr; }
	void            PushClassTable          ( KGELuaState& state ) { state.PushRef ( this->mClassTable ); }
	void            PushInterfaceTable      ( KGELuaState& state ) { state.PushRef ( this->mInterfaceTable ); }

	                KGELuaClass             () = default;
	                ~KGELuaClass            () override;
};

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
		lua_pushstring ( L, TYPE::ClassName ());
		return 1;
	}

	//----------------------------------------------------------------//
	// lua: Class.new ()
	// The script's value owns the new object: its retain count is 0.
	static int _new ( lua_State* L ) {
		KGELuaState state ( L );
		TYPE* object = new TYPE ();
		object->CreateUserdata ( state );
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
		luaL_register ( state, nullptr, functions );
	}

	//----------------------------------------------------------------//
	// The tables are built with a prototype instance, destroyed afterwards.
	void Register () override {
		KGELuaStateGuard state = OpenState ();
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
		TYPE* singleton = KGEGlobals::Find < TYPE >();
		if ( !singleton ) return 0;
		lua_pushstring ( L, singleton->TypeName ());
		return 1;
	}

public:

	//----------------------------------------------------------------//
	KGELuaObject* GetSingleton () override {
		return KGEGlobals::GetOrCreate < TYPE >();
	}

	//----------------------------------------------------------------//
	void RegisterClassFuncs ( KGELuaState& state ) override {
		lua_pushcfunction ( state, _getClassName );
		lua_setfield ( state, -2, "getClassName" );
	}

	//----------------------------------------------------------------//
	void Register () override {
		KGELuaStateGuard state = OpenState ();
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

// Declares the name and the binding of a scriptable class, inside its class
// body. FACTORY classes are made by scripts with "new"; SINGLETON classes are
// per-context globals deriving from KGEGlobalClass.
#define KGE_LUA_CLASS(type, binding) \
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

//================================================================//
// Lua bindings
//================================================================//
// Every Lua-callable function opens with one of these: it builds `state` on L,
// tests the arguments against the type letters while type checks are on and
// fetches what the function works on; on any failure it returns no values.
//
//     // lua: prop:setIndex ( index )
//     int KGEProp::_setIndex ( lua_State* L ) {
//         KGE_LUA_SETUP ( KGEProp, "UN" )
//         self->SetIndex ( state.ValueOr < u32 >( 2, 1 ));
//         return 0;
//     }

// A method: self is the object of argument 1, as the given type.
#define KGE_LUA_SETUP(type, letters) \
	KGELuaState state ( L ); \
	type* self = KGELuaClass::BindingSelf < type >( state, letters ); \
	if ( !self ) return 0;

// A class function of a singleton class: self is the context's singleton.
#define KGE_LUA_SETUP_SINGLETON(type, letters) \
	KGELuaState state ( L ); \
	if ( !KGELuaClass::CheckBindingArgs ( state, letters )) return 0; \
	type* self = KGEGlobals::Find < type >(); \
	if ( !self ) return 0;

// A class function working on no object.
#define KGE_LUA_SETUP_CLASS(letters) \
	KGELuaState state ( L ); \
	if ( !KGELuaClass::CheckBindingArgs ( state, letters )) return 0;

#endif
