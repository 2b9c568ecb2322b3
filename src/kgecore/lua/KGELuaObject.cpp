#include "kgecore/lua/KGELuaObject.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/lua/KGELuaRuntime.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

//----------------------------------------------------------------//
// The engine userdata at the index stops holding its object.
void ClearObjectHandle ( lua_State* L, int index ) {
	static_cast < KGELuaState::ObjectSlot* >( lua_touserdata ( L, index ))->mObject = nullptr;
}

//----------------------------------------------------------------//
// Whether the metatable of the userdata at the index still holds the hook.
bool HasCollectorHook ( lua_State* L, int index, lua_CFunction hook ) {
	if ( !lua_getmetatable ( L, index )) return false;
	lua_pushliteral ( L, "__gc" );
	lua_rawget ( L, -2 );
	bool found = lua_tocfunction ( L, -1 ) == hook;
	lua_pop ( L, 2 );
	return found;
}

//----------------------------------------------------------------//
bool HasMetatable ( lua_State* L, int index ) {
	if ( !lua_getmetatable ( L, index )) return false;
	lua_pop ( L, 1 );
	return true;
}

} // namespace

//================================================================//
// KGELuaObject: construction
//================================================================//

//----------------------------------------------------------------//
KGELuaObject::KGELuaObject () {
	KGE_PIN_OFFSET ( KGELuaObject, mRetainedMembers, sizeof ( KGEObject ), "the Lua object's fields follow the counted object's" );
	KGE_PIN_OFFSET ( KGELuaObject, mFace, 56, "the face count ends the Lua object's fields" );
	RTTI_BEGIN
		RTTI_EXTEND ( RTTIBase )
	RTTI_END

	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	if ( runtime ) {
		runtime->RegisterObject ( this );
	}
}

//----------------------------------------------------------------//
KGELuaObject::~KGELuaObject () {

	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	if ( runtime ) {
		runtime->ForgetAllocTraceback ( this );
		this->DetachUserdata ();
		runtime->UnregisterObject ( this );
	}
	this->mUserdata.Clear ();
	this->mMemberTable.Clear ();
}

//----------------------------------------------------------------//
KGELuaClass* KGELuaObject::GetLuaClass () {
	KGE_ASSERT ( false );
	return nullptr;
}

//----------------------------------------------------------------//
void KGELuaObject::ReadSerialized ( KGELuaState& state, KGEDeserializer& deserializer ) {
}

//----------------------------------------------------------------//
void KGELuaObject::RegisterClassTable ( KGELuaState& state ) {
}

