#include "kgecore/lua/KGELuaFileLib.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/zl_dir.h"
#include "zlcore/zl_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

const char* FILE_HANDLE = "KGE_FILE*";
char sInputKey;
char sOutputKey;

enum FileKind {
	PLAIN_FILE,
	PIPE_FILE,
	STANDARD_INPUT,
	STANDARD_OUTPUT,
	STANDARD_ERROR,
};

// The userdata of a script's file. The standard files are found when used:
// the file layer may replace its standard handles.
struct LuaFile {
	ZLFile*     mFile;
	FileKind    mKind;
	bool        mClosed;
};

//----------------------------------------------------------------//
ZLFile* FileOf ( LuaFile* file ) {
	if ( file->mClosed ) return nullptr;
	switch ( file->mKind ) {
		case STANDARD_INPUT:    return zl_stdin;
		case STANDARD_OUTPUT:   return zl_stdout;
		case STANDARD_ERROR:    return zl_stderr;
		default:                return file->mFile;
	}
}

//----------------------------------------------------------------//
// The script's file at the index, or null for any other value.
LuaFile* ToLuaFile ( lua_State* L, int index ) {

	void* block = lua_touserdata ( L, index );
	if ( !block || !lua_getmetatable ( L, index )) return nullptr;
	luaL_getmetatable ( L, FILE_HANDLE );
	bool isFile = lua_rawequal ( L, -1, -2 ) != 0;
	lua_pop ( L, 2 );
	return isFile ? ( LuaFile* )block : nullptr;
}

//----------------------------------------------------------------//
// Scripts are told of a "FILE*", as with Lua's own library.
LuaFile* CheckLuaFile ( lua_State* L, int index ) {
	LuaFile* file = ToLuaFile ( L, index );
	if ( !file ) {
		luaL_typerror ( L, index, "FILE*" );
	}
	return file;
}

//----------------------------------------------------------------//
ZLFile* CheckOpenFile ( lua_State* L, int index ) {
	ZLFile* file = FileOf ( CheckLuaFile ( L, index ));
	if ( !file ) {
		luaL_error ( L, "attempt to use a closed file" );
	}
	return file;
}

//----------------------------------------------------------------//
LuaFile* PushNewFile ( lua_State* L, FileKind kind, ZLFile* zlFile ) {
	LuaFile* file = ( LuaFile* )lua_newuserdata ( L, sizeof ( LuaFile ));
	file->mFile = zlFile;
	file->mKind = kind;
	file->mClosed = false;
	luaL_getmetatable ( L, FILE_HANDLE );
	lua_setmetatable ( L, -2 );
	return file;
}

//----------------------------------------------------------------//
bool IsInsideMount ( const char* path ) {
	ZLFileSystem& fileSystem = ZLFileSystem::Get ();
	return path && fileSystem.IsVirtualPath ( fileSystem.GetAbsoluteFilePath ( path ).c_str ());
}

//----------------------------------------------------------------//
// The standard failure results: nil, a message and the error number. The
// file layer refuses changes inside mounted archives without an error
// number of its own: they are read-only.
int PushFailure ( lua_State* L, const char* path, bool changing = false ) {

	int code = changing && IsInsideMount ( path ) ? EROFS : errno;
	if ( code == 0 ) {
		code = EIO;
	}
	lua_pushnil ( L );
	if ( path ) {
		lua_pushfstring ( L, "%s: %s", path, strerror ( code ));
	}
	else {
		lua_pushstring ( L, strerror ( code ));
	}
	lua_pushinteger ( L, code );
	return 3;
}

//----------------------------------------------------------------//
int PushResult ( lua_State* L, bool ok, const char* path, bool changing = false ) {
	if ( !ok ) return PushFailure ( L, path, changing );
	lua_pushboolean ( L, 1 );
	return 1;
}

