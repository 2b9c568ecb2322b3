// The one binding idiom, kept by a check: every function of every class a
// script can reach is the binding closure KGELuaClass::SetFunctions makes, and
// the sources bind the way KGELuaClass.h says. A class written by copying a
// raw table or a function without its setup line fails here, by name.

#include "Host.h"

#include "aku/AKU.h"
#include "kgecore/lua/KGELuaClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

//================================================================//
// What the idiom does not cover, in one place
//================================================================//

// Files that follow the Lua library's own conventions (luaL_check*, raised
// errors) because they stand for Lua libraries, and the binding core, which
// builds the tables the rest fill.
const char* const LIBRARY_FILES [] = {
	"src/kgecore/lua/",                     // the binding core, the "kge" table, io and os over the file layer
	"src/aku/AKU-luaext.cpp",               // the extension modules' loaders
	"src/luacrypto/",                       // the "crypto" library
	"debugger/Src/QN2trelLibrary.cpp",      // the debugger's "QN2trel" table
};

// The files that may set a table with luaL_register: the binding core alone,
// which fills Lua's own io and os tables; the libraries set theirs with
// KGELuaClass::SetFunctions like every class.
const char* const REGISTERING_FILES [] = {
	"src/kgecore/lua/",
};

// Standard Lua library tables whose functions a class may answer with as
// they are (KGECoroutine's create and resume are coroutine's).
const char* const LUA_LIBRARY_TABLES [] = { "coroutine" };

// Besides: metamethods, the closures the binding core sets itself
// (KGELuaClass::IsBindingCoreFunction) and Lua functions, which scripts'
// subclasses (kge.lua's among them) add.
bool IsMetamethod ( const std::string& name ) {
	return name.compare ( 0, 2, "__" ) == 0;
}

template < size_t SIZE >
bool IsAmong ( const std::string& path, const char* const ( &prefixes ) [ SIZE ]) {
	for ( const char* prefix : prefixes ) {
		if ( path.compare ( 0, strlen ( prefix ), prefix ) == 0 ) return true;
	}
	return false;
}

//================================================================//
// the registered classes
//================================================================//

// Whether the value at the index is a function of one of the library tables.
bool IsLibraryFunction ( KGELuaState& state, int index ) {
	index = state.AbsoluteIndex ( index );
	for ( const char* table : LUA_LIBRARY_TABLES ) {
		lua_getglobal ( state, table );
		bool found = false;
		if ( state.IsOfType ( -1, LUA_TTABLE )) {
			lua_pushnil ( state );
			while ( !found && lua_next ( state, -2 )) {
				found = lua_rawequal ( state, -1, index );
				lua_pop ( state, found ? 2 : 1 );
			}
		}
		lua_pop ( state, 1 );
		if ( found ) return true;
	}
	return false;
}

// Whether the idiom asks the table entry at the top of the stack, named
// name, to be a binding closure.
bool MustBeBinding ( KGELuaState& state, const std::string& name ) {
	if ( !lua_iscfunction ( state, -1 ) || IsMetamethod ( name )) return false;
	return !KGELuaClass::IsBindingCoreFunction ( state, -1 ) && !IsLibraryFunction ( state, -1 );
}

// "Class.name" or "Class:name" for every C function of a class or interface
// table that is not a binding closure.
void CollectUnchecked ( KGELuaState& state, int table, const std::string& prefix, std::vector < std::string >& found ) {
	table = state.AbsoluteIndex ( table );
	lua_pushnil ( state );
	while ( lua_next ( state, table )) {
		if ( state.IsOfType ( -2, LUA_TSTRING )) {
			std::string name = lua_tostring ( state, -2 );
			if ( MustBeBinding ( state, name ) && !KGELuaClass::IsBindingFunction ( state, -1 )) {
				found.push_back ( prefix + name );
			}
		}
		lua_pop ( state, 1 );
	}
}

