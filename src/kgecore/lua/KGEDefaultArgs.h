#ifndef KGE_DEFAULT_ARGS_H
#define KGE_DEFAULT_ARGS_H

#include "kgecore/lua/KGELuaState.h"

#include <cmath>
#include <type_traits>

//================================================================//
// KGEDefaultArgs
//================================================================//
// The read of optional number arguments whose default stands for every
// wrong value. The house rule for an optional number is to log and refuse
// anything but a finite number (KGENumberArgs::AreFinite); where a class
// states that a missing or wrong argument reads as its default, that holds
// instead: the function tests no optional number, reads each with Number
// (or Vec3) and acts, and nothing is logged.
class KGEDefaultArgs {
public:

	//----------------------------------------------------------------//
	// The number at the index as ValueOr reads it when it is finite (as
	// TYPE, for a floating type); the fallback for anything else.
	template < typename TYPE >
	static TYPE Number ( const KGELuaState& state, int index, TYPE fallback ) {
		static_assert ( std::is_arithmetic < TYPE >::value && !std::is_same < TYPE, bool >::value, "a number" );
		if ( !std::isfinite ( state.ValueOr < double >( index, NAN ))) return fallback;
		TYPE value = state.ValueOr < TYPE >( index, fallback );
		if constexpr ( std::is_floating_point < TYPE >::value ) {
			if ( !std::isfinite ( value )) return fallback;
		}
		return value;
	}

	// The floats at index, index + 1 and index + 2, each read as Number with
	// the fallback's component.
	static USMetaVec3D < float > Vec3 ( const KGELuaState& state, int index, const USMetaVec3D < float >& fallback ) {
		return {
			Number < float >( state, index, fallback.mX ),
			Number < float >( state, index + 1, fallback.mY ),
			Number < float >( state, index + 2, fallback.mZ ),
		};
	}
};

#endif
