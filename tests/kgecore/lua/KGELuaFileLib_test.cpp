/*
 * Checks Lua's file, module loading and os functions as they run through the engine's file layer.
 * Each test has a temporary folder and an archive mounted in it, so the same script calls can be
 * tried on real files and on archived ones. Scripts assert on results and messages, while the
 * native side looks into the folder to confirm what happened on disk. Relative paths follow the
 * layer's working path, so directory changes and file calls depend on their order.
 */
#include "kgecore/core/KGELogMessages.h"
#include "support/TempFolderScriptFixture.h"
#include "support/TestArchiveWriter.h"
#include "support/WithinASecond.h"
#include "zlcore/ZLFileSystem.h"

#include <sys/stat.h>

namespace {

// Scripts run with the file layer's working path in a fresh temporary
// folder holding notes.txt, and an archive mounted as the folder game/.
class KGELuaFileLibTest : public TempFolderScriptFixture {
protected:

	void SetUp () override {
		TempFolderScriptFixture::SetUp ();
		// A fatal failure in the base class leaves just that function, so it has to be asked for
		// here before the folder is used.
		if ( HasFatalFailure ()) return;

		// The seeks in the tests count on these 24 bytes: four lines, the last without a line
		// break.
		ASSERT_TRUE ( mTemp.Write ( "notes.txt", "first\nsecond\n42 7.5\nlast" ));
		TestArchiveWriter archive;
		archive.AddFile ( "scripts/mod.lua", "return { value = 7 }" );
		archive.AddFile ( "scripts/broken.lua", "return {" );
		archive.AddFile ( "data.txt", "alpha\nbeta\ngamma\n", false );
		ASSERT_TRUE ( mTemp.Write ( "game.zip", archive.Build ()));
		// The archive must be written before it can be mounted. Paths under game/ are then
		// answered from game.zip; the folder on disk has no such directory.
		ASSERT_EQ ( zl_mount_virtual ( "game", mTemp.Path ( "game.zip" ).c_str ()), 0 );
	}
};

//----------------------------------------------------------------//
TEST_F ( KGELuaFileLibTest, FilesReadLinesAndSeek ) {

	// '*L' keeps the line break that a plain read drops. Offset 2 in "first" gives 'rst', and the
	// end lies at 6 + 7 + 7 + 4 = 24. There '*a' still answers an empty string, while reading a
	// line or zero bytes gives nil.
	Script (
		"local f = assert ( io.open ( 'notes.txt' ))\n"
		"assert ( io.type ( f ) == 'file' and io.type ( 5 ) == nil )\n"
		"assert ( f:read () == 'first' and f:read ( '*L' ) == 'second\\n' )\n"
		"local a, b = f:read ( '*n', '*n' )\n"
		"assert ( a == 42 and b == 7.5 )\n"
		"assert ( f:seek ( 'set', 2 ) == 2 and f:read ( 3 ) == 'rst' )\n"
		"assert ( f:seek ( 'end' ) == 24 and f:read ( '*a' ) == '' and f:read () == nil and f:read ( 0 ) == nil )\n"
		"assert ( f:close () and io.type ( f ) == 'closed file' and tostring ( f ) == 'file (closed)' )\n"
		"local lines = {}\n"
		"for line in io.lines ( 'notes.txt' ) do lines [ #lines + 1 ] = line end\n"
		"assert ( #lines == 4 and lines [ 3 ] == '42 7.5' and lines [ 4 ] == 'last' )\n" );
}

//----------------------------------------------------------------//
// An offset no 32-bit position is apart from (or no number at all) fails
// with nil and a message, on real and archive files, and the position stays.
TEST_F ( KGELuaFileLibTest, SeeksOutOfRangeFail ) {

	// 2^32 is the telling offset: cut to 32 bits it would be 0 and pass for a valid seek. 0/0
	// compares false with every limit, so a range test must be written to refuse it. The final
	// seek without arguments shows the position still at 3 after 18 failures on each file.
	Script (
		"for _, path in ipairs { 'notes.txt', 'game/data.txt' } do\n"
		"	local f = assert ( io.open ( path ))\n"
		"	assert ( f:seek ( 'set', 3 ) == 3 )\n"
		"	for _, offset in ipairs { 2^40, 2^32, -2^32, 0/0, math.huge, -math.huge } do\n"
		"		for _, whence in ipairs { 'set', 'cur', 'end' } do\n"
		"			local at, message = f:seek ( whence, offset )\n"
		"			assert ( at == nil and message == 'Invalid argument', path .. ' ' .. whence .. ' ' .. offset )\n"
		"		end\n"
		"	end\n"
		"	assert ( f:seek () == 3, path )\n"
		"	f:close ()\n"
		"end\n" );
}

//----------------------------------------------------------------//
// The archive's files read like any other; require finds modules in it.
TEST_F ( KGELuaFileLibTest, MountedArchivesAreReadAndRequired ) {

	// "alpha" and its line break end at 6, and the 5 bytes of the next line put "gamma" at 11.
	// Opening GAME/Data.txt shows that names in the mount match without regard to case. require
	// puts the module's name in place of the question mark in package.path.
	Script (
		"local f = assert ( io.open ( 'game/data.txt' ))\n"
		"assert ( f:read () == 'alpha' and f:seek () == 6 )\n"
		"assert ( f:seek ( 'set', 11 ) == 11 and f:read ( '*a' ) == 'gamma\\n' )\n"
		"f:close ()\n"
		"local lines = {}\n"
		"for line in assert ( io.open ( 'GAME/Data.txt' )):lines () do lines [ #lines + 1 ] = line end\n"
		"assert ( #lines == 3 and lines [ 2 ] == 'beta' )\n"
		"package.path = 'game/scripts/?.lua'\n"
		"assert ( require ( 'mod' ).value == 7 )\n"
		"assert ( dofile ( 'game/scripts/mod.lua' ).value == 7 and loadfile ( 'game/scripts/mod.lua' )().value == 7 )\n" );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaFileLibTest, WritingInsideAMountIsRefused ) {

	// Refusals come back as nil and a message, not as raised errors. 'a+' can read too, but since
	// it may also write it is refused.
	Script (
		"local f, message, code = io.open ( 'game/new.txt', 'w' )\n"
		"assert ( f == nil and message == 'game/new.txt: Read-only file system' and type ( code ) == 'number' )\n"
		"assert ( io.open ( 'game/data.txt', 'a+' ) == nil )\n"
		"local ok, removeMessage = os.remove ( 'game/data.txt' )\n"
		"assert ( ok == nil and removeMessage == 'game/data.txt: Read-only file system' )\n" );
	// Looks at the real folder, where a write that slipped past the mount would have left a file.
	EXPECT_EQ ( mTemp.Exists ( "game/new.txt" ), false );
}

//----------------------------------------------------------------//
// Relative paths start at the engine's working path, also inside a mount,
// where the process's own working directory can't follow.
TEST_F ( KGELuaFileLibTest, RelativePathsFollowTheEngineWorkingPath ) {

	ASSERT_TRUE ( mTemp.Write ( "sub/data.txt", "in sub" ));
	// From here script paths start in sub, while those given to mTemp still start at the temporary
	// folder.
	ASSERT_EQ ( zl_chdir ( "sub" ), 0 );
	// The file is closed before the rename, so its text is complete: 'x' and the number 1 give x1.
	// The second rename fails because the first took the name away.
	Script (
		"assert ( io.open ( 'data.txt' ):read ( '*a' ) == 'in sub' )\n"
		"local out = assert ( io.open ( 'out.txt', 'w' ))\n"
		"assert ( out:write ( 'x', 1 ) == true ) out:close ()\n"
		"assert ( os.rename ( 'out.txt', 'moved.txt' ))\n"
		"assert ( os.rename ( 'out.txt', 'again.txt' ) == nil )\n" );
	EXPECT_EQ ( mTemp.Read ( "sub/moved.txt" ), "x1" );
	Script ( "assert ( os.remove ( 'moved.txt' ))" );
	EXPECT_FALSE ( mTemp.Exists ( "sub/moved.txt" ));

	// The log file, opened by the engine, follows the same working path. It is closed before its
	// text is compared.
	Script ( "KGELogMgr.openFile ( 'log.txt' ) KGELogMgr.log ( 'logged' ) KGELogMgr.closeFile ()" );
	EXPECT_EQ ( mTemp.Read ( "sub/log.txt" ), "logged\n" );

	// This starts from sub, so it goes up one level and then into the archive.
	ASSERT_EQ ( zl_chdir ( "../game/scripts" ), 0 );
	Script ( "assert ( io.open ( 'mod.lua' ):read ( '*a' ) == 'return { value = 7 }' and dofile ( 'mod.lua' ).value == 7 )" );

	// The working path is still in the read-only mount, so the temporary name has to lead out of
	// it. Opening without a mode only reads, so the file must exist as soon as its name is given.
	Script ( "local name = os.tmpname () assert ( io.open ( name ) ) assert ( os.remove ( name ))" );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaFileLibTest, BadRequestsFailCleanly ) {

	ASSERT_TRUE ( mTemp.Write ( "folder/inside.txt", "x" ));
	// io.open and loadfile answer nil, while io.lines, require and the methods of a closed file
	// raise errors, hence the pcalls. A real folder opens and fails at the read; one in the
	// archive does not open at all. require tells a module it can't find, listing the paths it
	// tried, from one it finds but can't compile.
	Script (
		"local folder = assert ( io.open ( 'folder' ))\n"
		"local none, message = folder:read ( '*a' )\n"
		"assert ( none == nil and message == 'Is a directory' and folder:close ())\n"
		"assert ( io.open ( 'game/scripts' ) == nil and io.open ( 'missing.txt' ) == nil )\n"
		"assert ( io.open ( 'notes.txt', 'z' ) == nil )\n"
		"assert ( not pcall ( io.lines, 'missing.txt' ))\n"
		"local f = io.open ( 'notes.txt' ) f:close ()\n"
		"assert ( not pcall ( f.read, f ) and not pcall ( f.close, f ))\n"
		"assert ( io.stdout:close () == nil )\n"
		"local fn, loadMessage = loadfile ( 'missing.lua' )\n"
		"assert ( fn == nil and loadMessage:find ( 'cannot open missing.lua' ))\n"
		"package.path = 'game/scripts/?.lua;./?.lua'\n"
		"local ok, requireMessage = pcall ( require, 'nowhere' )\n"
		"assert ( not ok and requireMessage:find ( \"no file 'game/scripts/nowhere.lua'\" ))\n"
		"ok, requireMessage = pcall ( require, 'broken' )\n"
		"assert ( not ok and requireMessage:find ( \"error loading module 'broken' from file 'game/scripts/broken.lua'\" ))\n" );
}

//----------------------------------------------------------------//
// A script that is no regular file fails at once, named with the cause, in
// each function's own way: a named pipe would wait for a writer, /dev/zero
// be read until memory runs out. Nothing else is printed.
TEST_F ( KGELuaFileLibTest, ScriptsThatAreNoRegularFilesFailAtOnce ) {

	ASSERT_EQ ( mkfifo ( mTemp.Path ( "pipe.lua" ).c_str (), 0600 ), 0 );
	// An empty text means the script finished in time and printed nothing. dofile raises the
	// message as it is, loadfile returns it behind a nil, and require raises it behind the
	// module's name and path. The arguments 1 and true make find take its text literally, not as a
	// pattern.
	EXPECT_EQ ( PrintedWithinASecond ([ this ]() { Script (
		"local ok, message = pcall ( dofile, 'pipe.lua' )\n"
		"assert ( not ok and message == 'cannot open pipe.lua: not a regular file', message )\n"
		"local fn, zero = loadfile ( '/dev/zero' )\n"
		"assert ( fn == nil and zero == 'cannot open /dev/zero: not a regular file', zero )\n"
		"package.path = './?.lua'\n"
		"ok, message = pcall ( require, 'pipe' )\n"
		"assert ( not ok and message:find ( \"module 'pipe' from file './pipe.lua':\\n\\tcannot open ./pipe.lua: not a regular file\", 1, true ), message )\n" );
	}), "" );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaFileLibTest, CheckFileExistsReportsTheAbsolutePath ) {

	EXPECT_TRUE ( KGELogMessages::CheckFileExists ( "notes.txt", nullptr ));
	EXPECT_TRUE ( KGELogMessages::CheckFileExists ( "game/data.txt", nullptr ));
	EXPECT_FALSE ( KGELogMessages::CheckFileExists ( "missing.txt", nullptr ));
	// Comparing the whole list also shows that the two files found, one real and one archived,
	// logged nothing.
	EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({ "File not found: " + mTemp.Path ( "missing.txt" )}));
}

} // namespace
