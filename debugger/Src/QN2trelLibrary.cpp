/*
 * Gives a Lua state the global table that the debugger's Lua side works from. Register must come
 * before RunSupportScript, because the script stops with an error when the table or its
 * toLightuserdata is missing. The native functions and the script meet in one kind of key, a light
 * userdata made from an object's address: the script files threads under it, and its lookups turn
 * an address text back into the same key to find a live object. Those tables hold their values
 * weakly, so an object that has been collected is simply no longer found.
 */
#include "debugger/Src/QN2trelLibrary.h"
#include "debugger/Src/DebugFrame.h"
#include "debugger/Src/DebugPlatform.h"
#include "debugger/Src/DebugServer.h"
#include "debugger/Src/LuaValueSerializer.h"
#include "debugger/Src/ScriptDebugger.h"
#include "kgecore/lua/KGELuaClass.h"

#include <cstdlib>

namespace {

const uint32_t MESSAGE_DEPTH = 30;

// Run once with the main thread as its argument.
const char SUPPORT_SCRIPT [] = R"lua(
local mainThread = ...
local Q = QN2trel
if type ( Q ) ~= "table" then error ( "no qn2trel" ) end
local tolud = Q.toLightuserdata
if not tolud then error ( "no tolud" ) end

local getupvalue = Q.getupvalue
local getinfo, getlocal, setlocal = debug.getinfo, debug.getlocal, debug.setlocal
local dgetupvalue, dsetupvalue = debug.getupvalue, debug.setupvalue
local globals = _G
local weakValues = { __mode = "v" }

-- threads by the light userdata of their address
local threads = setmetatable ({}, weakValues )
Q._t = threads

local function registerThread ( thread )
	if type ( thread ) ~= "thread" then
		error ( "incorrect type " .. type ( thread ))
	end
	threads [ tolud ( thread )] = thread
end
registerThread ( mainThread )

local create, wrap = coroutine.create, coroutine.wrap

coroutine.create = function ( ... )
	local thread = create ( ... )
	registerThread ( thread )
	return thread
end

coroutine.wrap = function ( ... )
	local resume = wrap ( ... )
	registerThread ( getupvalue ( resume, 1 ))
	return resume
end

-- objects the serialiser has sent, found again by their address text
local pointers = setmetatable ({}, weakValues )
Q._p = pointers

local function lookup ( typeName )
	return function ( text )
		if type ( text ) ~= "string" then return end
		local object = pointers [ tolud ( text )]
		if type ( object ) == typeName then return object end
	end
end

Q._table = lookup ( "table" )
Q._function = lookup ( "function" )
Q._userdata = lookup ( "userdata" )
Q._thread = lookup ( "thread" )
Q._lightuserdata = tolud

local function passResults ( ... )
	return ...
end

-- Compiles code that sees the locals and upvalues of the frame lying `target`
-- levels above the returned wrapper, by name; other names are globals.
function Q.create_localeval_thunk ( code, target, protected )

	local chunk, message
	if code:sub ( 1, 6 ) ~= "return" then
		chunk = loadstring ( "return " .. code )
	end
	if not chunk then
		chunk, message = loadstring ( code )
	end
	if not chunk then return nil, message end

	local wrapper
	local names

	-- the target's level as seen from the caller of this function
	local function targetLevel ()
		local level = 2
		while true do
			local info = getinfo ( level, "f" )
			if not info then error ( "Could not find wrapper on stack?" ) end
			if info.func == wrapper then return level + target - 1 end
			level = level + 1
		end
	end

	local function collectNames ( level )
		names = {}
		local i = 1
		while true do
			local name = getlocal ( level + 1, i )
			if not name then break end
			if name:sub ( 1, 1 ) ~= "(" then names [ name ] = i end
			i = i + 1
		end
		local info = getinfo ( level + 1, "f" )
		local j = 1
		while info and info.func do
			local name = dgetupvalue ( info.func, j )
			if not name then break end
			if name ~= "" then names [ name ] = -j end
			j = j + 1
		end
	end

	local environment = setmetatable ({}, {
		__index = function ( _, name )
			local index = names [ name ]
			if not index then return globals [ name ] end
			local level = targetLevel ()
			local found, value
			if index > 0 then
				found, value = getlocal ( level, index )
			else
				found, value = dgetupvalue ( getinfo ( level, "f" ).func, -index )
			end
			if found ~= name then
				local info = getinfo ( level, "n" )
				error ( string.format ( "idx %d @ %s got %s instead of %s", index, tostring ( info and info.name ), tostring ( found ), name ))
			end
			return value
		end,
		__newindex = function ( _, name, value )
			local index = names [ name ]
			if not index then
				globals [ name ] = value
				return
			end
			local level = targetLevel ()
			local found
			if index > 0 then
				found = setlocal ( level, index, value )
			else
				found = dsetupvalue ( getinfo ( level, "f" ).func, -index, value )
			end
			if found ~= name then
				error ( string.format ( "idx %d got %s instead of %s", index, tostring ( found ), name ))
			end
		end,
	})
	setfenv ( chunk, environment )

	wrapper = function ()
		if not names then collectNames ( 1 + target ) end
		if protected then
			return passResults ( pcall ( chunk ))
		end
		return true, chunk ()
	end
	return wrapper
end
)lua";

} // namespace

