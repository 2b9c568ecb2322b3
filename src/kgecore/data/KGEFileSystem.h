#ifndef KGE_FILE_SYSTEM_H
#define KGE_FILE_SYSTEM_H

#include "kgecore/lua/KGELuaClass.h"

//================================================================//
// KGEFileSystem
//================================================================//
// The file layer for scripts: tests, folders, copies, renames, deletions,
// paths against the working folder, listings and mounted archives. Every
// path goes through the file layer, so mounts answer like folders (read
// only). The state it works on belongs to the file layer. Copies, renames
// and deletions come after the saves asked before them of what they touch
// (buffer:saveAsync).
//
// The calls that create, change or delete refuse an empty or non-string
// path: the empty path names the working folder itself.
class KGEFileSystem :
	public KGEGlobalClass < KGEFileSystem, KGELuaObject > {
private:

	//----------------------------------------------------------------//
	static int      _affirmPath                 ( lua_State* L );
	static int      _checkFileExists            ( lua_State* L );
	static int      _checkPathExists            ( lua_State* L );
	static int      _copy                       ( lua_State* L );
	static int      _deleteDirectory            ( lua_State* L );
	static int      _deleteFile                 ( lua_State* L );
	static int      _getAbsoluteDirectoryPath   ( lua_State* L );
	static int      _getAbsoluteFilePath        ( lua_State* L );
	static int      _getRelativePath            ( lua_State* L );
	static int      _getWorkingDirectory        ( lua_State* L );
	static int      _listDirectories            ( lua_State* L );
	static int      _listFiles                  ( lua_State* L );
	static int      _mountVirtualDirectory      ( lua_State* L );
	static int      _rename                     ( lua_State* L );
	static int      _setWorkingDirectory        ( lua_State* L );
	static int      _unmountVirtualDirectory    ( lua_State* L );

	static int      List                        ( lua_State* L, bool folders );

public:

	KGE_LUA_SINGLETON_CLASS ( KGEFileSystem )

	//----------------------------------------------------------------//
	void            RegisterClassTable          ( KGELuaState& state ) override;
};

#endif
