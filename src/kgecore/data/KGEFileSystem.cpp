#include "kgecore/data/KGEFileSystem.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/system/USDirectoryIterator.h"
#include "uslscore/system/USFileOps.h"

#include <cstring>
#include <string>

namespace {

//----------------------------------------------------------------//
// A path argument: a string, else the empty path.
const char* PathArg ( KGELuaState& state, int index ) {
	return state.FileNameOr ( index, "" );
}

//----------------------------------------------------------------//
// A path for a call that changes the file system: null, with a log line,
// for an empty or non-string path.
const char* ChangedPathArg ( KGELuaState& state, int index, const char* function ) {

	const char* path = PathArg ( state, index );
	if ( path [ 0 ]) return path;
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEFileSystem.%s: needs a path\n", function );
	return nullptr;
}

//----------------------------------------------------------------//
int PushBoolResult ( KGELuaState& state, bool result ) {
	state.PushBool ( result );
	return 1;
}

//----------------------------------------------------------------//
int PushTextResult ( KGELuaState& state, const std::string& text ) {
	state.PushString ( text.c_str ());
	return 1;
}

} // namespace

//================================================================//
// KGEFileSystem
//================================================================//
// The class registers no type record of its own: casts answer for it as a
// KGELuaObject, and the engine reaches it as a global only.

//================================================================//
// KGEFileSystem: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEFileSystem::RegisterClassTable ( KGELuaState& state ) {

	static const luaL_Reg functions [] = {
		{ "affirmPath",                 _affirmPath },
		{ "checkFileExists",            _checkFileExists },
		{ "checkPathExists",            _checkPathExists },
		{ "copy",                       _copy },
		{ "deleteDirectory",            _deleteDirectory },
		{ "deleteFile",                 _deleteFile },
		{ "getAbsoluteDirectoryPath",   _getAbsoluteDirectoryPath },
		{ "getAbsoluteFilePath",        _getAbsoluteFilePath },
		{ "getRelativePath",            _getRelativePath },
		{ "getWorkingDirectory",        _getWorkingDirectory },
		{ "listDirectories",            _listDirectories },
		{ "listFiles",                  _listFiles },
		{ "mountVirtualDirectory",      _mountVirtualDirectory },
		{ "rename",                     _rename },
		{ "setWorkingDirectory",        _setWorkingDirectory },
		{ "unmountVirtualDirectory",    _unmountVirtualDirectory },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// Both listings: the bare names of the folder's files or sub-folders, in the
// file layer's order. The folder is listed by its path: the working folder
// never changes, so other threads opening relative paths meanwhile are not
// sent elsewhere.
int KGEFileSystem::List ( lua_State* L, bool folders ) {
	KGE_LUA_SETUP_CLASS ( "" )

	std::string folder = USFileOps::GetWorkingDirectory ();
	if ( state.IsOfType ( 1, LUA_TSTRING )) {
		const char* path = PathArg ( state, 1 );
		if ( !USFileOps::CheckPathExists ( path )) return 0;
		folder = USFileOps::GetAbsoluteDirectoryPath ( path );
	}

	lua_newtable ( L );
	int count = 0;
	USDirectoryIterator iterator;
	iterator.Start ( folder.c_str ());
	while ( const char* name = folders ? iterator.NextDirectory () : iterator.NextFile ()) {
		if (( strcmp ( name, "." ) == 0 ) || ( strcmp ( name, ".." ) == 0 )) continue;
		state.PushString ( name );
		lua_rawseti ( L, -2, ++count );
	}
	return 1;
}

//----------------------------------------------------------------//
// lua: KGEFileSystem.affirmPath ( path )
int KGEFileSystem::_affirmPath ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	const char* path = ChangedPathArg ( state, 1, "affirmPath" );
	if ( path ) {
		USFileOps::AffirmPath ( path );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: exists = KGEFileSystem.checkFileExists ( path )
int KGEFileSystem::_checkFileExists ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	return PushBoolResult ( state, USFileOps::CheckFileExists ( PathArg ( state, 1 ), true ));
}

//----------------------------------------------------------------//
// lua: exists = KGEFileSystem.checkPathExists ( path )
int KGEFileSystem::_checkPathExists ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	return PushBoolResult ( state, USFileOps::CheckPathExists ( PathArg ( state, 1 )));
}

