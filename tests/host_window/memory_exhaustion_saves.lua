-- Saves and loads asked for around memory running out, in CASE:
--   props, images, buffers, http, mixed: engine objects of that kind (of
--     every kind in turn) made in the main chunk until memory runs out, then
--     dropped, before any background task was started. A saveAsync asked
--     before and one asked 60 frames after land, a loadAsync of the first
--     then reads its 1 MiB, their callbacks run, and the game leaves by
--     KGESim.exit.
--   held_main, held_listener: a saveAsync asked, and one stopped, then a
--     leak held in a global in the same code (the main chunk, a timer's
--     listener), which ends the game. The file is written before the game
--     ends; the stopped save's is not.
-- The window's title is TITLE.
KGESim.openWindow ( TITLE, 64, 48 )
-- frames at a fast pace: the run waits for frames, not for time
KGESim.setStep ( 1 / 500 )

local MIB = 1048576

local function saveAsync ( name, bytes, onSaved )
	local buffer = KGEDataBuffer.new ()
	buffer:setString ( bytes )
	local action = buffer:saveAsync ( name )
	action:setCallback ( onSaved or function () end )
	return buffer
end

-- A chain of small tables: every block is small, so memory is full to its
-- last bytes when an allocation fails.
local function holdUntilMemoryRunsOut ()
	saveAsync ( "async.bin", string.rep ( "A", MIB ))
	local stopped = KGEDataBuffer.new ()
	stopped:setString ( "stopped" )
	stopped:saveAsync ( "stopped.bin" ):stop ()
	while true do leak = { leak, 1, 2 } end
end

local makers = {
	props = KGEProp.new,
	images = KGEImage.new,
	buffers = KGEDataBuffer.new,
	http = KGEHttpTask.new,
}
local kinds = { makers.images, makers.buffers, makers.http, makers.props }
local made = 0
makers.mixed = function ()
	made = made + 1
	return kinds [ made % #kinds + 1 ]()
end

local function dropAfterMemoryRunsOut ( make )
	local saved = {}
	saveAsync ( "async.bin", string.rep ( "A", MIB ), function () saved [ #saved + 1 ] = "async.bin" end )
	KGECoroutine.new ():run ( function ()
		for _ = 1, 60 do coroutine.yield () end
		saveAsync ( "later.bin", "later", function () saved [ #saved + 1 ] = "later.bin" end )
		while #saved < 2 do coroutine.yield () end
		print ( "called back: " .. table.concat ( saved, ", " ))
		local loaded = KGEDataBuffer.new ()
		local loading = true
		loaded:loadAsync ( "async.bin" ):setCallback ( function () loading = false end )
		while loading do coroutine.yield () end
		print ( "loaded: " .. loaded:getSize ())
		KGESim.exit ()
	end )
	local made = {}
	while true do made [ #made + 1 ] = make () end
end

if CASE == "held_main" then
	holdUntilMemoryRunsOut ()
elseif CASE == "held_listener" then
	local timer = KGETimer.new ()
	timer:setSpan ( 1 / 60 )
	timer:setListener ( KGETimer.EVENT_TIMER_END_SPAN, holdUntilMemoryRunsOut )
	timer:start ()
else
	dropAfterMemoryRunsOut ( makers [ CASE ])
end