//----------------------------------------------------------------//
void KGELuaObject::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg functions [] = {
		{ "getClass", _getClass },
		{ "getClassName", _getClassName },
		{ "setInterface", _setInterface },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGELuaObject::WriteSerialized ( KGELuaState& state, KGESerializer& serializer ) {
}

//================================================================//
// KGELuaObject: lifetime
//================================================================//

//----------------------------------------------------------------//
// Once native code lets go, scripts alone keep the object alive.
void KGELuaObject::OnRelease ( u32 count ) {

	if ( count > 0 ) return;

	if ( this->mUserdata.IsNil ()) {
		delete this;
		return;
	}
	this->mUserdata.MakeWeak ();
}

//----------------------------------------------------------------//
// A weak userdata stays weak when native code retains the object again.
void KGELuaObject::OnRetain ( u32 count ) {
}

//================================================================//
// KGELuaObject: the Lua face
//================================================================//

//----------------------------------------------------------------//
// Makes the table at the index a member table: it reads itself, takes the
// fields scripts write (LuaNewIndex) and carries the collector hook and the
// printer.
void KGELuaObject::BindMemberTable ( KGELuaState& state, int index ) {

	int absIndex = state.AbsoluteIndex ( index );

	lua_pushvalue ( state, absIndex );
	lua_setfield ( state, absIndex, "__index" );
	lua_pushcfunction ( state, LuaNewIndex );
	lua_setfield ( state, absIndex, "__newindex" );
	lua_pushcfunction ( state, LuaGC );
	lua_setfield ( state, absIndex, "__gc" );
	lua_pushcfunction ( state, LuaToString );
	lua_setfield ( state, absIndex, "__tostring" );
}

//----------------------------------------------------------------//
// Leaves the new userdata on the stack.
void KGELuaObject::CreateUserdata ( KGELuaState& state ) {

	KGE_ASSERT_TEXT ( this->mUserdata.IsNil (), "!this->mUserdata" );
	KGELuaClass* type = this->GetLuaClass ();
	KGE_ASSERT ( type );

	int top = state.StackTop ();
	state.PushObjectHandle ( this );
	luaJIT_ownudata ( state, -1 );

	// Until the face has its metatable, a memory error that unwinds through
	// here (as an exception does) leaves it cut short. The error is named
	// after the unwinding, if at all: LuaJIT calls no handler for it.
	struct CutShort {
		KGELuaRuntime*  mRuntime;
		bool            mMade;
		~CutShort () {
			if ( this->mRuntime && !this->mMade ) {
				this->mRuntime->FaceCutShort ();
			}
		}
	} cutShort { KGEGlobals::Find < KGELuaRuntime >(), false };

	lua_newtable ( state );
	this->BindMemberTable ( state, -1 );
	lua_pushvalue ( state, -1 );
	lua_setmetatable ( state, -3 );
	cutShort.mMade = true;
	this->mMemberTable.HoldWeak ( state, -1 );

	lua_newtable ( state );
	lua_pushvalue ( state, -1 );
	lua_setmetatable ( state, -3 );

	if ( type ) {
		type->PushInterfaceTable ( state );
		if ( lua_istable ( state, -1 )) {
			lua_pushvalue ( state, -1 );
			lua_setmetatable ( state, -3 );
			lua_setfield ( state, -2, "__index" );
		}
	}

	state.SetStackTop ( top + 1 );
	this->mUserdata.Hold ( state, -1, this->GetRefCount () == 0 );
	KGE_ASSERT ( !lua_isnil ( state, -1 ));
}

//----------------------------------------------------------------//
// Later script access to the userdata reaches the missing-object report.
// Destructors come here, where no Lua error may unwind: the userdata lets go
// of the object first, which allocates nothing, and when memory runs out it
// keeps its metatable, whose methods then find no object.
void KGELuaObject::DetachUserdata () {

	if ( this->mUserdata.IsNil ()) return;

	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	if ( state.IsNull () ) return;
	if ( this->mUserdata.Push ( state )) {
		ClearObjectHandle ( state, -1 );
		state.RunProtected ( "KGELuaObject: detaching a userdata", [ this ]( lua_State* L ) {
			KGELuaState protectedState ( L );
			this->mUserdata.Push ( protectedState );
			lua_newtable ( L );
			for ( const char* name : { "__index", "__newindex", "__tostring" }) {
				lua_pushcfunction ( L, MissingObjectHandler );
				lua_setfield ( L, -2, name );
			}
			lua_setmetatable ( L, -2 );
		});
	}
	this->mUserdata.Clear ();
}

//----------------------------------------------------------------//
void KGELuaObject::InstallCollectorHook ( lua_State* L ) {
	lua_pushcfunction ( L, LuaGC );
	luaJIT_setownerfinalizer ( L );
}

//----------------------------------------------------------------//
bool KGELuaObject::IsSingleton () {
	KGELuaClass* type = this->GetLuaClass ();
	return type && type->IsSingleton ();
}

//----------------------------------------------------------------//
void KGELuaObject::MakeUserdataStrong () {
	this->mUserdata.MakeStrong ();
}

//----------------------------------------------------------------//
int KGELuaObject::MissingObjectHandler ( lua_State* L ) {

	printf ( "----------------------------------------------------------------\n" );
	printf ( "ERROR: Attempt to access missing object instance.\n" );
	KGELuaState ( L ).WriteStackTrace ( nullptr, 1 );
	printf ( "\n" );
	return 0;
}

//----------------------------------------------------------------//
// A weak userdata the collector already took is made anew, after a full
// collection has run its finalizer. The object is held across that
// collection: a finalizer must not free an object that is being pushed. The
// hold goes with the scope, as memory running out in either unwinds it.
void KGELuaObject::PushUserdata ( KGELuaState& state ) {

	bool wasSet = !this->mUserdata.IsNil ();
	if ( this->mUserdata.Push ( state )) return;
	state.PopValues ( 1 );

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( wasSet && runtime ) {
		printf ( "Attempt to access KGELuaObject userdata tagged for garbage collection; running a full cycle of GC prior to reallocation.\n" );
		struct Held {
			KGELuaObject& mObject;
			explicit Held ( KGELuaObject& object ) : mObject ( object ) { object.Retain (); }
			~Held () { this->mObject.Release (); }
		} held ( *this );
		runtime->ForceFullCollect ();
		this->CreateUserdata ( state );
	}
	else {
		this->CreateUserdata ( state );
	}
	KGE_ASSERT ( !lua_isnil ( state, -1 ));
}

//----------------------------------------------------------------//
KGELuaStateGuard KGELuaObject::PushUserdataScoped () {

	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	if ( state.IsNull () ) return KGELuaStateGuard ();
	this->PushUserdata ( state );
	return state;
}

//----------------------------------------------------------------//
// Gives the instance a new member table (the deserializer's), keeping its
// private table.
void KGELuaObject::SetMemberTable ( KGELuaState& state, int index ) {

	KGE_ASSERT_TEXT ( !this->IsSingleton (), "!this->GetLuaClass ()->IsSingleton ()" );
	KGE_ASSERT_TEXT ( !this->mUserdata.IsNil (), "this->mUserdata" );
	KGE_ASSERT_TEXT ( !this->mMemberTable.IsNil (), "this->mMemberTable" );

	int absIndex = state.AbsoluteIndex ( index );
	if ( !lua_istable ( state, absIndex )) return;

	KGELuaStateGuard guard ( state );
	this->PushPrivateTable ( state );
	bool result = lua_istable ( state, -1 );
	KGE_ASSERT ( result );
	if ( !result ) return;
	if ( !this->mUserdata.Push ( state )) return;

	this->BindMemberTable ( state, absIndex );
	lua_pushvalue ( state, -2 );
	lua_setmetatable ( state, absIndex );
	lua_pushvalue ( state, absIndex );
	lua_setmetatable ( state, -2 );
	this->mMemberTable.HoldWeak ( state, absIndex );
}

//================================================================//
// KGELuaObject: tables
//================================================================//

//----------------------------------------------------------------//
void KGELuaObject::PushLuaClassTable ( KGELuaState& state ) {

	KGELuaClass* type = this->GetLuaClass ();
	if ( type ) {
		type->PushClassTable ( state );
		return;
	}
	state.PushNil ();
}

//----------------------------------------------------------------//
void KGELuaObject::PushMemberTable ( KGELuaState& state ) {
	KGE_ASSERT_TEXT ( !this->mMemberTable.IsNil (), "this->mMemberTable" );
	this->mMemberTable.Push ( state );
}

//----------------------------------------------------------------//
// Pushes nil when the object has no Lua face.
void KGELuaObject::PushPrivateTable ( KGELuaState& state ) {

	KGE_ASSERT_TEXT ( !this->mMemberTable.IsNil (), "this->mMemberTable" );
	if ( !this->mMemberTable.Push ( state )) return;

	bool result = lua_getmetatable ( state, -1 ) != 0;
	KGE_ASSERT ( result );
	if ( !result ) {
		state.PushNil ();
	}
	lua_remove ( state, -2 );
}

//================================================================//
// KGELuaObject: values kept on the object
//================================================================//

//----------------------------------------------------------------//
void KGELuaObject::ClearMemberRef ( KGELuaMemberRef& ref ) {

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( runtime && this->HasMemberRef ( ref ) && !this->mMemberTable.IsNil ()) {
		KGELuaStateGuard state = runtime->ScopedState ();
		this->PushPrivateTable ( state );
		if ( lua_istable ( state, -1 )) {
			luaL_unref ( state, -1, ref.mRefID );
		}
	}
	ref.mRefID = LUA_NOREF;
}

//----------------------------------------------------------------//
// A ref made in an earlier Lua face becomes none.
bool KGELuaObject::HasMemberRef ( KGELuaMemberRef& ref ) {
	if ( ref.mFace != this->mFace ) {
		ref.mRefID = LUA_NOREF;
	}
	return !ref.IsNil ();
}

//----------------------------------------------------------------//
bool KGELuaObject::PushMemberRef ( KGELuaState& state, KGELuaMemberRef& ref ) {

	if ( !this->HasMemberRef ( ref ) || this->mMemberTable.IsNil ()) {
		state.PushNil ();
		return false;
	}
	this->PushPrivateTable ( state );
	if ( !lua_istable ( state, -1 )) return false;

	lua_rawgeti ( state, -1, ref.mRefID );
	lua_remove ( state, -2 );
	return true;
}

//----------------------------------------------------------------//
void KGELuaObject::SetMemberRef ( KGELuaState& state, int index, KGELuaMemberRef& ref ) {

	int absIndex = state.AbsoluteIndex ( index );
	this->PushPrivateTable ( state );
	if ( !lua_istable ( state, -1 )) {
		state.PopValues ( 1 );
		return;
	}
	if ( this->HasMemberRef ( ref )) {
		luaL_unref ( state, -1, ref.mRefID );
	}
	lua_pushvalue ( state, absIndex );
	ref.mRefID = luaL_ref ( state, -2 );
	ref.mFace = this->mFace;
	state.PopValues ( 1 );
}

//================================================================//
// KGELuaObject: held objects
//================================================================//

//----------------------------------------------------------------//
void KGELuaObject::ReleaseMember ( KGELuaObject* other ) {

	if ( !other ) return;

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( runtime && this->HasMemberRef ( this->mRetainedMembers )) {
		KGELuaStateGuard state = runtime->ScopedState ();
		// A member without a userdata is not in the table.
		if ( this->PushMemberRef ( state, this->mRetainedMembers ) && lua_istable ( state, -1 ) && other->mUserdata.Push ( state )) {
			lua_pushnil ( state );
			lua_rawset ( state, -3 );
		}
	}
	other->Release ();
}

//----------------------------------------------------------------//
void KGELuaObject::RetainMember ( KGELuaObject* other ) {

	if ( !other ) return;
	other->Retain ();

	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	if ( state.IsNull () || this->mMemberTable.IsNil ()) return;
	if ( !this->HasMemberRef ( this->mRetainedMembers )) {
		lua_newtable ( state );
		this->SetMemberRef ( state, -1, this->mRetainedMembers );
		state.PopValues ( 1 );
	}
	if ( !this->PushMemberRef ( state, this->mRetainedMembers ) || !lua_istable ( state, -1 )) return;

	other->PushUserdata ( state );
	lua_pushvalue ( state, -1 );
	lua_rawset ( state, -3 );
}

//================================================================//
// KGELuaObject: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: obj:getClass ()
int KGELuaObject::_getClass ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELuaObject, "" )

	self->PushLuaClassTable ( state );
	return 1;
}