//----------------------------------------------------------------//
// Pushes the opened file, or the failure results. The mode goes to the file
// layer as it stands: the C runtime judges it, and a folder opened for
// reading fails at its first read.
int OpenFile ( lua_State* L, const char* path, const char* mode ) {

	errno = 0;
	ZLFile* file = zl_fopen ( path, mode );
	if ( !file ) return PushFailure ( L, path, mode [ 0 ] != 'r' || strchr ( mode, '+' ));
	PushNewFile ( L, PLAIN_FILE, file );
	return 1;
}

//----------------------------------------------------------------//
// Pushes the file named by the argument at the index, or raises the failure
// as an error of that argument.
void OpenNamedOrFail ( lua_State* L, int index, const char* mode ) {
	const char* path = luaL_checkstring ( L, index );
	if ( OpenFile ( L, path, mode ) != 1 ) {
		luaL_argerror ( L, index, lua_tostring ( L, -2 ));
	}
}

//----------------------------------------------------------------//
int CloseFile ( lua_State* L, int index ) {

	LuaFile* file = CheckLuaFile ( L, index );
	ZLFile* zlFile = FileOf ( file );
	if ( !zlFile ) {
		return luaL_error ( L, "attempt to use a closed file" );
	}
	if ( file->mKind >= STANDARD_INPUT ) {
		lua_pushnil ( L );
		lua_pushstring ( L, "cannot close standard file" );
		return 2;
	}
	errno = 0;
	int result = file->mKind == PIPE_FILE ? zl_pclose ( zlFile ) : zl_fclose ( zlFile );
	file->mFile = nullptr;
	file->mClosed = true;
	return PushResult ( L, result == 0, nullptr );
}

//----------------------------------------------------------------//
// The default input or output file kept in the registry.
void PushDefaultFile ( lua_State* L, void* key ) {
	lua_pushlightuserdata ( L, key );
	lua_rawget ( L, LUA_REGISTRYINDEX );
}

//----------------------------------------------------------------//
ZLFile* DefaultFile ( lua_State* L, void* key ) {
	PushDefaultFile ( L, key );
	ZLFile* file = FileOf ( CheckLuaFile ( L, -1 ));
	if ( !file ) {
		luaL_error ( L, "standard file is closed" );
	}
	lua_pop ( L, 1 );
	return file;
}

//----------------------------------------------------------------//
// io.input and io.output: a name (a number is one too) opens a file, a file
// is taken as it is; either way the current default is returned.
int SwapDefaultFile ( lua_State* L, void* key, const char* mode ) {

	if ( !lua_isnoneornil ( L, 1 )) {
		if ( lua_type ( L, 1 ) == LUA_TUSERDATA ) {
			CheckOpenFile ( L, 1 );
			lua_pushvalue ( L, 1 );
		}
		else {
			OpenNamedOrFail ( L, 1, mode );
		}
		lua_pushlightuserdata ( L, key );
		lua_insert ( L, -2 );
		lua_rawset ( L, LUA_REGISTRYINDEX );
	}
	PushDefaultFile ( L, key );
	return 1;
}

//================================================================//
// reading
//================================================================//

//----------------------------------------------------------------//
bool ReadLine ( lua_State* L, ZLFile* file, bool keepNewline ) {

	luaL_Buffer buffer;
	luaL_buffinit ( L, &buffer );
	for ( ;; ) {
		char* chunk = luaL_prepbuffer ( &buffer );
		if ( !zl_fgets ( chunk, LUAL_BUFFERSIZE, file )) {
			luaL_pushresult ( &buffer );
			return lua_objlen ( L, -1 ) > 0;
		}
		size_t length = strlen ( chunk );
		if ( length == 0 || chunk [ length - 1 ] != '\n' ) {
			luaL_addsize ( &buffer, length );
			continue;
		}
		luaL_addsize ( &buffer, keepNewline ? length : length - 1 );
		luaL_pushresult ( &buffer );
		return true;
	}
}

