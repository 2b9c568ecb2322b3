#ifndef KGE_ACTION_H
#define KGE_ACTION_H

#include "kgecore/sim/KGEBlocker.h"
#include "kgecore/core/KGEEventSource.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/util/USLinkedList.h"

#include <array>
#include <string>

class KGEActionMgr;

// gcc guesses at the target of a virtual call it can see a body for; other
// compilers know no such switch.
#if defined ( __GNUC__ ) && !defined ( __clang__ )
	#define KGE_NO_SPECULATIVE_DEVIRTUALIZATION __attribute__(( optimize ( "no-devirtualize-speculatively" )))
#else
	#define KGE_NO_SPECULATIVE_DEVIRTUALIZATION
#endif

//================================================================//
// KGEAction
//================================================================//
// A node of the action tree: whatever must work every simulation step. An
// action updates itself, then its children, scaling the step on the way
// down; it can be paused alone or by type, throttled, blocked on another
// action and stopped. A stopped action leaves the tree and tells its
// EVENT_STOP listener.
class KGEAction :
	public KGEBlocker,
	public KGEInstanceEventSource {
public:

	typedef USLinkedList < KGEAction* > ChildList;
	typedef ChildList::Node ChildLink;

	enum {
		EVENT_STOP,
	};

	enum {
		ACTIONTYPE_GAMEPLAY,
		ACTIONTYPE_UI,
		TOTAL_ACTIONTYPES,
	};

private:

	// What every update reads comes first, to share the object's first lines.
	bool            mNew = true;
	bool            mIsPaused = false;
	u8              mActionType = ACTIONTYPE_GAMEPLAY;
	u32             mPass = 0;
	float           mThrottle = 1.0f;
	KGEAction*      mParent = nullptr;
	ChildLink       mLink { this };
	ChildList       mChildren;
	ChildLink*      mChildIt = nullptr;     // the next child to visit while updating

	// One entry for every value of mActionType, so the update reads its entry
	// without a range test; only the first TOTAL_ACTIONTYPES ever change.
	static constexpr u32 TYPE_ENTRIES = 256;
	static bool     sPausedByType [ TYPE_ENTRIES ];
	static std::array < float, TYPE_ENTRIES > sTimeScaleByType;

	//----------------------------------------------------------------//
	bool            IsAncestorOrSelf        ( const KGEAction* action ) const;
	void            LeaveParent             ();
	void            ProfiledUpdate          ( float step );
	// The pass test as a constant: a walk under a new action has none.
	// OnUpdate and IsDone are overridden by nearly every action, so the walk
	// calls them straight through the table, without guessing at the base
	// versions first.
	template < bool CHECK_PASS >
	KGE_NO_SPECULATIVE_DEVIRTUALIZATION
	void            UpdateChildren          ( KGEActionMgr* actionMgr, float step, u32 pass );
	void            UpdateInline            ( KGEActionMgr* actionMgr, float step, u32 pass, bool checkPass );

	//----------------------------------------------------------------//
	static int      _addChild               ( lua_State* L );
	static int      _attach                 ( lua_State* L );
	static int      _clear                  ( lua_State* L );
	static int      _detach                 ( lua_State* L );
	static int      _isActive               ( lua_State* L );
	static int      _isBusy                 ( lua_State* L );
	static int      _isDone                 ( lua_State* L );
	static int      _pause                  ( lua_State* L );
	static int      _setType                ( lua_State* L );
	static int      _start                  ( lua_State* L );
	static int      _stop                   ( lua_State* L );
	static int      _throttle               ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEAction )

	//----------------------------------------------------------------//
	// in slot order, after OnUnblock
	void            OnUnblock               () override;
	virtual void    OnStart                 ();
	virtual void    OnStop                  ();
	virtual void    OnUpdate                ( float step );
	virtual void    GetDebugInfo            ( std::string& info );
	virtual bool    IsDone                  ();

	bool            Attach                  ( KGEAction* parent );
	void            ClearChildren           ();
	void            Detach                  () { this->Attach ( nullptr ); }
	u8              GetActionType           () const { return this->mActionType; }
	KGEAction*      GetParent               () const { return this->mParent; }
	u32             GetPass                 () const { return this->mPass; }
	float           GetThrottle             () const { return this->mThrottle; }
	bool            IsActive                () const { return this->mParent != nullptr; }
	bool            IsBusy                  ();
	bool            IsCurrent               () const;
	bool            IsNew                   () const { return this->mNew; }
	bool            IsPaused                () const { return this->mIsPaused || sPausedByType [ this->mActionType ]; }
	bool            IsPausedFlag            () const { return this->mIsPaused; }
	u32             CountChildren           () const { return this->mChildren.Count (); }
	void            SetActionType           ( u8 type ) { this->mActionType = type; }
	void            SetPaused               ( bool paused ) { this->mIsPaused = paused; }
	void            SetThrottle             ( float throttle ) { this->mThrottle = throttle; }
	void            Start                   ();
	void            Stop                    ();
	// One pass over the action and its subtree, run by the context's action
	// manager (null without one).
	void            Update                  ( KGEActionMgr* actionMgr, float step, u32 pass, bool checkPass );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	// the process-wide tables by action type; other types are refused
	static float    GetTimeScaleByType      ( u32 type ) { return type < TOTAL_ACTIONTYPES ? sTimeScaleByType [ type ] : 1.0f; }
	static bool     IsPausedByType          ( u32 type ) { return type < TOTAL_ACTIONTYPES ? sPausedByType [ type ] : false; }
	static void     SetPausedByType         ( u32 type, bool paused );
	static void     SetTimeScaleByType      ( u32 type, float scale );

	                KGEAction               ();
	                ~KGEAction              () override;
};

#endif