//----------------------------------------------------------------//
// lua: QN2trel.getupvalue ( func, index )
int QN2trelLibrary::_getupvalue ( lua_State* L ) {
	// The script uses this on the function coroutine.wrap returns, to reach the coroutine kept in
	// its first upvalue. Lua's own debug.getupvalue gives nothing for a C function, so it cannot
	// do this. A numeric string passes as an index too.
	if ( !lua_isfunction ( L, 1 )) return luaL_error ( L, "%s: bad arg %d", "getupvalue", 1 );
	if ( !lua_isnumber ( L, 2 )) return luaL_error ( L, "%s: bad arg %d", "getupvalue", 2 );
	// lua_getupvalue pushes nothing for an index out of range, hence no result then. Otherwise the
	// value alone is returned, without its name.
	return lua_getupvalue ( L, 1, ( int )lua_tointeger ( L, 2 )) ? 1 : 0;
}

//----------------------------------------------------------------//
// lua: QN2trel.sendMessage ( ... )
// Only the last value goes out, to every front end.
int QN2trelLibrary::_sendMessage ( lua_State* L ) {

	// The Lua function outlives the debugger in the state, so a script may still call it after
	// shutdown and must find the null pointer here.
	ScriptDebugger* debugger = ScriptDebugger::Get ();
	int count = lua_gettop ( L );
	// Checked before the value is walked, so a message nobody can receive costs no serialising.
	if ( !debugger || count == 0 || !debugger->HasDebugConnections ()) return 0;

	FramedResponse response;
	// The stack top is also the index of the last argument: for three arguments, count is 3 and
	// the third is serialised.
	SerializeLuaValueRoot ( count, L, *response.Message ().MutableExtension ( debug::message )->mutable_value (), MESSAGE_DEPTH, true, false, nullptr );
	debugger->GetServer ().Send ( nullptr, response.GetFrame (), response.GetFrameLength ());
	return 0;
}

//----------------------------------------------------------------//
// lua: QN2trel.toLightuserdata ( value )
// An address text reads as strtoul does in base 16.
int QN2trelLibrary::_toLightuserdata ( lua_State* L ) {

	if ( lua_gettop ( L ) != 1 ) return 0;

	// Both branches must give equal keys for one object, since the script stores under the key of
	// the object and looks up by the key of its text. The text "0x1f" or "1f" becomes address 31,
	// and a text with no hex digits becomes null. Numbers, booleans, nil and light userdata give
	// no result.
	switch ( lua_type ( L, 1 )) {
		case LUA_TSTRING:
			lua_pushlightuserdata ( L, ( void* )( uintptr_t )strtoul ( lua_tostring ( L, 1 ), nullptr, 16 ));
			return 1;
		case LUA_TTABLE:
		case LUA_TFUNCTION:
		case LUA_TUSERDATA:
		case LUA_TTHREAD:
			lua_pushlightuserdata ( L, const_cast < void* >( lua_topointer ( L, 1 )));
			return 1;
	}
	return 0;
}

//----------------------------------------------------------------//
lua_State* QN2trelLibrary::Register ( lua_State* L ) {

	static const luaL_Reg functions [] = {
		{ "getupvalue", _getupvalue },
		{ "sendMessage", _sendMessage },
		{ "toLightuserdata", _toLightuserdata },
		{ nullptr, nullptr },
	};
	// A debugger started again in the same state fills the table it left.
	KGELuaState state ( L );
	// Whatever else holds the global's name is popped and replaced by a new table, so one value is
	// on the stack either way.
	lua_getglobal ( state, "QN2trel" );
	if ( !lua_istable ( state, -1 )) {
		lua_pop ( state, 1 );
		lua_newtable ( state );
	}
	KGELuaClass::PublishLibrary ( state, "QN2trel" );
	KGELuaClass::SetFunctions ( state, functions );

	// The caller keeps a bare pointer to this thread, which does not stop the collector. The
	// table's field is what holds it, so scripts must not clear that field while the debugger
	// lives.
	lua_State* evalThread = lua_newthread ( L );
	// In plain Lua a new thread copies its creator's hook, which would make the debugger stop
	// inside its own evaluations. In LuaJIT the hook belongs to the whole state, so this call
	// takes it out everywhere, and the debugger has to install its hook after Register.
	lua_sethook ( evalThread, nullptr, 0, 0 );
	lua_setfield ( L, -2, "__evalThread" );
	lua_pop ( L, 1 );
	return evalThread;
}

//----------------------------------------------------------------//
void QN2trelLibrary::RunSupportScript ( lua_State* L ) {

	// The size leaves out the terminating zero of the literal, which is no part of the Lua source.
	// The chunk name is what error messages from the script show.
	bool ran = ( luaL_loadbuffer ( L, SUPPORT_SCRIPT, sizeof ( SUPPORT_SCRIPT ) - 1, "Helpers.lua.h" ) == 0 );
	if ( ran ) {
		// Becomes the script's "..." and is the first thread it registers, so L has to be the main
		// thread.
		lua_pushthread ( L );
		ran = ( lua_pcall ( L, 1, 0, 0 ) == 0 );
	}
	// A failed load and a failed call both leave one error value on the stack, so one branch
	// serves both. lua_tostring gives null when that value is neither a string nor a number.
	if ( !ran ) {
		const char* message = lua_tostring ( L, -1 );
		DebugOutputLine ( message ? message : "support script failed" );
		lua_pop ( L, 1 );
	}
}
