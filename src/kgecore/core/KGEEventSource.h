#ifndef KGE_EVENT_SOURCE_H
#define KGE_EVENT_SOURCE_H

#include "kgecore/core/KGEGlobals.h"
#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/lua/KGELuaObject.h"

//================================================================//
// KGEEventSource
//================================================================//
// A native object to which scripts attach one Lua listener per event id
// (t [ id ] = listener); native code calls the listener when the event
// happens. Where the listener table lives is up to the two forms below.
class KGEEventSource :
	public virtual KGELuaObject {
protected:

	//----------------------------------------------------------------//
	static int      _setListener            ( lua_State* L );

public:

	//----------------------------------------------------------------//
	virtual void    AffirmListenerTable     ( KGELuaState& state ) = 0;
	// False, with nothing pushed, while there is no listener table.
	virtual bool    PushListenerTable       ( KGELuaState& state ) = 0;

	bool            PushListener            ( u32 eventID, KGELuaState& state );
	bool            PushListenerAndSelf     ( u32 eventID, KGELuaState& state );
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	void            SetListenerFromArgs     ( lua_State* L, int index );

	                KGEEventSource          ();
};

//================================================================//
// KGEInstanceEventSource
//================================================================//
// Keeps its listeners in the object's private table, so they live and die
// with the object's Lua side.
class KGEInstanceEventSource :
	public KGEEventSource {
private:

	KGELuaMemberRef     mListenerTable;

public:

	//----------------------------------------------------------------//
	void            AffirmListenerTable     ( KGELuaState& state ) override;
	bool            PushListenerTable       ( KGELuaState& state ) override;

	                KGEInstanceEventSource  ();
};

//================================================================//
// KGEGlobalEventSource
//================================================================//
// The base of singletons that send events: the listeners are held strongly.
class KGEGlobalEventSource :
	public KGEEventSource {
private:

	KGELuaRef           mListenerTable;

protected:

	//----------------------------------------------------------------//
	// lua: Singleton.setListener ( eventID, listener ) or Singleton:setListener ( ... )
	// The class function of singletons that offer one; no type letters.
	template < typename TYPE >
	static int _setListenerOf ( lua_State* L ) {
		KGE_LUA_SETUP_SINGLETON ( TYPE, "" )

		if ( state.IsOfType ( 1, LUA_TNUMBER )) {
			self->SetListenerFromArgs ( L, 1 );
		}
		return 0;
	}

public:

	//----------------------------------------------------------------//
	void            AffirmListenerTable     ( KGELuaState& state ) override;
	bool            PushListenerTable       ( KGELuaState& state ) override;

	                KGEGlobalEventSource    ();
	                ~KGEGlobalEventSource   () override;
};

#endif