//----------------------------------------------------------------//
// lua: obj:getClassName ()
int KGELuaObject::_getClassName ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELuaObject, "" )

	state.PushString ( self->TypeName ());
	return 1;
}

//----------------------------------------------------------------//
// lua: obj:setInterface ( interface )
// Anything but a table is refused even with type checks off: it would become
// the metatable that every method lookup of the object goes through.
int KGELuaObject::_setInterface ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELuaObject, "UT" )

	if ( !state.IsOfType ( 2, LUA_TTABLE )) return 0;

	self->PushPrivateTable ( state );
	if ( !lua_istable ( state, -1 )) return 0;

	lua_pushvalue ( state, 2 );
	lua_setmetatable ( state, -2 );
	lua_pushvalue ( state, 2 );
	lua_setfield ( state, -2, "__index" );
	return 0;
}

//----------------------------------------------------------------//
// The collector's hook: the object goes with its userdata unless native code
// still retains it; then it lives on without a Lua face. The userdata lets go
// of the object first, so a script that calls the hook itself leaves a
// userdata that holds nothing rather than one that points at freed memory.
// The collector calls it for every face, whatever the metatable holds; a
// metatable without it is said once, as a script's finalizer there never
// runs. A face whose making ran out of memory before it got its metatable
// (the object never held it) is said once apart, and only when no line
// named that memory error (a script's pcall took it): one error, one line.
int KGELuaObject::LuaGC ( lua_State* L ) {

	KGELuaRuntime::CollectorScope collecting;
	KGELuaState state ( L );
	KGELuaObject* object = state.RawObjectAt ( 1 );
	if ( !object ) return 0;

	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	if ( runtime && !HasCollectorHook ( L, 1, LuaGC )) {
		bool cutShort = object->mUserdata.IsNil () && !HasMetatable ( L, 1 );
		bool unsaid = !cutShort || runtime->IsFaceCutShortUnsaid ();
		if ( unsaid && runtime->FirstNotice ( cutShort ? KGELuaRuntime::NOTICE_FACE_CUT_SHORT : KGELuaRuntime::NOTICE_COLLECTOR_HOOK_CHANGED )) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, cutShort ?
				"KGELuaObject: memory ran out while a %s's Lua face was made; the unfinished face is collected (said once)" :
				"KGELuaObject: a script changed the collector hook in a %s's metatable; engine objects keep their own (said once)",
				object->TypeName ());
		}
	}
	ClearObjectHandle ( state, 1 );

	// The member table goes with the face, and the references into it with
	// the face's count: letting go of one there would ask the VM for memory,
	// which a finalizer may not find.
	bool unretained = object->GetRefCount () == 0;
	object->mUserdata.Clear ();
	object->mMemberTable.Clear ();
	++object->mFace;

	if ( runtime ) {
		runtime->ForgetAllocTraceback ( object );
	}
	if ( unretained ) {
		delete object;
	}
	return 0;
}

