#ifndef KGE_NUMBER_ARGS_H
#define KGE_NUMBER_ARGS_H

#include "kgecore/lua/KGELuaState.h"
#include "uslscore/math/USMetaVec3D.h"

#include <cmath>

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
	// no finite number, or a number beyond a float's range, is reported (said
	// so), and the answer is false.
	static bool     AreFinite           ( KGELuaState& state, int first, int last );
	// The three optional floats at index, index + 1 and index + 2, each read
	// once and checked as AreFinite checks it; an absent or nil one takes its
	// fallback's value. On false, vec is left unfinished.
	static bool     ReadFiniteVec3      ( KGELuaState& state, int index, const USMetaVec3D < float >& fallback,
	                                      USMetaVec3D < float >& vec );

private:

	//----------------------------------------------------------------//
	// The one check of an argument: absent or nil reads as fallback; any
	// other value must be a number finite as a float, or it is reported.
	static bool     ReadFinite          ( KGELuaState& state, int index, float fallback, float& value );
	static bool     Refuse              ( KGELuaState& state, int index, int type );
};

//----------------------------------------------------------------//
inline bool KGENumberArgs::ReadFinite ( KGELuaState& state, int index, float fallback, float& value ) {

	int type = lua_type ( state, index );
	if (( type == LUA_TNONE ) || ( type == LUA_TNIL )) {
		value = fallback;
		return true;
	}
	// engine values are floats: a double beyond their range is no value either
	if (( type != LUA_TNUMBER ) || !std::isfinite ( value = ( float )lua_tonumber ( state, index ))) {
		return Refuse ( state, index, type );
	}
	return true;
}

#endif