// Every global that is a class: a factory class's table with its interface
// table, or a singleton's userdata with its class table as metatable.
std::vector < std::string > UncheckedClassFunctions ( lua_State* L, int& classes ) {

	KGELuaStateGuard state ( L );
	std::vector < std::string > found;
	classes = 0;

	lua_pushnil ( state );
	while ( lua_next ( state, LUA_GLOBALSINDEX )) {
		if ( state.IsOfType ( -2, LUA_TSTRING )) {
			std::string name = lua_tostring ( state, -2 );
			int top = state.StackTop ();
			if ( state.IsOfType ( -1, LUA_TTABLE ) && state.PushFieldOfType ( top, "getInterfaceTable", LUA_TFUNCTION )) {
				++classes;
				CollectUnchecked ( state, top, name + ".", found );
				if ( lua_pcall ( state, 0, 1, 0 ) == 0 && state.IsOfType ( -1, LUA_TTABLE )) {
					CollectUnchecked ( state, -1, name + ":", found );
				}
			}
			else if ( state.RawObjectAt ( top ) && lua_getmetatable ( state, top )) {
				++classes;
				CollectUnchecked ( state, -1, name + ".", found );
			}
			state.SetStackTop ( top );
		}
		lua_pop ( state, 1 );
	}
	std::sort ( found.begin (), found.end ());
	return found;
}

//================================================================//
// the sources
//================================================================//

struct SourceFile {
	std::string                 mPath;      // from the repository's root
	std::vector < std::string > mLines;
};

std::vector < SourceFile > ReadSources () {

	namespace fs = std::filesystem;
	std::vector < SourceFile > files;
	for ( const char* folder : { "src", "host", "debugger", "natives", "QNEffects" }) {
		fs::path root = fs::path ( KAVO_SOURCE_DIR ) / folder;
		if ( !fs::exists ( root )) continue;
		for ( const fs::directory_entry& entry : fs::recursive_directory_iterator ( root )) {
			std::string extension = entry.path ().extension ().string ();
			if ( !entry.is_regular_file () || ( extension != ".cpp" && extension != ".h" )) continue;
			SourceFile file;
			file.mPath = fs::relative ( entry.path (), KAVO_SOURCE_DIR ).generic_string ();
			std::ifstream in ( entry.path ());
			for ( std::string line; std::getline ( in, line ); ) {
				file.mLines.push_back ( line );
			}
			files.push_back ( std::move ( file ));
		}
	}
	std::sort ( files.begin (), files.end (), []( const SourceFile& a, const SourceFile& b ) { return a.mPath < b.mPath; });
	return files;
}

std::string Where ( const SourceFile& file, size_t line ) {
	return file.mPath + ":" + std::to_string ( line + 1 );
}

// The first statement of every function taking ( lua_State* L ) first, by
// the function's own name (the part after the last "::").
struct FunctionOpening {
	const SourceFile*   mFile;
	size_t              mLine;
	std::string         mFirst;     // the first line of code in its body
	std::string         mSecond;    // the line after it
};

std::string Trimmed ( const std::string& line ) {
	size_t begin = line.find_first_not_of ( " \t" );
	return begin == std::string::npos ? "" : line.substr ( begin );
}

bool IsCode ( const std::string& line ) {
	std::string trimmed = Trimmed ( line );
	return !trimmed.empty () && trimmed.compare ( 0, 2, "//" ) != 0;
}