//----------------------------------------------------------------//
// Up to count bytes; count SIZE_MAX reads everything left.
bool ReadChars ( lua_State* L, ZLFile* file, size_t count ) {

	luaL_Buffer buffer;
	luaL_buffinit ( L, &buffer );
	size_t total = 0;
	while ( total < count ) {
		size_t want = count - total < LUAL_BUFFERSIZE ? count - total : LUAL_BUFFERSIZE;
		char* chunk = luaL_prepbuffer ( &buffer );
		size_t got = zl_fread ( chunk, 1, want, file );
		luaL_addsize ( &buffer, got );
		total += got;
		if ( got < want ) break;
	}
	luaL_pushresult ( &buffer );
	return total > 0;
}

//----------------------------------------------------------------//
// A file on disk is read by the C runtime's "%lf", as Lua's own library reads
// it (hexadecimal, infinities); an archive entry by the file layer's, after
// the blanks that "%lf" skips.
bool ReadNumber ( lua_State* L, ZLFile* file ) {
	double number = 0.0;
	int scanned = 0;
	if ( !file->mIsArchive && file->mFile ) {
		scanned = fscanf ( file->mFile, "%lf", &number );
	}
	else {
		int c;
		while (( c = zl_getc ( file )) != EOF && isspace ( c )) {}
		zl_ungetc ( c, file );
		scanned = zl_fscanf ( file, "%lf", &number );
	}
	if ( scanned == 1 ) {
		lua_pushnumber ( L, number );
		return true;
	}
	lua_pushnil ( L );
	return false;
}

//----------------------------------------------------------------//
bool TestEof ( lua_State* L, ZLFile* file ) {
	int c = zl_getc ( file );
	zl_ungetc ( c, file );
	lua_pushliteral ( L, "" );
	return c != EOF;
}

//----------------------------------------------------------------//
// Reads by one format: "n", "l", "L" or "a", each with an optional '*' before
// it, or a byte count. Answers whether it read something.
bool ReadByFormat ( lua_State* L, ZLFile* file, int index ) {

	int type = lua_type ( L, index );
	if ( type == LUA_TNUMBER ) {
		lua_Number count = lua_tonumber ( L, index );
		return count >= 1.0 ? ReadChars ( L, file, count >= ( lua_Number )SIZE_MAX ? SIZE_MAX : ( size_t )count ) : TestEof ( L, file );
	}
	if ( type != LUA_TSTRING ) {
		luaL_argerror ( L, index, "invalid option" );
	}
	const char* format = lua_tostring ( L, index );
	switch ( format [ format [ 0 ] == '*' ? 1 : 0 ]) {
		case 'n': return ReadNumber ( L, file );
		case 'l': return ReadLine ( L, file, false );
		case 'L': return ReadLine ( L, file, true );
		case 'a': ReadChars ( L, file, SIZE_MAX ); return true;
		default: break;
	}
	luaL_argerror ( L, index, "invalid format" );
	return false;
}

//----------------------------------------------------------------//
// The formats from index first on; a line without any. Reading stops at the
// first format that finds nothing, which answers nil; a read error answers
// the failure results instead.
int ReadFrom ( lua_State* L, ZLFile* file, int first ) {

	int top = lua_gettop ( L );
	bool ok = true;
	int results = 0;
	if ( top < first ) {
		ok = ReadLine ( L, file, false );
		results = 1;
	}
	else {
		luaL_checkstack ( L, top - first + LUA_MINSTACK, "too many arguments" );
		for ( int index = first; index <= top && ok; ++index, ++results ) {
			ok = ReadByFormat ( L, file, index );
		}
	}
	if ( zl_ferror ( file )) return PushFailure ( L, nullptr );
	if ( !ok ) {
		lua_pop ( L, 1 );
		lua_pushnil ( L );
	}
	return results;
}

