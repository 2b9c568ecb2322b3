-- Loads and saves on the file thread: callbacks come in a later frame, a
-- missing file still calls back, saves make folders and write the bytes of
-- the call, and actions dropped or stopped early finish safely.

-- The host goes on with frames until check passes.
FRAMES = 12

local calls = {}
local function record ( name )
	return function ( buffer ) calls [ #calls + 1 ] = { name = name, buffer = buffer, size = buffer:getSize ()} end
end
local function called ( name )
	for _, call in ipairs ( calls ) do
		if call.name == name then return call end
	end
end

-- a load calls back with the same buffer, holding the file
local loaded = KGEDataBuffer.new ()
local loading = loaded:loadAsync ( "text.txt" )
loading:setCallback ( record ( "load" ))
assert ( loading:isActive () and not called ( "load" ))

-- a missing file still calls back; the bytes stay
local kept = KGEDataBuffer.new ()
kept:setString ( "earlier" )
kept:loadAsync ( "no/such/file.txt" ):setCallback ( record ( "missing" ))

-- a save makes the folders and replaces an existing file
local saved = KGEDataBuffer.new ()
saved:setString ( "saved in the background" )
assert ( KGEDataBuffer.new ():save ( "deep/er/out.txt" ))
saved:saveAsync ( "deep/er/out.txt" ):setCallback ( record ( "save" ))
saved:saveAsync ( "fresh/folders/made.txt" ):setCallback ( record ( "fresh" ))

-- a save writes what the buffer held when it was asked for, whatever the
-- buffer holds by the time the file thread gets to it, a stream's writes too
local changed = KGEDataBuffer.new ()
local big = string.rep ( "0123456789", 100000 )
changed:setString ( big )
changed:saveAsync ( "changed.txt" ):setCallback ( record ( "changed" ))
changed:setString ( "y" )
local streamed = KGEDataBuffer.new ()
streamed:setString ( "as asked" )
streamed:saveAsync ( "streamed.txt" ):setCallback ( record ( "streamed" ))
local writer = KGEDataBufferStream.new ()
writer:open ( streamed )
writer:write ( "AS WRITTEN" )

-- saves of the file a saveAsync writes, a frame later, for eight frames: each
-- writes a file of its own, the saves answer true, and the file ends whole,
-- one or the other
local early = KGEDataBuffer.new ()
early:setString ( string.rep ( "a", 4000000 ))
early:saveAsync ( "twice.bin" )
local later = KGEDataBuffer.new ()
later:setString ( string.rep ( "b", 4000000 ))
local laterSaved = true

-- no callback: the action still ends; a bad callback is ignored whatever the checks
local quiet = KGEDataBuffer.new ():loadAsync ( "text.txt" )
quiet:setCallback ( 42 )
KGELogMgr.setTypeCheckLuaParams ( false )
quiet:setCallback ( "not a function" )
KGELogMgr.setTypeCheckLuaParams ( true )

-- an error in a callback goes no further; the action still ends
local failing = KGEDataBuffer.new ():loadAsync ( "text.txt" )
failing:setCallback ( function () error ( "expected by the test" ) end )

-- an action stopped and dropped while its task is out (below, in the first frame)
local action = KGEDataBuffer.new ():loadAsync ( "text.txt" )
action:setCallback ( record ( "dropped" ))

-- a load into a buffer a stream holds waits for the stream to close
local held = KGEDataBuffer.new ()
local view = KGEDataBufferStream.new ()
view:open ( held )
held:loadAsync ( "text.txt" ):setCallback ( record ( "held" ))

-- an action made by a script stays idle
local idle = KGEDataIOAction.new ()
idle:start ()

local frame = 0
local thread = KGECoroutine.new ()
thread:run ( function ()
	while true do
		frame = frame + 1
		if frame <= 8 then
			laterSaved = later:save ( "twice.bin" ) and laterSaved
			local saving = early:saveAsync ( "twice.bin" )
			if frame == 8 then saving:setCallback ( record ( "twice" )) end
		end
		if frame == 1 then
			action:stop ()
			action = nil
			collectgarbage ()
		end
		if frame == 10 then
			assert ( not called ( "held" ))
			view:close ()
			writer:close ()
		end
		coroutine.yield ()
	end
end )

function check ()
	local load = called ( "load" )
	if not load then return false, "no load callback" end
	if load.buffer ~= loaded or load.size ~= 11 or loaded:getString () ~= "hello, file" then return false, "load" end
	if loading:isActive () or not loading:isDone () then return false, "the load action did not end" end

	local missing = called ( "missing" )
	if not missing or kept:getString () ~= "earlier" then return false, "missing file" end

	local file = KGEDataBuffer.new ()
	if not called ( "save" ) or not file:load ( "deep/er/out.txt" ) or file:getString () ~= "saved in the background" then return false, "save" end
	if not called ( "fresh" ) or not file:load ( "fresh/folders/made.txt" ) then return false, "save into new folders" end
	if not called ( "changed" ) or not file:load ( "changed.txt" ) or file:getString () ~= big then return false, "a buffer changed after saveAsync" end
	if not called ( "streamed" ) or not file:load ( "streamed.txt" ) or file:getString () ~= "as asked" then return false, "a buffer a stream wrote after saveAsync" end

	if not called ( "twice" ) then return false, "the last saveAsync of twice.bin" end
	if not laterSaved then return false, "a save of a file a saveAsync was writing failed" end
	if not file:load ( "twice.bin" ) or ( file:getString () ~= early:getString () and file:getString () ~= later:getString ()) then
		return false, "twice.bin is not whole"
	end
	for _, name in ipairs ( KGEFileSystem.listFiles ()) do
		if name:find ( "saving" ) then return false, "a save left " .. name end
	end

	if quiet:isActive () or failing:isActive () then return false, "actions without a good callback did not end" end
	if not called ( "dropped" ) then return false, "the dropped action's task did not call back" end
	local heldCall = called ( "held" )
	if not heldCall or heldCall.size ~= 11 then return false, "the held load" end
	if not idle:isActive () then return false, "a script's own action ended" end
	return true
end