std::multimap < std::string, FunctionOpening > FindLuaFunctions ( const std::vector < SourceFile >& files ) {

	static const std::regex definition ( R"(\b(\w+)\s*\(\s*lua_State\s*\*\s*L\b[^;{]*\{(.*)$)" );
	std::multimap < std::string, FunctionOpening > functions;
	for ( const SourceFile& file : files ) {
		for ( size_t i = 0; i < file.mLines.size (); ++i ) {
			std::smatch match;
			bool named = file.mLines [ i ].find ( "lua_State" ) != std::string::npos;
			if ( !named || !std::regex_search ( file.mLines [ i ], match, definition )) continue;
			FunctionOpening opening { &file, i, "", "" };
			std::string rest = Trimmed ( match [ 2 ].str ());
			if ( !rest.empty () && rest.back () == '}' ) {
				// a body on the line of its name
				opening.mFirst = Trimmed ( rest.substr ( 0, rest.size () - 1 ));
				opening.mFirst.erase ( opening.mFirst.find_last_not_of ( " \t" ) + 1 );
				opening.mSecond = "}";
				functions.emplace ( match [ 1 ].str (), opening );
				continue;
			}
			size_t next = i + 1;
			for ( ; next < file.mLines.size () && !IsCode ( file.mLines [ next ]); ++next ) {}
			if ( next < file.mLines.size ()) opening.mFirst = Trimmed ( file.mLines [ next ]);
			if ( next + 1 < file.mLines.size ()) opening.mSecond = Trimmed ( file.mLines [ next + 1 ]);
			functions.emplace ( match [ 1 ].str (), opening );
		}
	}
	return functions;
}

bool OpensWithSetup ( const FunctionOpening& opening ) {
	return opening.mFirst.compare ( 0, 13, "KGE_LUA_SETUP" ) == 0;
}

// "return Helper ( L, ... );" alone in its body: the helper's name.
std::string ForwardedTo ( const FunctionOpening& opening ) {
	static const std::regex forwarder ( R"(^return\s+(?:[\w:]+::)?(\w+)\s*(?:<[^;]*>)?\s*\(\s*L\b.*\);$)" );
	std::smatch match;
	if ( opening.mSecond != "}" || !std::regex_match ( opening.mFirst, match, forwarder )) return "";
	return match [ 1 ].str ();
}

// The path without its extension: a class's header and source share it.
std::string Stem ( const std::string& path ) {
	return path.substr ( 0, path.rfind ( '.' ));
}

// Whether every definition of the named function opens with a setup line,
// or forwards to a helper whose every definition does. Definitions in the
// class's own files are the ones meant; only when they have none is every
// definition of the name asked.
bool IsIdiomatic ( const std::multimap < std::string, FunctionOpening >& functions, const std::string& name, const SourceFile& table, std::string& why ) {

	auto range = functions.equal_range ( name );
	std::vector < const FunctionOpening* > definitions;
	for ( auto it = range.first; it != range.second; ++it ) {
		if ( Stem ( it->second.mFile->mPath ) == Stem ( table.mPath )) definitions.push_back ( &it->second );
	}
	if ( definitions.empty ()) {
		for ( auto it = range.first; it != range.second; ++it ) definitions.push_back ( &it->second );
	}
	if ( definitions.empty ()) {
		why = "no definition taking ( lua_State* L ) found";
		return false;
	}
	for ( const FunctionOpening* opening : definitions ) {
		if ( OpensWithSetup ( *opening )) continue;
		std::string helper = ForwardedTo ( *opening );
		std::string inner;
		if ( !helper.empty () && ( helper != name ) && IsIdiomatic ( functions, helper, *opening->mFile, inner )) continue;
		why = Where ( *opening->mFile, opening->mLine ) + " opens with \"" + opening->mFirst + "\"";
		return false;
	}
	return true;
}

// Functions named in the luaL_Reg tables of a file: { "name", function }.
std::vector < std::pair < size_t, std::string >> TableEntries ( const SourceFile& file ) {

	static const std::regex table ( R"(\bluaL_Reg\s+\w+\s*\[\s*\]\s*=)" );
	static const std::regex entry ( R"(\{\s*"\w+"\s*,\s*(?:[\w:<>, ]+::)?(\w+)\s*\})" );
	std::vector < std::pair < size_t, std::string >> entries;
	bool inTable = false;
	for ( size_t i = 0; i < file.mLines.size (); ++i ) {
		const std::string& line = file.mLines [ i ];
		if ( line.find ( "luaL_Reg" ) != std::string::npos && std::regex_search ( line, table )) inTable = true;
		if ( !inTable ) continue;
		for ( std::sregex_iterator it ( line.begin (), line.end (), entry ), end; it != end; ++it ) {
			entries.emplace_back ( i, ( *it ) [ 1 ].str ());
		}
		if ( line.find ( "};" ) != std::string::npos ) inTable = false;
	}
	return entries;
}