//----------------------------------------------------------------//
bool WriteTo ( lua_State* L, ZLFile* file, int first ) {

	bool ok = true;
	for ( int index = first, top = lua_gettop ( L ); index <= top; ++index ) {
		if ( lua_type ( L, index ) == LUA_TNUMBER ) {
			ok = zl_fprintf ( file, LUA_NUMBER_FMT, lua_tonumber ( L, index )) > 0 && ok;
			continue;
		}
		size_t length = 0;
		const char* text = luaL_checklstring ( L, index, &length );
		ok = zl_fwrite ( text, 1, length, file ) == length && ok;
	}
	return ok;
}

//----------------------------------------------------------------//
// An iterator over the lines of the file at the index.
void PushLinesIterator ( lua_State* L, int index, bool closeAtEnd, lua_CFunction iterator ) {
	lua_pushvalue ( L, index );
	lua_pushboolean ( L, closeAtEnd );
	lua_pushcclosure ( L, iterator, 2 );
}

//================================================================//
// loading Lua files
//================================================================//

//----------------------------------------------------------------//
bool IsFolder ( const char* path ) {
	ZLSTAT filestat;
	return zl_stat ( path, &filestat ) == 0 && filestat.mExists && filestat.mIsDir;
}

//----------------------------------------------------------------//
// A script is read from a regular file of bounded size or an archive entry:
// a named pipe would wait for a writer, a device or a huge file be read
// until memory runs out; either is refused at once, refusal saying why. A
// folder opens, to fail at its first read as with Lua's own loader; one in
// an archive opens nothing, and is said to be a folder all the same.
ZLFile* OpenScript ( const char* filename, std::string& refusal ) {
	refusal.clear ();
	if ( !IsFolder ( filename )) return zl_fopen_regular_quiet ( filename, "rb", refusal );
	ZLFile* file = zl_fopen ( filename, "rb" );
	if ( !file ) refusal = strerror ( EISDIR );
	return file;
}

//----------------------------------------------------------------//
bool ReadWholeFile ( ZLFile* file, std::string& bytes ) {
	char buffer [ 4096 ];
	for ( size_t count; ( count = zl_fread ( buffer, 1, sizeof ( buffer ), file )) > 0; ) {
		bytes.append ( buffer, count );
	}
	return !zl_ferror ( file );
}

} // namespace

//================================================================//
// KGELuaFileLib
//================================================================//

//----------------------------------------------------------------//
void KGELuaFileLib::Install ( KGELuaState& state ) {

	KGELuaStateGuard guard ( state );
	lua_State* L = state;

	static const luaL_Reg methods [] = {
		{ "close", _fileClose },
		{ "flush", _fileFlush },
		{ "lines", _fileLines },
		{ "read", _fileRead },
		{ "seek", _fileSeek },
		{ "setvbuf", _fileSetvbuf },
		{ "write", _fileWrite },
		{ "__gc", _fileGC },
		{ "__tostring", _fileToString },
		{ nullptr, nullptr },
	};
	luaL_newmetatable ( L, FILE_HANDLE );
	lua_pushvalue ( L, -1 );
	lua_setfield ( L, -2, "__index" );
	luaL_register ( L, nullptr, methods );

	static const luaL_Reg io [] = {
		{ "close", _ioClose },
		{ "flush", _ioFlush },
		{ "input", _ioInput },
		{ "lines", _ioLines },
		{ "open", _ioOpen },
		{ "output", _ioOutput },
		{ "popen", _ioPopen },
		{ "read", _ioRead },
		{ "tmpfile", _ioTmpfile },
		{ "type", _ioType },
		{ "write", _ioWrite },
		{ nullptr, nullptr },
	};
	luaL_register ( L, "io", io );

	const struct { const char* mName; FileKind mKind; void* mDefaultKey; } standard [] = {
		{ "stdin", STANDARD_INPUT, &sInputKey },
		{ "stdout", STANDARD_OUTPUT, &sOutputKey },
		{ "stderr", STANDARD_ERROR, nullptr },
	};
	for ( auto& entry : standard ) {
		PushNewFile ( L, entry.mKind, nullptr );
		if ( entry.mDefaultKey ) {
			lua_pushlightuserdata ( L, entry.mDefaultKey );
			lua_pushvalue ( L, -2 );
			lua_rawset ( L, LUA_REGISTRYINDEX );
		}
		lua_setfield ( L, -2, entry.mName );
	}

	static const luaL_Reg os [] = {
		{ "remove", _osRemove },
		{ "rename", _osRename },
		{ "tmpname", _osTmpname },
		{ nullptr, nullptr },
	};
	luaL_register ( L, "os", os );

	lua_register ( L, "loadfile", _loadfile );
	lua_register ( L, "dofile", _dofile );

	// The searcher of Lua files is the second of require's loaders.
	lua_getglobal ( L, "package" );
	if ( lua_istable ( L, -1 )) {
		lua_getfield ( L, -1, "loaders" );
		if ( lua_istable ( L, -1 )) {
			lua_pushcfunction ( L, _searchLuaFile );
			lua_rawseti ( L, -2, 2 );
		}
	}
}

