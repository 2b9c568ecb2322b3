-- A game whose scripts leave behind objects with finalizers that fail: a
-- hot loop, compiled, makes them by the thousand, while a dialogue line in
-- coloured text is laid out anew every frame (the layout gives each
-- colour's style a script face: the engine allocates outside any protected
-- call, where the collector may run a pending finalizer). Every failing
-- finalizer is logged once, the line still reads in its colours, and the
-- game plays on to its end.
dofile ( "tests/scenarios/lib/game.lua" )

local LOG = os.tmpname ()
local WHITE, RED = { 255, 255, 255 }, { 255, 0, 0 }
local LINE = string.rep ( "<warn>RUN</> NOW ", 6 )
local PER_FRAME = 100

-- A finalizer stored raw, past the guard on the finalizers scripts set: its
-- error reaches the collector's report.
local function fail ( proxy )
	error ( "failing finalizer " .. getmetatable ( proxy ).id, 0 )
end

local made = 0
local function leaveFailingGarbage ( count )
	for _ = 1, count do
		made = made + 1
		local mt = getmetatable ( newproxy ( true ))
		rawset ( mt, "id", made )
		rawset ( mt, "__gc", fail )
	end
end

-- The lines the log file holds, by the number they name.
local function loggedErrors ()
	local counts = {}
	for line in io.lines ( LOG ) do
		local id = line:match ( "error in a finalizer: failing finalizer (%d+)$" )
		if id then counts [ tonumber ( id )] = ( counts [ tonumber ( id )] or 0 ) + 1 end
	end
	return counts
end

game.play ( "failing_finalizers", function ()

	game.check ( jit.status (), "scripts run compiled" )
	KGELogMgr.openFile ( LOG )
	collectgarbage ( "setpause", 100 )      -- eager: the steps come often, in the loop and in the layout

	local layer = game.layer ()
	KGERenderMgr.setRenderTable ({ layer })
	local box = game.textBox ( -60, -60, 60, 60, game.textStyle ( 8, 1, 1, 1 ))
	box:setStyle ( "warn", game.textStyle ( 8, 1, 0, 0 ))
	layer:insertProp ( box )

	for frame = 1, 60 do
		leaveFailingGarbage ( PER_FRAME )
		box:setString ( LINE )
		game.frames ( 1 )
	end
	local frame = game.grab ()
	game.check ( game.countColor ( frame, -64, -64, 63, 63, RED ) > 20, "the warnings read in red" )
	game.check ( game.countColor ( frame, -64, -64, 63, 63, WHITE ) > 20, "the rest in white" )

	collectgarbage ()
	collectgarbage ()
	KGELogMgr.closeFile ()
	local counts = loggedErrors ()
	for id = 1, made do
		game.check ( counts [ id ] == 1, "finalizer %d logged %d times", id, counts [ id ] or 0 )
	end
	os.remove ( LOG )
end )