// What the sources do against the idiom, one line per finding.
std::vector < std::string > SourceFindings ( const std::vector < SourceFile >& files ) {

	static const std::regex rawRegister ( R"(\bluaL_register\s*\()" );
	static const std::regex namedConstant ( R"(\bSet(?:Number)?Constant\s*\(\s*-1\s*,\s*")" );

	std::multimap < std::string, FunctionOpening > functions = FindLuaFunctions ( files );
	std::vector < std::string > findings;
	for ( const SourceFile& file : files ) {
		bool library = IsAmong ( file.mPath, LIBRARY_FILES );
		bool registering = IsAmong ( file.mPath, REGISTERING_FILES );
		for ( size_t i = 0; i < file.mLines.size (); ++i ) {
			const std::string& line = file.mLines [ i ];
			if ( !registering && ( line.find ( "luaL_register" ) != std::string::npos ) && std::regex_search ( line, rawRegister )) {
				findings.push_back ( Where ( file, i ) + ": a table set with luaL_register, not KGELuaClass::SetFunctions" );
			}
			if ( !library && ( line.find ( "Constant" ) != std::string::npos ) && std::regex_search ( line, namedConstant )) {
				findings.push_back ( Where ( file, i ) + ": a constant named by hand, not with KGE_LUA_CONSTANT" );
			}
		}
		if ( library ) continue;
		for ( const auto& [ line, name ] : TableEntries ( file )) {
			std::string why;
			if ( !IsIdiomatic ( functions, name, file, why )) {
				findings.push_back ( Where ( file, line ) + ": " + name + " does not open with a KGE_LUA_SETUP line: " + why );
			}
		}
	}
	return findings;
}

std::string Lines ( const std::vector < std::string >& lines ) {
	std::string text;
	for ( const std::string& line : lines ) text += line + "\n";
	return text;
}

} // namespace

// The context the host builds, with every class it registers.
class BindingIdiomContext : public ::testing::Test {
protected:
	void SetUp () override { HostInitContext ( 0, nullptr ); }
	void TearDown () override { AKUFinalize (); }
};

//----------------------------------------------------------------//
TEST_F ( BindingIdiomContext, EveryFunctionOfEveryClassIsABindingClosure ) {

	int classes = 0;
	std::vector < std::string > unchecked = UncheckedClassFunctions ( AKUGetLuaState (), classes );
	EXPECT_GT ( classes, 90 );
	EXPECT_TRUE ( unchecked.empty ()) << "set without KGELuaClass::SetFunctions:\n" << Lines ( unchecked );
}

//----------------------------------------------------------------//
TEST_F ( BindingIdiomContext, ARawFunctionIsFound ) {

	KGELuaStateGuard state ( AKUGetLuaState ());
	lua_getglobal ( state, "KGETimer" );
	lua_pushcfunction ( state, []( lua_State* ) { return 0; });
	lua_setfield ( state, -2, "rawFunction" );

	int classes = 0;
	std::vector < std::string > unchecked = UncheckedClassFunctions ( state, classes );
	EXPECT_EQ ( unchecked, std::vector < std::string > { "KGETimer.rawFunction" });
}

//----------------------------------------------------------------//
TEST ( BindingIdiom, TheSourcesBindThroughTheIdiom ) {

	std::vector < SourceFile > files = ReadSources ();
	ASSERT_GT ( files.size (), 100u );
	std::vector < std::string > findings = SourceFindings ( files );
	EXPECT_TRUE ( findings.empty ()) << Lines ( findings );
}

