#include "kgecore/lua/KGELuaRef.h"
#include "kgecore/core/KGEGlobals.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "zlcore/ZLAssert.h"
#include "zlcore/ZLMemoryReserve.h"

#include <new>

namespace {

// The registry key of StoreValue's function, made with the first table.
char sStoreKey = 0;

//----------------------------------------------------------------//
// Called protected with ( table, id, value ): table [ id ] = value, raw.
int StoreValue ( lua_State* L ) {
	lua_settop ( L, 3 );
	lua_rawset ( L, 1 );
	return 0;
}

//----------------------------------------------------------------//
// The context's runtime while its VM is open; references outliving it only reset.
KGELuaRuntime* OpenRuntime () {
	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	return runtime && runtime->IsOpen () ? runtime : nullptr;
}

} // namespace

//================================================================//
// KGELuaRefTable
//================================================================//

//----------------------------------------------------------------//
// Refills the free stack with the next chunk of ids, lowest on top. When the
// larger stack cannot be made (the allocation throws), Resize keeps the old
// one and the table still counts every id it handed out.
u32 KGELuaRefTable::AllocId () {

	if ( this->mRefIDStackTop == 0 ) {
		u32 currentSize = this->mFreeIDs.Size ();
		KGE_ASSERT_FATAL ( currentSize <= ( MAX_REF_ID - REFID_CHUNK_SIZE ));

		this->mFreeIDs.Resize ( currentSize + REFID_CHUNK_SIZE );
		for ( u32 i = 0; i < REFID_CHUNK_SIZE; ++i ) {
			this->mFreeIDs [ i ] = currentSize + REFID_CHUNK_SIZE - i;
		}
		this->mRefIDStackTop = REFID_CHUNK_SIZE;
	}
	return this->mFreeIDs [ --this->mRefIDStackTop ];
}

//----------------------------------------------------------------//
void KGELuaRefTable::Clear ( lua_State* state ) {

	if ( this->mTableID != LUA_NOREF && state ) {
		luaL_unref ( state, LUA_REGISTRYINDEX, this->mTableID );
	}
	this->mTableID = LUA_NOREF;
	this->mFreeIDs.Clear ();
	this->mRefIDStackTop = 0;
}

//----------------------------------------------------------------//
void KGELuaRefTable::Init ( lua_State* state, bool weak ) {

	lua_pushlightuserdata ( state, &sStoreKey );
	lua_pushcfunction ( state, StoreValue );
	lua_rawset ( state, LUA_REGISTRYINDEX );

	lua_newtable ( state );
	if ( weak ) {
		lua_newtable ( state );
		lua_pushstring ( state, "kv" );
		lua_setfield ( state, -2, "__mode" );
		lua_setmetatable ( state, -2 );
	}
	this->mTableID = luaL_ref ( state, LUA_REGISTRYINDEX );
}

//----------------------------------------------------------------//
void KGELuaRefTable::InitStrong ( lua_State* state ) {
	this->Init ( state, false );
}

//----------------------------------------------------------------//
void KGELuaRefTable::InitWeak ( lua_State* state ) {
	this->Init ( state, true );
}

//----------------------------------------------------------------//
void KGELuaRefTable::PushTable ( lua_State* state ) {
	lua_rawgeti ( state, LUA_REGISTRYINDEX, this->mTableID );
}

//----------------------------------------------------------------//
void KGELuaRefTable::PushValue ( lua_State* state, u32 id ) {

	KGE_ASSERT ( this->mTableID != LUA_NOREF );
	if ( this->mTableID == LUA_NOREF ) {
		lua_pushnil ( state );
		return;
	}
	this->PushTable ( state );
	lua_rawgeti ( state, -1, ( int )id );
	lua_remove ( state, -2 );
}

//----------------------------------------------------------------//
u32 KGELuaRefTable::Ref ( lua_State* state, int index ) {

	KGE_ASSERT_FATAL ( this->mTableID != LUA_NOREF );

	int absIndex = index < 0 ? lua_gettop ( state ) + index + 1 : index;
	u32 id = this->AllocId ();

	this->PushTable ( state );
	lua_pushvalue ( state, absIndex );
	lua_rawseti ( state, -2, ( int )id );
	lua_pop ( state, 1 );
	return id;
}

//----------------------------------------------------------------//
// The store runs in a protected call whose function was made with the table,
// so nothing is allocated before the protection; a refused id goes back on
// the free stack, which has room for every id handed out.
u32 KGELuaRefTable::TryRef ( lua_State* state, int index ) noexcept {

	if ( this->mTableID == LUA_NOREF ) return 0;

	int absIndex = index < 0 ? lua_gettop ( state ) + index + 1 : index;
	u32 id = 0;
	try {
		id = this->AllocId ();
	}
	catch ( const std::bad_alloc& ) {
		ZLMemoryReserve::RanOut ();
		return 0;
	}

	lua_pushlightuserdata ( state, &sStoreKey );
	lua_rawget ( state, LUA_REGISTRYINDEX );
	this->PushTable ( state );
	lua_pushinteger ( state, ( lua_Integer )id );
	lua_pushvalue ( state, absIndex );
	if ( lua_pcall ( state, 3, 0, 0 ) == 0 ) return id;

	lua_pop ( state, 1 );
	this->mFreeIDs [ this->mRefIDStackTop++ ] = id;
	ZLMemoryReserve::RanOut ();
	return 0;
}