//----------------------------------------------------------------//
// Text and precompiled chunks alike; a first line starting with '#' is skipped.
int KGELuaFileLib::LoadFile ( lua_State* L, const char* filename, const char* mode ) {

	errno = 0;
	std::string refusal;
	ZLFile* file = filename ? OpenScript ( filename, refusal ) : zl_stdin;
	std::string bytes;
	bool read = file && ReadWholeFile ( file, bytes );
	if ( filename && file ) {
		zl_fclose ( file );
	}
	std::string chunkName = filename ? std::string ( "@" ) + filename : "=stdin";
	if ( !read ) {
		int code = errno ? errno : ENOENT;
		const char* cause = refusal.empty () ? strerror ( code ) : refusal.c_str ();
		lua_pushfstring ( L, "cannot %s %s: %s", file ? "read" : "open", chunkName.c_str () + 1, cause );
		return LUA_ERRFILE;
	}

	size_t start = 0;
	if ( !bytes.empty () && bytes [ 0 ] == '#' ) {
		start = bytes.find ( '\n' );
		start = start == std::string::npos ? bytes.size () : start;
	}
	return luaL_loadbufferx ( L, bytes.data () + start, bytes.size () - start, chunkName.c_str (), mode );
}

//================================================================//
// KGELuaFileLib: file methods
//================================================================//

//----------------------------------------------------------------//
// lua: file:close ()
int KGELuaFileLib::_fileClose ( lua_State* L ) {
	return CloseFile ( L, 1 );
}

//----------------------------------------------------------------//
// lua: file:flush ()
int KGELuaFileLib::_fileFlush ( lua_State* L ) {
	errno = 0;
	return PushResult ( L, zl_fflush ( CheckOpenFile ( L, 1 )) == 0, nullptr );
}