//----------------------------------------------------------------//
// A small tree written against the idiom, and what the scan says of it.
TEST ( BindingIdiom, TheScanNamesEachWayAround ) {

	SourceFile good { "src/kgecore/core/KGEGood.cpp", {
		"static const luaL_Reg methods [] = {",
		"	{ \"set\", _set },",
		"	{ \"move\", _move },",
		"	{ \"inline\", _inline },",
		"	{ nullptr, nullptr },",
		"};",
		"KGELuaClass::SetFunctions ( state, methods );",
		"KGE_LUA_CONSTANT ( state, MODE );",
		"int KGEGood::_set ( lua_State* L ) {",
		"	KGE_LUA_SETUP ( KGEGood, \"UN\" )",
		"	return 0;",
		"}",
		"int KGEGood::_move ( lua_State* L ) {",
		"	return Shared ( L, 2 );",
		"}",
		"static int _inline ( lua_State* L ) { return Shared ( L, 3 ); }",
		"int KGEGood::Shared ( lua_State* L, int index ) {",
		"	// the move and seek functions' common part",
		"	KGE_LUA_SETUP ( KGEGood, \"U\" )",
		"	return 0;",
		"}",
	}};
	SourceFile bad { "src/kgecore/core/KGEBad.cpp", {
		"static const luaL_Reg methods [] = {",
		"	{ \"raw\", _raw }, { \"forward\", _forward },",
		"	{ \"missing\", _missing },",
		"};",
		"luaL_register ( state, nullptr, methods );",
		"state.SetConstant ( -1, \"MODE\", MODE );",
		"int KGEBad::_raw ( lua_State* L ) {",
		"	KGELuaState state ( L );",
		"	return 0;",
		"}",
		"int KGEBad::_forward ( lua_State* L ) {",
		"	return _raw ( L );",
		"}",
	}};
	SourceFile library { "src/luacrypto/lcrypto.cpp", {
		"static const luaL_Reg functions [] = {",
		"	{ \"bytes\", _randBytes },",
		"};",
		"KGELuaClass::SetFunctions ( state, functions );",
		"int _randBytes ( lua_State* L ) {",
		"	lua_Integer count = luaL_checkinteger ( L, 1 );",
		"	return 1;",
		"}",
	}};
	SourceFile core { "src/kgecore/lua/KGELuaFileLib.cpp", {
		"luaL_register ( L, \"io\", io );",
	}};
	SourceFile rawLibrary { "src/luacrypto/lcrypto.cpp", {
		"luaL_register ( L, \"crypto\", functions );",
	}};

	EXPECT_TRUE ( SourceFindings ({ good, library, core }).empty ()) << Lines ( SourceFindings ({ good, library, core }));
	EXPECT_EQ ( SourceFindings ({ rawLibrary }), std::vector < std::string > {
		"src/luacrypto/lcrypto.cpp:1: a table set with luaL_register, not KGELuaClass::SetFunctions" });

	std::vector < std::string > findings = SourceFindings ({ bad });
	ASSERT_EQ ( findings.size (), 5u ) << Lines ( findings );
	EXPECT_NE ( findings [ 0 ].find ( "KGEBad.cpp:5: a table set with luaL_register" ), std::string::npos );
	EXPECT_NE ( findings [ 1 ].find ( "KGEBad.cpp:6: a constant named by hand" ), std::string::npos );
	EXPECT_NE ( findings [ 2 ].find ( "KGEBad.cpp:2: _raw does not open" ), std::string::npos );
	EXPECT_NE ( findings [ 3 ].find ( "KGEBad.cpp:2: _forward does not open" ), std::string::npos );
	EXPECT_NE ( findings [ 4 ].find ( "KGEBad.cpp:3: _missing does not open with a KGE_LUA_SETUP line: no definition" ), std::string::npos );
}