//----------------------------------------------------------------//
// An id this table never handed out (one held across a restart of the VM)
// is refused: the free stack only has room for ids it gave.
void KGELuaRefTable::Unref ( lua_State* state, u32 id ) {

	KGE_ASSERT ( this->mTableID != LUA_NOREF );
	bool known = id > 0 && id <= this->mFreeIDs.Size () && this->mRefIDStackTop < this->mFreeIDs.Size ();
	KGE_ASSERT ( known );
	if ( this->mTableID == LUA_NOREF || !known ) return;

	this->PushTable ( state );
	lua_pushnil ( state );
	lua_rawseti ( state, -2, ( int )id );
	lua_pop ( state, 1 );

	this->mFreeIDs [ this->mRefIDStackTop++ ] = id;
}

//================================================================//
// KGELuaRef
//================================================================//

//----------------------------------------------------------------//
void KGELuaRef::Alias ( const KGELuaRef& other ) {
	this->Clear ();
	this->mID = other.mID;
	this->mWeak = other.mWeak;
	this->mOwns = false;
}

//----------------------------------------------------------------//
void KGELuaRef::Clear () {

	KGELuaRuntime* runtime = OpenRuntime ();
	if ( runtime && this->mID != LUA_NOREF && this->mOwns ) {
		KGELuaStateGuard state = runtime->ScopedState ();
		runtime->GetRefTable ( this->mWeak ).Unref ( state, ( u32 )this->mID );
	}
	this->mID = LUA_NOREF;
	this->mOwns = false;
}

//----------------------------------------------------------------//
void KGELuaRef::Hold ( KGELuaState& state, int index, bool weak ) {

	this->Clear ();
	this->mWeak = weak;
	if ( lua_isnil ( state, index )) return;

	KGELuaRuntime* runtime = OpenRuntime ();
	KGE_ASSERT ( runtime );
	if ( !runtime ) return;

	this->mID = ( s32 )runtime->GetRefTable ( weak ).Ref ( state, index );
	this->mOwns = true;
}

//----------------------------------------------------------------//
void KGELuaRef::HoldStrong ( KGELuaState& state, int index ) {
	this->Hold ( state, index, false );
}

//----------------------------------------------------------------//
void KGELuaRef::HoldWeak ( KGELuaState& state, int index ) {
	this->Hold ( state, index, true );
}

//----------------------------------------------------------------//
void KGELuaRef::MakeStrong () {
	if ( this->mWeak && !this->IsNil ()) {
		this->Move ( false );
	}
}

//----------------------------------------------------------------//
void KGELuaRef::MakeWeak () {
	if ( !this->mWeak && !this->IsNil ()) {
		this->Move ( true );
	}
}

//----------------------------------------------------------------//
// Moves the id to the other table, keeping the value. Native code lets go of
// objects and takes them again anywhere in the frame, also right after memory
// ran out, so nothing here may throw or raise: when the other table has no
// room the value stays where it is (a released object's userdata stays
// strong, a retained one's weak) and the frame point decides on the memory.
void KGELuaRef::Move ( bool weak ) {

	KGELuaRuntime* runtime = OpenRuntime ();
	if ( !runtime ) {
		this->mWeak = weak;
		return;
	}

	KGELuaStateGuard state = runtime->ScopedState ();
	KGELuaRefTable& from = runtime->GetRefTable ( this->mWeak );
	from.PushValue ( state, ( u32 )this->mID );
	u32 id = runtime->GetRefTable ( weak ).TryRef ( state, -1 );
	if ( !id ) return;

	from.Unref ( state, ( u32 )this->mID );
	this->mID = ( s32 )id;
	this->mWeak = weak;
}

//----------------------------------------------------------------//
// A weak value that was collected reads as nil and empties the reference.
bool KGELuaRef::Push ( KGELuaState& state ) {

	KGELuaRuntime* runtime = OpenRuntime ();
	if ( this->IsNil () || !runtime ) {
		lua_pushnil ( state );
		return false;
	}

	runtime->GetRefTable ( this->mWeak ).PushValue ( state, ( u32 )this->mID );
	if ( !lua_isnil ( state, -1 )) return true;

	this->Clear ();
	return false;
}

//----------------------------------------------------------------//
KGELuaStateGuard KGELuaRef::PushScoped () {

	KGE_ASSERT ( !this->IsNil ());
	KGELuaRuntime* runtime = OpenRuntime ();
	if ( !runtime ) return KGELuaStateGuard ();

	KGELuaStateGuard state = runtime->ScopedState ();
	this->Push ( state );
	return state;
}

//----------------------------------------------------------------//
void KGELuaRef::Take ( KGELuaRef& other ) {
	this->Clear ();
	this->mID = other.mID;
	this->mOwns = other.mOwns;
	this->mWeak = other.mWeak;
	other.mOwns = false;
}
