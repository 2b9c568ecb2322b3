#ifndef QN2TREL_LIBRARY_H
#define QN2TREL_LIBRARY_H

#include <lua.hpp>

//================================================================//
// QN2trelLibrary
//================================================================//
// The debugger's global table: three native functions here, the rest from the
// support script it carries (thread registry, pointer table and lookups,
// the compiler of code that runs in a caller's frame).
class QN2trelLibrary {
private:

	static int      _getupvalue         ( lua_State* L );
	static int      _sendMessage        ( lua_State* L );
	static int      _toLightuserdata    ( lua_State* L );

public:

	// Registers the table; answers the evaluation thread it keeps alive.
	static lua_State*   Register            ( lua_State* L );
	// Failures go to the debugger output; the debugger works on without the script.
	static void         RunSupportScript    ( lua_State* L );
};

#endif
