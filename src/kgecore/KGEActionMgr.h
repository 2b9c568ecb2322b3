#ifndef KGE_ACTION_MGR_H
#define KGE_ACTION_MGR_H

#include "kgecore/KGELuaClass.h"

//================================================================//
// KGEActionMgr
//================================================================//
// The context's action tree.
class KGEActionMgr :
	public KGEGlobalClass < KGEActionMgr, KGELuaObject > {
public:

	KGE_LUA_SINGLETON_CLASS ( KGEActionMgr )

	// Runs the action tree once; it is empty yet.
	void            Update                  ();

	                KGEActionMgr            ();
};

#endif