//----------------------------------------------------------------//
// A field a script writes on an instance goes into its member table, except
// "__gc": that is the collector hook, and a script's value in its place left
// the object alive for ever under a finalizer that could fail in any
// allocation.
int KGELuaObject::LuaNewIndex ( lua_State* L ) {

	lua_settop ( L, 3 );
	if ( lua_type ( L, 1 ) != LUA_TUSERDATA || !lua_getmetatable ( L, 1 )) return 0;

	if ( lua_type ( L, 2 ) == LUA_TSTRING && strcmp ( lua_tostring ( L, 2 ), "__gc" ) == 0 ) {
		KGELuaObject* object = KGELuaState ( L ).RawObjectAt ( 1 );
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "%s.__gc: refused, the finalizer of an engine object is its own",
			object ? object->TypeName () : "object" );
		return 0;
	}
	lua_insert ( L, 2 );
	lua_settable ( L, 2 );
	return 0;
}

//----------------------------------------------------------------//
int KGELuaObject::LuaToString ( lua_State* L ) {

	KGELuaState state ( L );
	KGELuaObject* object = state.RawObjectAt ( 1 );
	if ( !object ) return 0;

	std::string name = object->TypeName ();
	if ( state.PushMethod ( 1, "getClassName" ) && state.DebugCall ( 1, 1, "an object's getClassName" ) == 0 ) {
		if ( lua_type ( state, -1 ) == LUA_TSTRING ) {
			name = lua_tostring ( state, -1 );
		}
		state.PopValues ( 1 );
	}
	lua_pushfstring ( state, "%p <%s>", ( void* )object, name.c_str ());
	return 1;
}
