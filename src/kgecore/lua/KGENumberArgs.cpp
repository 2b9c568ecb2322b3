/*
 * Vets optional number arguments of Lua calls. Both public checks stop at the first bad argument,
 * so a call logs one message at most. The header's inline ReadFinite passes good values itself and
 * enters Refuse only on failure.
 */
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGENumberArgs.h"

//================================================================//
// KGENumberArgs
//================================================================//

//----------------------------------------------------------------//
bool KGENumberArgs::AreFinite ( KGELuaState& state, int first, int last ) {

	float value;
	for ( int index = first; index <= last; ++index ) {
		// The value read is dropped; only the verdict counts. An empty range (first > last)
		// passes.
		if ( !ReadFinite ( state, index, 0.0f, value )) return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool KGENumberArgs::ReadFiniteVec3 ( KGELuaState& state, int index, const USMetaVec3D < float >& fallback,
                                     USMetaVec3D < float >& vec ) {

	return ReadFinite ( state, index, fallback.mX, vec.mX )
		&& ReadFinite ( state, index + 1, fallback.mY, vec.mY )
		&& ReadFinite ( state, index + 2, fallback.mZ, vec.mZ );
}

//----------------------------------------------------------------//
bool KGENumberArgs::Refuse ( KGELuaState& state, int index, int type ) {

	// Type goes first: lua_tonumber would convert a string "5" to 5 and report it as out of range.
	if ( type != LUA_TNUMBER ) {
		KGELogMgr::LogMessage ( state, KGE_ParamTypeMismatch_DSS, index, "number", KGELuaState::LuaTypeName ( type ));
	}
	else if ( std::isfinite ( lua_tonumber ( state, index ))) {
		// For example 1e300, finite as a double but infinite once cast to float.
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "Argument %d is out of range: %g does not fit a float", index, lua_tonumber ( state, index ));
	}
	else {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "Argument %d is not a finite number", index );
	}
	return false;
}
