#ifndef KGE_NODE_MGR_H
#define KGE_NODE_MGR_H

#include "kgecore/KGEObject.h"

//================================================================//
// KGENodeMgr
//================================================================//
// The context's runner of scheduled dependency updates; it has no Lua class.
class KGENodeMgr :
	public virtual KGEObject {
public:

	// Runs the scheduled dependency updates; there are none yet.
	void            Update                  ();

	                KGENodeMgr              ();
	const char*     TypeName                () const override { return "KGENodeMgr"; }
};

#endif
