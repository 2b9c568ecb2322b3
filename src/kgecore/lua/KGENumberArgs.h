#ifndef KGE_NUMBER_ARGS_H
#define KGE_NUMBER_ARGS_H

#include "kgecore/lua/KGELuaState.h"

//================================================================//
// KGENumberArgs
//================================================================//
// The check of optional number arguments: the type letters can only demand
// a number, while many methods take numbers with defaults. An argument that
// is given must be a number, and a finite one, so that no string or NaN
// reaches a stored value.
class KGENumberArgs {
public:

	//----------------------------------------------------------------//
	// Arguments first to last that are absent or nil pass; the first that is
	// no finite number is reported, and the answer is false.
	static bool     AreFinite           ( KGELuaState& state, int first, int last );
};

#endif