//----------------------------------------------------------------//
// lua: ok = KGEFileSystem.copy ( source, destination )
// A file's destination is replaced only once every byte is written; otherwise
// it stays as it was and one line names it with the cause. A destination the
// game could not open for writing is kept.
int KGEFileSystem::_copy ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	const char* source = ChangedPathArg ( state, 1, "copy" );
	const char* destination = source ? ChangedPathArg ( state, 2, "copy" ) : nullptr;
	return PushBoolResult ( state, destination && USFileOps::Copy ( source, destination ));
}

//----------------------------------------------------------------//
// lua: ok = KGEFileSystem.deleteDirectory ( path [, recursive ])
int KGEFileSystem::_deleteDirectory ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	const char* path = ChangedPathArg ( state, 1, "deleteDirectory" );
	bool recursive = state.ValueOr < bool >( 2, false );
	return PushBoolResult ( state, path && USFileOps::DeleteDirectory ( path, recursive, recursive ));
}

//----------------------------------------------------------------//
// lua: ok = KGEFileSystem.deleteFile ( path )
int KGEFileSystem::_deleteFile ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	const char* path = ChangedPathArg ( state, 1, "deleteFile" );
	return PushBoolResult ( state, path && USFileOps::DeleteFile ( path ));
}

//----------------------------------------------------------------//
// lua: path = KGEFileSystem.getAbsoluteDirectoryPath ( path )
int KGEFileSystem::_getAbsoluteDirectoryPath ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	return PushTextResult ( state, USFileOps::GetAbsoluteDirectoryPath ( PathArg ( state, 1 )));
}

//----------------------------------------------------------------//
// lua: path = KGEFileSystem.getAbsoluteFilePath ( path )
int KGEFileSystem::_getAbsoluteFilePath ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	return PushTextResult ( state, USFileOps::GetAbsoluteFilePath ( PathArg ( state, 1 ), true ));
}

//----------------------------------------------------------------//
// lua: path = KGEFileSystem.getRelativePath ( path )
int KGEFileSystem::_getRelativePath ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	return PushTextResult ( state, USFileOps::GetRelativePath ( PathArg ( state, 1 )));
}

//----------------------------------------------------------------//
// lua: path = KGEFileSystem.getWorkingDirectory ()
int KGEFileSystem::_getWorkingDirectory ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	return PushTextResult ( state, USFileOps::GetWorkingDirectory ());
}

//----------------------------------------------------------------//
// lua: names = KGEFileSystem.listDirectories ( [ path ])
int KGEFileSystem::_listDirectories ( lua_State* L ) {
	return List ( L, true );
}

//----------------------------------------------------------------//
// lua: names = KGEFileSystem.listFiles ( [ path ])
int KGEFileSystem::_listFiles ( lua_State* L ) {
	return List ( L, false );
}

//----------------------------------------------------------------//
// lua: ok = KGEFileSystem.mountVirtualDirectory ( path [, archive [, keep ]])
// Without an archive, only removes what was mounted at the folder.
int KGEFileSystem::_mountVirtualDirectory ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	const char* path = ChangedPathArg ( state, 1, "mountVirtualDirectory" );
	const char* archive = state.FileNameOr ( 2, nullptr );
	bool keep = state.ValueOr < bool >( 3, false );
	return PushBoolResult ( state, path && USFileOps::MountVirtualDirectory ( path, archive, keep ));
}

//----------------------------------------------------------------//
// lua: ok = KGEFileSystem.rename ( from, to )
// A rename that fails says why in one line.
int KGEFileSystem::_rename ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	const char* from = ChangedPathArg ( state, 1, "rename" );
	const char* to = from ? ChangedPathArg ( state, 2, "rename" ) : nullptr;
	return PushBoolResult ( state, to && USFileOps::Rename ( from, to ));
}

//----------------------------------------------------------------//
// lua: ok = KGEFileSystem.setWorkingDirectory ( path )
int KGEFileSystem::_setWorkingDirectory ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	return PushBoolResult ( state, USFileOps::SetWorkingDirectory ( PathArg ( state, 1 )));
}

//----------------------------------------------------------------//
// lua: ok = KGEFileSystem.unmountVirtualDirectory ( archive )
int KGEFileSystem::_unmountVirtualDirectory ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	const char* archive = state.FileNameOr ( 1, nullptr );
	return PushBoolResult ( state, archive && USFileOps::UnmountVirtualDirectory ( archive ));
}
