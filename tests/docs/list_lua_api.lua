-- Lists the Lua API the engine registered, for docs/make_lua_api.py --check:
-- every class table (or singleton) published as a global, with the
-- functions and constants of its class table and interface table, as
-- tests/host/bad_arguments.lua walks them. A global that holds a class under
-- another name than its own is listed as an alias.
--
-- The walk runs interpreted. Under AddressSanitizer's heap, the traces the
-- JIT recorded for this loop (at every optimisation level) now and then
-- answered nil for rawget ( class, "getClassName" ) where the interpreter,
-- asked about the same table at the same moment, found the function: whole
-- classes went missing from the listing, about one run in twenty-five under
-- load. Release builds never showed it in 480 runs.
jit.off ()

local function classTableOf ( value )
	if type ( value ) == "userdata" then value = getmetatable ( value ) end
	if type ( value ) == "table" and type ( rawget ( value, "getClassName" )) == "function" then
		return value
	end
end

local function list ( into, from, kinds )
	if type ( from ) ~= "table" then return end
	for key, value in pairs ( from ) do
		if type ( key ) == "string" and not key:match ( "^__" ) then
			local kind = kinds [ type ( value )]
			-- constants are upper-case names, or upper-case names after a 'k'
			if kind == "constant" and not ( key:match ( "^%u" ) or key:match ( "^k%u" )) then kind = nil end
			if kind then into [ #into + 1 ] = kind .. " " .. key end
		end
	end
end

local names = {}
for name, value in pairs ( _G ) do
	if type ( name ) == "string" and classTableOf ( value ) then names [ #names + 1 ] = name end
end
table.sort ( names )

for _, name in ipairs ( names ) do
	local class = classTableOf ( _G [ name ])
	print ( "class " .. name )
	local own = class.getClassName ()
	if own ~= name then
		print ( "alias " .. tostring ( own ))
	else
		local lines = {}
		list ( lines, class, { [ "function" ] = "function", number = "constant", userdata = "constant", boolean = "constant", string = "constant" })
		local getInterface = rawget ( class, "getInterfaceTable" )
		if type ( getInterface ) == "function" then
			list ( lines, getInterface (), { [ "function" ] = "function" })
		end
		table.sort ( lines )
		for i, line in ipairs ( lines ) do
			if line ~= lines [ i - 1 ] then print ( line ) end
		end
	end
end
print ( "listed " .. #names .. " classes" )
