#ifndef KGE_LUA_OBJECT_H
#define KGE_LUA_OBJECT_H

#include "kgecore/lua/KGELuaRef.h"
#include "kgecore/core/KGEObject.h"
#include "zlcore/ZLAssert.h"

class KGEDeserializer;
class KGELuaClass;
class KGELuaObject;
class KGESerializer;

//================================================================//
// KGELuaMemberRef
//================================================================//
// The id of one value kept in its owner's private Lua table. The owner stores
// and removes the value; the reference itself releases nothing. An id only
// counts for the Lua face it was made in: a face the collector took away
// takes its private table, and its ids, with it.
class KGELuaMemberRef {
private:

	friend class KGELuaObject;
	s32             mRefID = LUA_NOREF;
	u32             mFace = 0;

public:

	bool            IsNil           () const { return this->mRefID == LUA_NOREF; }
};

//================================================================//
// KGELuaObject
//================================================================//
// Base of every engine object a script can see. Its Lua face is a userdata
// whose metatable (the member table) holds the script's fields; that table's
// metatable (the private table) holds Lua values kept for native code and
// leads to the interface table of the class. The userdata is held strongly
// while native code retains the object and weakly otherwise, so the Lua
// collector decides once native code lets go. Its finalizer is the engine's:
// a script's write of "__gc" on an instance is logged and refused, and the
// userdata is owned (luaJIT_ownudata), so the collector calls the engine's
// hook whatever a script does to the member table or the metatable.
class KGELuaObject :
	public KGEObject {
private:

	// The counted object is a plain base: it shares the Lua object's table
	// pointer, and in a class deriving from the Lua object the retain count
	// (which the action walk and the node manager touch every step) lies
	// next to that class's own fields.

	KGELuaMemberRef     mRetainedMembers;
	KGELuaRef           mMemberTable;
	KGELuaRef           mUserdata;
	u32                 mFace = 0;          // counts the Lua faces the object lost

	//----------------------------------------------------------------//
	void            BindMemberTable         ( KGELuaState& state, int index );

	//----------------------------------------------------------------//
	static int      _getClass               ( lua_State* L );
	static int      _getClassName           ( lua_State* L );
	static int      _setInterface           ( lua_State* L );
	static int      LuaGC                   ( lua_State* L );
	static int      LuaNewIndex             ( lua_State* L );
	static int      LuaToString             ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	void            OnRelease               ( u32 count ) override;
	void            OnRetain                ( u32 count ) override;

public:

	friend class KGELuaClass;

	//----------------------------------------------------------------//
	// in slot order; every scriptable class keeps it
	virtual KGELuaClass*    GetLuaClass             ();
	virtual void            RegisterClassTable      ( KGELuaState& state );
	virtual void            RegisterInterfaceTable  ( KGELuaState& state );
	virtual void            ReadSerialized          ( KGELuaState& state, KGEDeserializer& deserializer );
	virtual void            WriteSerialized         ( KGELuaState& state, KGESerializer& serializer );

	// the Lua face
	void            CreateUserdata          ( KGELuaState& state );
	void            DetachUserdata          ();
	bool            HasUserdata             () const { return !this->mUserdata.IsNil (); }
	bool            IsSingleton             ();
	void            MakeUserdataStrong      ();
	void            PushUserdata            ( KGELuaState& state );
	KGELuaStateGuard PushUserdataScoped     ();
	void            SetMemberTable          ( KGELuaState& state, int index );
	static int      MissingObjectHandler    ( lua_State* L );
	// Makes the collector hook the VM's finalizer of owned userdata.
	static void     InstallCollectorHook    ( lua_State* L );

	// tables
	void            PushLuaClassTable       ( KGELuaState& state );
	void            PushMemberTable         ( KGELuaState& state );
	void            PushPrivateTable        ( KGELuaState& state );

	// values kept on the object
	void            ClearMemberRef          ( KGELuaMemberRef& ref );
	bool            HasMemberRef            ( KGELuaMemberRef& ref );
	bool            PushMemberRef           ( KGELuaState& state, KGELuaMemberRef& ref );
	void            SetMemberRef            ( KGELuaState& state, int index, KGELuaMemberRef& ref );

	// other scriptable objects this one holds
	void            ReleaseMember           ( KGELuaObject* other );
	void            RetainMember            ( KGELuaObject* other );

	                KGELuaObject            ();
	                ~KGELuaObject           () override;
};

// A cache line: the counted object's four words, then the Lua object's own,
// the last four bytes spare for the deriving class.
static_assert ( sizeof ( KGELuaObject ) == 64, "a Lua object's base is one cache line" );

//================================================================//
// KGELuaSharedPtr
//================================================================//
// One scriptable object held by a scriptable owner: retained natively and
// kept reachable from the owner's Lua face. Owners set every shared pointer
// to null through themselves before they die.
template < typename TYPE >
class KGELuaSharedPtr {
private:

	TYPE*           mObject = nullptr;

public:

	//----------------------------------------------------------------//
	TYPE* Get () const {
		return this->mObject;
	}

	//----------------------------------------------------------------//
	// The new object is retained before the old one is released, so replacing
	// an object by one it holds never frees the newcomer.
	void Set ( KGELuaObject& owner, TYPE* object ) {
		if ( object == this->mObject ) return;
		owner.RetainMember ( object );
		owner.ReleaseMember ( this->mObject );
		this->mObject = object;
	}

	//----------------------------------------------------------------//
	KGELuaSharedPtr () = default;
	KGELuaSharedPtr ( const KGELuaSharedPtr& ) = delete;
	KGELuaSharedPtr& operator = ( const KGELuaSharedPtr& ) = delete;

	~KGELuaSharedPtr () {
		KGE_ASSERT ( !this->mObject );
	}
};

//----------------------------------------------------------------//
// The object of a full userdata at the index, or of the userdata in the
// "_UserData" field of a table there, as a TYPE; null for anything else.
template < typename TYPE >
TYPE* KGELuaState::GetObjectArg ( int index, bool report ) {

	KGELuaObject* object = this->RawObjectAt ( index );
	if ( !object && this->IsOfType ( index, LUA_TTABLE ) && this->PushFieldOfType ( index, "_UserData", LUA_TUSERDATA )) {
		object = this->RawObjectAt ( -1 );
		this->PopValues ( 1 );
	}
	if ( !object ) return nullptr;

	TYPE* cast = RTTITypeRecord::AsTypeOf < TYPE >( object );
	if ( !cast && report ) {
		this->ReportBadCast ( index, object->TypeName ());
	}
	return cast;
}

#endif
