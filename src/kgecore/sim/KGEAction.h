#ifndef KGE_ACTION_H
#define KGE_ACTION_H

#include "kgecore/sim/KGEBlocker.h"
#include "kgecore/sim/KGEChildRuns.h"
#include "kgecore/core/KGEEventSource.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/util/USLinkedList.h"

#include <array>
#include <memory>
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

	// Whether the walk offers the action to its parent's runs: actions that
	// can join are offered after an update until an offer is refused or
	// taken, and again once anything about them changes (LeaveRun).
	enum : u8 {
		RUNS_NEVER,
		RUNS_OFFER,
		RUNS_OFFERED,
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
	u8              mRunOffer = RUNS_NEVER;
	u32             mPass = 0;
	float           mThrottle = 1.0f;
	u32             mRunSlot = KGEChildRuns::NO_SLOT;   // its record in the parent's runs
	u32             mPassUpdate = 0;        // the manager's update that mPass belongs to
	KGEAction*      mParent = nullptr;
	ChildLink       mLink { this };
	ChildList       mChildren;
	ChildLink*      mChildIt = nullptr;     // the next child to visit while updating
	std::unique_ptr < KGEChildRuns > mChildRuns;

	// One entry for every value of mActionType, so the update reads its entry
	// without a range test; only the first TOTAL_ACTIONTYPES ever change.
	static constexpr u32 TYPE_ENTRIES = 256;
	static bool     sPausedByType [ TYPE_ENTRIES ];
	static std::array < float, TYPE_ENTRIES > sTimeScaleByType;

	//----------------------------------------------------------------//
	bool            IsAncestorOrSelf        ( const KGEAction* action ) const;
	void            LeaveParent             ();
	void            DropRunRecord           ( bool listed );
	void            OfferRunsAgain          () {
		if ( this->mRunOffer == RUNS_OFFERED ) {
			this->mRunOffer = RUNS_OFFER;
		}
	}
	// Steps the run of joined children from the child on; answers whether
	// it did, the iterator then after the run's last child.
	bool            StepChildRun            ( KGEAction& child, float step );
	void            ProfiledUpdate          ( float step );
	// New, to run first in the manager's next pass (pass 0 without one).
	void            TakeNextPass            ( KGEActionMgr* actionMgr );
	bool            WaitsForLaterPass       ( const KGEActionMgr* actionMgr, u32 pass ) const;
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
	// Offered to actions that can join runs (JoinsRuns) by the walk.
	virtual void    OfferToRuns             ( KGEAction& parent );

	bool            Attach                  ( KGEAction* parent );
	void            ClearChildren           ();
	void            Detach                  () { this->Attach ( nullptr ); }
	u8              GetActionType           () const { return this->mActionType; }
	KGEChildRuns*   GetChildRuns            () const { return this->mChildRuns.get (); }
	KGEAction*      GetParent               () const { return this->mParent; }
	u32             GetPass                 () const { return this->mPass; }
	u32             GetRunSlot              () const { return this->mRunSlot; }
	float           GetThrottle             () const { return this->mThrottle; }
	bool            IsActive                () const { return this->mParent != nullptr; }
	bool            IsBusy                  ();
	bool            IsCurrent               () const;
	bool            IsNew                   () const { return this->mNew; }
	bool            IsPaused                () const { return this->mIsPaused || sPausedByType [ this->mActionType ]; }
	bool            IsPausedFlag            () const { return this->mIsPaused; }
	u32             CountChildren           () const { return this->mChildren.Count (); }
	// The record of a joined action changes as nothing else about it does:
	// it leaves its run, and joins again after its next update if it can.
	void            LeaveRun                () {
		this->OfferRunsAgain ();
		this->DropRunRecord ( true );
	}
	// The previous child in the parent's list, if any.
	KGEAction*      PreviousSibling         () const;
	void            SetActionType           ( u8 type );
	void            SetChildRuns            ( KGEChildRuns* runs ) { this->mChildRuns.reset ( runs ); }
	void            JoinsRuns               () { this->mRunOffer = RUNS_OFFER; }
	void            SetPaused               ( bool paused );
	void            SetRunSlot              ( u32 slot ) { this->mRunSlot = slot; }
	void            SetThrottle             ( float throttle );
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
