-- Calls every function of every engine and game class, on an instance and on the class,
-- with argument lists of the wrong kinds. Each call may refuse or raise a Lua
-- error; none may crash the program. Then the wrong arguments whose reading a
-- class states must read so.

local SKIP = {
	exit = true, crash = true,                                  -- end the process on purpose
	openWindow = true, enterFullscreenMode = true, exitFullscreenMode = true,
	extend = true,                                              -- publishes globals while we walk them
}

local BAD_ARGUMENTS = {
	{}, { nil }, { 1 }, { -1 }, { 0 / 0 }, { 1 / 0 }, { -1 / 0 }, { 2 ^ 40 }, { -2 ^ 31 },
	{ "a" }, { "" }, { {} }, { true }, { function () end }, { coroutine.create ( function () end ) },
	{ 1, 2, 3, 4, 5, 6, 7, 8 }, { "x", "y", "z" }, { {}, {}, {} }, { 1, "a", {}, true, nil, 0 / 0 },
}

local function collectFunctions ( from, into )
	if type ( from ) ~= "table" then return end
	for name, fn in pairs ( from ) do
		if type ( fn ) == "function" and type ( name ) == "string" and not SKIP [ name ] and not name:match ( "^__" ) then
			into [ #into + 1 ] = fn
		end
	end
end

-- First, with the log as the program starts it: where the API says what a
-- wrong argument reads as, it is read so. The call raises no error, returns
-- nothing and logs no refusal (the log file holds only the line written
-- after the calls).
local READ_AS_STATED = {
	{ "KGEMesh", "setPrimType", 8 },        -- any number is the type, unvalidated
}
KGELogMgr.openFile ( "read_as_stated.log" )
for _, case in ipairs ( READ_AS_STATED ) do
	local object = _G [ case [ 1 ]].new ()
	assert ( select ( "#", object [ case [ 2 ]]( object, unpack ( case, 3 ))) == 0, case [ 2 ])
end
KGELogMgr.log ( "read as stated" )
KGELogMgr.closeFile ()
local file = assert ( io.open ( "read_as_stated.log" ))
local logged = file:read ( "*a" )
file:close ()
assert ( logged:match ( "^read as stated\n?$" ), logged )

local classNames = {}
for name in pairs ( _G ) do
	if type ( name ) == "string" and ( name:match ( "^KGE" ) or name:match ( "^QN" )) then classNames [ #classNames + 1 ] = name end
end
table.sort ( classNames )

local calls = 0
for _, name in ipairs ( classNames ) do
	local class = _G [ name ]
	local functions = {}
	local instance = class
	if type ( class ) == "table" and type ( class.new ) == "function" then
		local ok, object = pcall ( class.new )
		if ok and object ~= nil then instance = object end
		local ok2, interface = pcall ( class.getInterfaceTable )
		if ok2 then collectFunctions ( interface, functions ) end
	end
	collectFunctions ( type ( class ) == "userdata" and getmetatable ( class ) or class, functions )

	for _, fn in ipairs ( functions ) do
		for _, arguments in ipairs ( BAD_ARGUMENTS ) do
			pcall ( fn, instance, unpack ( arguments, 1, table.maxn ( arguments )))
			pcall ( fn, unpack ( arguments, 1, table.maxn ( arguments )))
			calls = calls + 2
		end
	end
end

-- Where a class says what a wrong argument reads as, it reads so with type
-- checks off (with them on, the type letters refuse the call): class, setter,
-- arguments that set a first value, wrong arguments, getter, value wanted.
local READS_AS = {
	{ "KGETextStyle", "setSize", { 12 }, { "x" }, "getSize", 0 },
	{ "KGETextStyle", "setSize", { 12 }, { 24, "y" }, "getSize", 24 },
	{ "KGEFont", "setDefaultSize", { 12 }, { {} }, "getDefaultSize", 0 },
}

KGELogMgr.setTypeCheckLuaParams ( false )
for _, case in ipairs ( READS_AS ) do
	local class, setter, first, wrong, getter, wanted = unpack ( case )
	local object = _G [ class ].new ()
	object [ setter ]( object, unpack ( first ))
	object [ setter ]( object, unpack ( wrong ))
	local got = object [ getter ]( object )
	assert ( got == wanted, string.format ( "%s:%s with wrong arguments gives %s, wanted %s", class, setter, tostring ( got ), tostring ( wanted )))
end
KGELogMgr.setTypeCheckLuaParams ( true )

collectgarbage ()
print ( string.format ( "bad arguments: %d calls over %d classes, no crash", calls, #classNames ))
