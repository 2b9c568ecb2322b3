#ifndef KGE_ACTION_MGR_H
#define KGE_ACTION_MGR_H

#include "kgecore/lua/KGELuaClass.h"

class KGEAction;

//================================================================//
// KGEActionMgr
//================================================================//
// Owns the root of the context's action tree and runs the tree once per
// simulation step, in as many passes as it takes for actions started or
// released during the step to get their first, zero-length update in it.
class KGEActionMgr :
	public KGEGlobalClass < KGEActionMgr, KGELuaObject > {
private:

	u32                         mPass = NO_PASS;
	u32                         mTotalPasses = 0;
	u32                         mUpdateCount = 0;       // updates begun; a pass belongs to one
	bool                        mProfilingEnabled = false;
	bool                        mThreadInfoEnabled = false;
	KGELuaSharedPtr < KGEAction > mRoot;
	KGEAction*                  mCurrentAction = nullptr;

	//----------------------------------------------------------------//
	static int      _getRoot                ( lua_State* L );
	static int      _pauseByType            ( lua_State* L );
	static int      _setProfilingEnabled    ( lua_State* L );
	static int      _setRoot                ( lua_State* L );
	static int      _setThreadInfoEnabled   ( lua_State* L );
	static int      _setTimeScaleByType     ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( KGEActionMgr )

	static constexpr u32 NO_PASS = 0xffffffff;

	//----------------------------------------------------------------//
	KGEAction&      AffirmRoot              ();
	KGEAction*      GetCurrentAction        () const { return this->mCurrentAction; }
	u32             GetPass                 () const { return this->mPass; }
	KGEAction*      GetRoot                 () const { return this->mRoot.Get (); }
	u32             GetTotalPasses          () const { return this->mTotalPasses; }
	u32             GetUpdateCount          () const { return this->mUpdateCount; }
	bool            IsProfilingEnabled      () const { return this->mProfilingEnabled; }
	bool            IsThreadInfoEnabled     () const { return this->mThreadInfoEnabled; }
	// The pass in which an action attached or released now runs first.
	u32             NextPass                ();
	void            SetCurrentAction        ( KGEAction* action ) { this->mCurrentAction = action; }
	void            SetProfilingEnabled     ( bool enabled ) { this->mProfilingEnabled = enabled; }
	void            SetRoot                 ( KGEAction* root );
	void            SetThreadInfoEnabled    ( bool enabled ) { this->mThreadInfoEnabled = enabled; }
	void            Update                  ( float step );

	void            RegisterClassTable      ( KGELuaState& state ) override;

	                KGEActionMgr            ();
	                ~KGEActionMgr           () override;
};

#endif
