#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGENumberArgs.h"

#include <cmath>

//================================================================//
// KGENumberArgs
//================================================================//

//----------------------------------------------------------------//
bool KGENumberArgs::AreFinite ( KGELuaState& state, int first, int last ) {

	for ( int index = first; index <= last; ++index ) {

		int type = lua_type ( state, index );
		if (( type == LUA_TNONE ) || ( type == LUA_TNIL )) continue;

		if ( type != LUA_TNUMBER ) {
			KGELogMgr::LogMessage ( state, KGE_ParamTypeMismatch_DSS, index, "number", KGELuaState::LuaTypeName ( type ));
			return false;
		}
		// engine values are floats: a double beyond their range is no value either
		if ( !std::isfinite (( float )lua_tonumber ( state, index ))) {
			KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "Argument %d is not a finite number", index );
			return false;
		}
	}
	return true;
}
