#ifndef US_TYPE_ORDINAL_H
#define US_TYPE_ORDINAL_H

#include "zlcore/zl_types.h"

//================================================================//
// USTypeOrdinal
//================================================================//
// A small number per type, drawn from one process-wide counter the first time
// the type asks for it. The first number given is 1, so 0 can mean "no type".
// Numbers depend on the order of first use and are only meaningful in one run.
class USTypeOrdinal {
private:

	static u32      Next        ();

public:

	//----------------------------------------------------------------//
	template < typename TYPE >
	static u32 Get () {
		static const u32 ordinal = Next ();
		return ordinal;
	}
};

#endif
