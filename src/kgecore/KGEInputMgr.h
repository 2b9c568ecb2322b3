#ifndef KGE_INPUT_MGR_H
#define KGE_INPUT_MGR_H

#include "kgecore/KGELuaClass.h"

//================================================================//
// KGEInputMgr
//================================================================//
// The context's input queue.
class KGEInputMgr :
	public KGEGlobalClass < KGEInputMgr, KGELuaObject > {
public:

	KGE_LUA_SINGLETON_CLASS ( KGEInputMgr )

	// Replays the queued input into the sensors; nothing is queued yet.
	void            Update                  ();

	                KGEInputMgr             ();
};

#endif
