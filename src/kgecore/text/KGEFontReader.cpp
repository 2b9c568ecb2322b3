/*
 * Gives the abstract reader its constructor and destructor; the pure virtual rendering calls are
 * left to derived readers.
 */
#include "kgecore/text/KGEFontReader.h"

//================================================================//
// KGEFontReader
//================================================================//

//----------------------------------------------------------------//
KGEFontReader::KGEFontReader () {

	// KGELuaObject is a virtual base, so the most derived class has already constructed it here.
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEFontReader::~KGEFontReader () {
}