//----------------------------------------------------------------//
int KGELuaFileLib::_fileGC ( lua_State* L ) {

	LuaFile* file = CheckLuaFile ( L, 1 );
	if ( FileOf ( file ) && file->mKind < STANDARD_INPUT ) {
		CloseFile ( L, 1 );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: file:lines ()
int KGELuaFileLib::_fileLines ( lua_State* L ) {
	CheckOpenFile ( L, 1 );
	PushLinesIterator ( L, 1, false, _linesIterator );
	return 1;
}

//----------------------------------------------------------------//
// lua: file:read ( ... )
int KGELuaFileLib::_fileRead ( lua_State* L ) {
	return ReadFrom ( L, CheckOpenFile ( L, 1 ), 2 );
}

//----------------------------------------------------------------//
// lua: file:seek ( [whence], [offset] )
int KGELuaFileLib::_fileSeek ( lua_State* L ) {

	static const char* const names [] = { "set", "cur", "end", nullptr };
	static const int origins [] = { SEEK_SET, SEEK_CUR, SEEK_END };

	ZLFile* file = CheckOpenFile ( L, 1 );
	int whence = luaL_checkoption ( L, 2, "cur", names );
	lua_Number offset = luaL_optnumber ( L, 3, 0 );

	// Checked before the conversion: NaN or a huge number has no s64 value.
	errno = EINVAL;
	if ( !( offset >= -( lua_Number )ZL_MAX_POSITION && offset <= ( lua_Number )ZL_MAX_POSITION )) return PushFailure ( L, nullptr );
	errno = 0;
	if ( zl_fseeki64 ( file, ( s64 )offset, origins [ whence ]) != 0 ) return PushFailure ( L, nullptr );
	lua_pushnumber ( L, ( lua_Number )zl_ftell ( file ));
	return 1;
}

//----------------------------------------------------------------//
// lua: file:setvbuf ( mode, [size] )
int KGELuaFileLib::_fileSetvbuf ( lua_State* L ) {

	static const char* const names [] = { "no", "full", "line", nullptr };
	static const int modes [] = { _IONBF, _IOFBF, _IOLBF };

	ZLFile* file = CheckOpenFile ( L, 1 );
	int mode = luaL_checkoption ( L, 2, nullptr, names );
	lua_Integer size = luaL_optinteger ( L, 3, LUAL_BUFFERSIZE );
	errno = 0;
	return PushResult ( L, zl_setvbuf ( file, nullptr, modes [ mode ], ( size_t )size ) == 0, nullptr );
}

//----------------------------------------------------------------//
int KGELuaFileLib::_fileToString ( lua_State* L ) {
	LuaFile* file = CheckLuaFile ( L, 1 );
	if ( FileOf ( file )) {
		lua_pushfstring ( L, "file (%p)", ( void* )file );
	}
	else {
		lua_pushliteral ( L, "file (closed)" );
	}
	return 1;
}

//----------------------------------------------------------------//
// lua: file:write ( ... )
int KGELuaFileLib::_fileWrite ( lua_State* L ) {

	ZLFile* file = CheckOpenFile ( L, 1 );
	errno = 0;
	return PushResult ( L, WriteTo ( L, file, 2 ), nullptr );
}

//----------------------------------------------------------------//
// The iterator of lines (): upvalues are the file and whether to close it at the end.
int KGELuaFileLib::_linesIterator ( lua_State* L ) {

	LuaFile* file = ( LuaFile* )lua_touserdata ( L, lua_upvalueindex ( 1 ));
	ZLFile* zlFile = FileOf ( file );
	if ( !zlFile ) {
		return luaL_error ( L, "attempt to use a closed file" );
	}
	if ( ReadLine ( L, zlFile, false )) return 1;
	if ( zl_ferror ( zlFile )) {
		return luaL_error ( L, "%s", strerror ( errno ? errno : EIO ));
	}
	if ( lua_toboolean ( L, lua_upvalueindex ( 2 ))) {
		lua_settop ( L, 0 );
		lua_pushvalue ( L, lua_upvalueindex ( 1 ));
		CloseFile ( L, 1 );
	}
	return 0;
}

//================================================================//
// KGELuaFileLib: io
//================================================================//

//----------------------------------------------------------------//
// lua: io.close ( [file] )
int KGELuaFileLib::_ioClose ( lua_State* L ) {
	if ( lua_isnone ( L, 1 )) {
		PushDefaultFile ( L, &sOutputKey );
	}
	return CloseFile ( L, 1 );
}

//----------------------------------------------------------------//
// lua: io.flush ()
int KGELuaFileLib::_ioFlush ( lua_State* L ) {
	ZLFile* file = DefaultFile ( L, &sOutputKey );
	errno = 0;
	return PushResult ( L, zl_fflush ( file ) == 0, nullptr );
}

//----------------------------------------------------------------//
// lua: io.input ( [file or name] )
int KGELuaFileLib::_ioInput ( lua_State* L ) {
	return SwapDefaultFile ( L, &sInputKey, "r" );
}

//----------------------------------------------------------------//
// lua: io.lines ( [name] )
// A file opened here is closed when its last line has been read.
int KGELuaFileLib::_ioLines ( lua_State* L ) {

	if ( lua_isnoneornil ( L, 1 )) {
		DefaultFile ( L, &sInputKey );
		PushDefaultFile ( L, &sInputKey );
		PushLinesIterator ( L, -1, false, _linesIterator );
		return 1;
	}
	OpenNamedOrFail ( L, 1, "r" );
	PushLinesIterator ( L, -1, true, _linesIterator );
	return 1;
}

//----------------------------------------------------------------//
// lua: io.open ( name, [mode] )
int KGELuaFileLib::_ioOpen ( lua_State* L ) {

	const char* path = luaL_checkstring ( L, 1 );
	const char* mode = luaL_optstring ( L, 2, "r" );
	return OpenFile ( L, path, mode );
}

//----------------------------------------------------------------//
// lua: io.output ( [file or name] )
int KGELuaFileLib::_ioOutput ( lua_State* L ) {
	return SwapDefaultFile ( L, &sOutputKey, "w" );
}

//----------------------------------------------------------------//
// lua: io.popen ( command, [mode] )
int KGELuaFileLib::_ioPopen ( lua_State* L ) {

	const char* command = luaL_checkstring ( L, 1 );
	const char* mode = luaL_optstring ( L, 2, "r" );
	luaL_argcheck ( L, ( mode [ 0 ] == 'r' || mode [ 0 ] == 'w' ) && mode [ 1 ] == '\0', 2, "invalid mode" );

	errno = 0;
	ZLFile* file = zl_popen ( command, mode );
	if ( !file ) return PushFailure ( L, command );
	PushNewFile ( L, PIPE_FILE, file );
	return 1;
}

//----------------------------------------------------------------//
// lua: io.read ( ... )
int KGELuaFileLib::_ioRead ( lua_State* L ) {
	return ReadFrom ( L, DefaultFile ( L, &sInputKey ), 1 );
}

//----------------------------------------------------------------//
// lua: io.tmpfile ()
int KGELuaFileLib::_ioTmpfile ( lua_State* L ) {
	errno = 0;
	ZLFile* file = zl_tmpfile ();
	if ( !file ) return PushFailure ( L, nullptr );
	PushNewFile ( L, PLAIN_FILE, file );
	return 1;
}

//----------------------------------------------------------------//
// lua: io.type ( value )
int KGELuaFileLib::_ioType ( lua_State* L ) {

	luaL_checkany ( L, 1 );
	LuaFile* file = ToLuaFile ( L, 1 );
	if ( !file ) {
		lua_pushnil ( L );
	}
	else if ( FileOf ( file )) {
		lua_pushliteral ( L, "file" );
	}
	else {
		lua_pushliteral ( L, "closed file" );
	}
	return 1;
}

//----------------------------------------------------------------//
// lua: io.write ( ... )
int KGELuaFileLib::_ioWrite ( lua_State* L ) {

	ZLFile* file = DefaultFile ( L, &sOutputKey );
	errno = 0;
	return PushResult ( L, WriteTo ( L, file, 1 ), nullptr );
}

//================================================================//
// KGELuaFileLib: os, loadfile, dofile, require
//================================================================//

//----------------------------------------------------------------//
// lua: dofile ( [name] )
int KGELuaFileLib::_dofile ( lua_State* L ) {

	const char* filename = luaL_optstring ( L, 1, nullptr );
	lua_settop ( L, 1 );
	if ( LoadFile ( L, filename, nullptr ) != 0 ) {
		return lua_error ( L );
	}
	lua_call ( L, 0, LUA_MULTRET );
	return lua_gettop ( L ) - 1;
}

//----------------------------------------------------------------//
// lua: loadfile ( [name], [mode], [env] )
int KGELuaFileLib::_loadfile ( lua_State* L ) {

	const char* filename = luaL_optstring ( L, 1, nullptr );
	const char* mode = luaL_optstring ( L, 2, nullptr );
	bool hasEnv = !lua_isnone ( L, 3 );

	if ( LoadFile ( L, filename, mode ) != 0 ) {
		lua_pushnil ( L );
		lua_insert ( L, -2 );
		return 2;
	}
	if ( hasEnv ) {
		lua_pushvalue ( L, 3 );
		lua_setfenv ( L, -2 );
	}
	return 1;
}

//----------------------------------------------------------------//
// lua: os.remove ( name )
// Comes after the saves asked before it of the file, or of what the folder
// holds (buffer:saveAsync).
int KGELuaFileLib::_osRemove ( lua_State* L ) {
	const char* path = luaL_checkstring ( L, 1 );
	errno = 0;
	return PushResult ( L, zl_remove ( path ) == 0, path, true );
}

//----------------------------------------------------------------//
// lua: os.rename ( from, to )
// Comes after the saves asked before it: the bytes they give what is moved
// go with it, and those of the destination give way.
int KGELuaFileLib::_osRename ( lua_State* L ) {
	const char* from = luaL_checkstring ( L, 1 );
	const char* to = luaL_checkstring ( L, 2 );
	errno = 0;
	return PushResult ( L, zl_rename ( from, to ) == 0, from, true );
}

//----------------------------------------------------------------//
// lua: os.tmpname ()
int KGELuaFileLib::_osTmpname ( lua_State* L ) {
	char name [ L_tmpnam ];
	if ( !zl_tmpnam ( name )) {
		return luaL_error ( L, "unable to generate a unique filename" );
	}
	lua_pushstring ( L, name );
	return 1;
}

//----------------------------------------------------------------//
// The Lua-file searcher of require: each template of package.path with '?'
// replaced by the module name, its dots made into '/'. A file that is there
// but refused (a named pipe) fails the search, named with the cause.
int KGELuaFileLib::_searchLuaFile ( lua_State* L ) {

	const char* name = luaL_checkstring ( L, 1 );
	lua_getglobal ( L, "package" );
	lua_getfield ( L, -1, "path" );
	const char* path = lua_tostring ( L, -1 );
	if ( !path ) {
		return luaL_error ( L, "'package.path' must be a string" );
	}

	std::string moduleName = name;
	for ( char& c : moduleName ) {
		if ( c == '.' ) c = '/';
	}

	luaL_Buffer missing;
	luaL_buffinit ( L, &missing );
	std::string templates = path;
	for ( size_t start = 0; start <= templates.size (); ) {
		size_t end = templates.find ( ';', start );
		if ( end == std::string::npos ) end = templates.size ();
		std::string candidate = templates.substr ( start, end - start );
		start = end + 1;
		if ( candidate.empty ()) continue;

		for ( size_t at = candidate.find ( '?' ); at != std::string::npos; at = candidate.find ( '?', at + moduleName.size ())) {
			candidate.replace ( at, 1, moduleName );
		}
		std::string refusal;
		ZLFile* file = OpenScript ( candidate.c_str (), refusal );
		if ( file || !refusal.empty ()) {
			zl_fclose ( file );
			luaL_pushresult ( &missing );
			if ( LoadFile ( L, candidate.c_str (), nullptr ) != 0 ) {
				std::string message = lua_tostring ( L, -1 );
				return luaL_error ( L, "error loading module '%s' from file '%s':\n\t%s", name, candidate.c_str (), message.c_str ());
			}
			return 1;
		}
		lua_pushfstring ( L, "\n\tno file '%s'", candidate.c_str ());
		luaL_addvalue ( &missing );
	}
	luaL_pushresult ( &missing );
	return 1;
}
