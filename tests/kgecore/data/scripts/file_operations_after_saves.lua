-- File operations asked after a saveAsync of a file they read, move, replace
-- or reach into come after it: what was asked last stands. The test holds
-- the "IO Thread" on a task of its own, so each save is still to be written
-- when its operation is asked: in the frame of its saveAsync ("asked", its
-- task not made yet) or frames later ("queued", its task waiting behind the
-- held one). check () holds while the thread is held, and once the test let
-- it go (released) and every saveAsync called back: the saves' tasks then
-- change nothing.

FRAMES = 4

local OLD, FIRST, SAVED, OTHER = "old bytes", "first bytes", "saved bytes", "other bytes"

-- Each case works in a folder of its own, "@" in the names below, which
-- holds other.bin (OTHER) and save.bin (OLD; nothing when fresh) when a
-- saveAsync of SAVED to save.bin is asked (after one of FIRST when twice).
-- The operation answers true; then each name holds its bytes, or nothing
-- (false: neither file nor folder).
local cases = {
	{ "os.rename onto it", function ( f ) return os.rename ( f .. "/other.bin", f .. "/save.bin" ) end,
		{ [ "@/save.bin" ] = OTHER, [ "@/other.bin" ] = false }},
	{ "KGEFileSystem.rename onto it", function ( f ) return KGEFileSystem.rename ( f .. "/other.bin", f .. "/save.bin" ) end,
		{ [ "@/save.bin" ] = OTHER, [ "@/other.bin" ] = false }},
	{ "KGEFileSystem.copy onto it", function ( f ) return KGEFileSystem.copy ( f .. "/other.bin", f .. "/save.bin" ) end,
		{ [ "@/save.bin" ] = OTHER, [ "@/other.bin" ] = OTHER }},
	{ "os.rename away", function ( f ) return os.rename ( f .. "/save.bin", f .. "/backup.bin" ) end,
		{ [ "@/save.bin" ] = false, [ "@/backup.bin" ] = SAVED }},
	{ "os.rename away", fresh = true, function ( f ) return os.rename ( f .. "/save.bin", f .. "/backup.bin" ) end,
		{ [ "@/save.bin" ] = false, [ "@/backup.bin" ] = SAVED }},
	{ "os.rename away", twice = true, function ( f ) return os.rename ( f .. "/save.bin", f .. "/backup.bin" ) end,
		{ [ "@/save.bin" ] = false, [ "@/backup.bin" ] = SAVED }},
	{ "KGEFileSystem.rename away", function ( f ) return KGEFileSystem.rename ( f .. "/save.bin", f .. "/backup.bin" ) end,
		{ [ "@/save.bin" ] = false, [ "@/backup.bin" ] = SAVED }},
	{ "KGEFileSystem.copy from it", function ( f ) return KGEFileSystem.copy ( f .. "/save.bin", f .. "/copy.bin" ) end,
		{ [ "@/save.bin" ] = SAVED, [ "@/copy.bin" ] = SAVED }},
	{ "KGEFileSystem.copy from it", fresh = true, function ( f ) return KGEFileSystem.copy ( f .. "/save.bin", f .. "/copy.bin" ) end,
		{ [ "@/save.bin" ] = SAVED, [ "@/copy.bin" ] = SAVED }},
	{ "os.remove", function ( f ) return os.remove ( f .. "/save.bin" ) end,
		{ [ "@/save.bin" ] = false, [ "@/other.bin" ] = OTHER }},
	{ "os.remove", fresh = true, function ( f ) return os.remove ( f .. "/save.bin" ) end,
		{ [ "@/save.bin" ] = false }},
	{ "KGEFileSystem.deleteFile", function ( f ) return KGEFileSystem.deleteFile ( f .. "/save.bin" ) end,
		{ [ "@/save.bin" ] = false }},
	{ "KGEFileSystem.deleteFile", fresh = true, function ( f ) return KGEFileSystem.deleteFile ( f .. "/save.bin" ) end,
		{ [ "@/save.bin" ] = false }},
	{ "KGEFileSystem.rename of its folder", fresh = true, function ( f ) return KGEFileSystem.rename ( f, f .. ".moved" ) end,
		{ [ "@" ] = false, [ "@.moved/save.bin" ] = SAVED, [ "@.moved/other.bin" ] = OTHER }},
	{ "KGEFileSystem.copy of its folder", fresh = true, function ( f ) return KGEFileSystem.copy ( f, f .. ".copy" ) end,
		{ [ "@/save.bin" ] = SAVED, [ "@.copy/save.bin" ] = SAVED, [ "@.copy/other.bin" ] = OTHER }},
	{ "KGEFileSystem.deleteDirectory of its folder", fresh = true, function ( f ) return KGEFileSystem.deleteDirectory ( f, true ) end,
		{ [ "@" ] = false }},
}

local asked = 0
local calledBack = 0
local answers = {}

local function write ( name, bytes )
	local file = assert ( io.open ( name, "wb" ))
	file:write ( bytes )
	file:close ()
end

local function saveAsync ( name, bytes )
	local buffer = KGEDataBuffer.new ()
	buffer:setString ( bytes )
	asked = asked + 1
	buffer:saveAsync ( name ):setCallback ( function () calledBack = calledBack + 1 end )
end

local function askSaves ( case, folder )
	KGEFileSystem.affirmPath ( folder )
	write ( folder .. "/other.bin", OTHER )
	if not case.fresh then write ( folder .. "/save.bin", OLD ) end
	if case.twice then saveAsync ( folder .. "/save.bin", FIRST ) end
	saveAsync ( folder .. "/save.bin", SAVED )
end

local function operate ( case, folder )
	answers [ #answers + 1 ] = { case [ 1 ] .. " in " .. folder, case [ 2 ]( folder ) }
end

for _, when in ipairs { "asked", "queued" } do
	for index, case in ipairs ( cases ) do
		askSaves ( case, when .. index )
		if when == "asked" then operate ( case, when .. index ) end
	end
end

-- the queued saves' tasks are made at the actions' first update, a frame
-- before this coroutine's third
KGECoroutine.new ():run ( function ()
	coroutine.yield ()
	coroutine.yield ()
	for index, case in ipairs ( cases ) do operate ( case, "queued" .. index ) end
end )

-- The bytes of the file at the name, false when nothing is there, or nil
-- for a folder.
local function held ( name )
	if KGEFileSystem.checkPathExists ( name ) then return nil end
	local file = io.open ( name, "rb" )
	if not file then return false end
	local bytes = file:read ( "*a" )
	file:close ()
	return bytes
end

-- Every case that fails is named.
function check ()
	if #answers < 2 * #cases then return false, #answers .. " operations asked" end
	local problems = {}
	for _, answer in ipairs ( answers ) do
		if answer [ 2 ] ~= true then problems [ #problems + 1 ] = answer [ 1 ] .. " answered " .. tostring ( answer [ 2 ]) end
	end
	for _, when in ipairs { "asked", "queued" } do
		for index, case in ipairs ( cases ) do
			for name, bytes in pairs ( case [ 3 ]) do
				local path = name:gsub ( "@", when .. index )
				local found = held ( path )
				if found ~= bytes then
					problems [ #problems + 1 ] = case [ 1 ] .. ": " .. path .. " holds " .. tostring ( found ) .. ", not " .. tostring ( bytes )
				end
			end
		end
	end
	if released and calledBack < asked then problems [ #problems + 1 ] = calledBack .. " of " .. asked .. " saveAsyncs called back" end
	return #problems == 0, table.concat ( problems, "\n" )
end
