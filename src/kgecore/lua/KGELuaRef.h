#ifndef KGE_LUA_REF_H
#define KGE_LUA_REF_H

#include "kgecore/lua/KGELuaState.h"
#include "uslscore/util/USLeanArray.h"

//================================================================//
// KGELuaRefTable
//================================================================//
// One registry table of referenced values with its pool of integer ids. Ids
// come from a free stack refilled 1024 at a time, lowest id on top.
class KGELuaRefTable {
private:

	s32                 mTableID = LUA_NOREF;
	USLeanArray < u32 > mFreeIDs;           // size: ids handed out so far
	u32                 mRefIDStackTop = 0; // free ids on the stack

	//----------------------------------------------------------------//
	void            Init            ( lua_State* state, bool weak );
	void            PushTable       ( lua_State* state );

public:

	static constexpr u32 REFID_CHUNK_SIZE = 1024;
	static constexpr u32 MAX_REF_ID = 0xffffffff;

	//----------------------------------------------------------------//
	u32             AllocId         ();
	void            Clear           ( lua_State* state );
	u32             CountIds        () const { return this->mFreeIDs.Size (); }
	void            InitStrong      ( lua_State* state );
	void            InitWeak        ( lua_State* state );
	bool            IsReady         () const { return this->mTableID != LUA_NOREF; }
	void            PushValue       ( lua_State* state, u32 id );
	u32             Ref             ( lua_State* state, int index );
	// Ref where nothing may throw or raise: 0, with the table as it was and
	// memory said to have run out, when no id or no room for it is had.
	u32             TryRef          ( lua_State* state, int index ) noexcept;
	void            Unref           ( lua_State* state, u32 id );
};

//================================================================//
// KGELuaRef
//================================================================//
// A strong or weak hold on a Lua value by id in one of the runtime's tables.
// Exactly one owning reference exists per id; aliases read it without owning.
class KGELuaRef {
private:

	s32             mID = LUA_NOREF;
	bool            mOwns = false;
	bool            mWeak = false;

	//----------------------------------------------------------------//
	void            Move            ( bool weak );

public:

	//----------------------------------------------------------------//
	void            Alias           ( const KGELuaRef& other );
	void            Clear           ();
	s32             GetID           () const { return this->mID; }
	void            Hold            ( KGELuaState& state, int index, bool weak );
	void            HoldStrong      ( KGELuaState& state, int index );
	void            HoldWeak        ( KGELuaState& state, int index );
	bool            IsNil           () const { return this->mID == LUA_NOREF; }
	bool            IsWeak          () const { return this->mWeak; }
	void            MakeStrong      ();
	void            MakeWeak        ();
	bool            Push            ( KGELuaState& state );
	KGELuaStateGuard PushScoped     ();
	void            Take            ( KGELuaRef& other );

	                KGELuaRef       () = default;
	// The taking constructor: empty, then takes the other's value as Take does.
	                KGELuaRef       ( KGELuaRef&& other ) { this->Take ( other ); }
	                KGELuaRef       ( const KGELuaRef& ) = delete;
	KGELuaRef&      operator =      ( const KGELuaRef& ) = delete;
	                ~KGELuaRef      () { this->Clear (); }
};

#endif
