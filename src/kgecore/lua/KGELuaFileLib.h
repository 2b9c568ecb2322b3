#ifndef KGE_LUA_FILE_LIB_H
#define KGE_LUA_FILE_LIB_H

#include "kgecore/lua/KGELuaState.h"

//================================================================//
// KGELuaFileLib
//================================================================//
// Lua's file functions over the file layer: the io table and the methods of
// its files, os.remove, os.rename, os.tmpname, loadfile, dofile and the
// Lua-file searcher of require. Installed over the standard ones once they
// are open, so scripts see the engine's working directory and mounted
// archives exactly as native code does. They keep the standard functions'
// arguments, results and errors.
class KGELuaFileLib {
private:

	//----------------------------------------------------------------//
	static int      _dofile                 ( lua_State* L );
	static int      _fileClose              ( lua_State* L );
	static int      _fileFlush              ( lua_State* L );
	static int      _fileGC                 ( lua_State* L );
	static int      _fileLines              ( lua_State* L );
	static int      _fileRead               ( lua_State* L );
	static int      _fileSeek               ( lua_State* L );
	static int      _fileSetvbuf            ( lua_State* L );
	static int      _fileToString           ( lua_State* L );
	static int      _fileWrite              ( lua_State* L );
	static int      _ioClose                ( lua_State* L );
	static int      _ioFlush                ( lua_State* L );
	static int      _ioInput                ( lua_State* L );
	static int      _ioLines                ( lua_State* L );
	static int      _ioOpen                 ( lua_State* L );
	static int      _ioOutput               ( lua_State* L );
	static int      _ioPopen                ( lua_State* L );
	static int      _ioRead                 ( lua_State* L );
	static int      _ioTmpfile              ( lua_State* L );
	static int      _ioType                 ( lua_State* L );
	static int      _ioWrite                ( lua_State* L );
	static int      _linesIterator          ( lua_State* L );
	static int      _loadfile               ( lua_State* L );
	static int      _osRemove               ( lua_State* L );
	static int      _osRename               ( lua_State* L );
	static int      _osTmpname              ( lua_State* L );
	static int      _searchLuaFile          ( lua_State* L );

public:

	//----------------------------------------------------------------//
	static void     Install                 ( KGELuaState& state );
	// Compiles a file read through the file layer; pushes the function, or
	// an error message and answers non-zero. A null name reads standard input;
	// a name of what is no regular file (a named pipe, a device) or of a file
	// too large for the file layer fails at once, the message saying so.
	static int      LoadFile                ( lua_State* L, const char* filename, const char* mode );
};

#endif
