-- Opens a small window, checks the size scripts see, runs ten frames with
-- fixed loop flags and leaves through KGESim.exit.
local function check ( condition, what )
	if not condition then
		print ( "FAIL: " .. what )
		os.exit ( 1 )
	end
end

KGESim.openWindow ( "frames", 64, 48 )
check ( KGEEnvironment.horizontalResolution == 64, "horizontal resolution" )
check ( KGEEnvironment.verticalResolution == 48, "vertical resolution" )

KGESim.clearLoopFlags ()
KGESim.setLoopFlags ( KGESim.LOOP_FLAGS_FIXED )
check ( KGESim.getLoopFlags () == KGESim.LOOP_FLAGS_FIXED, "loop flags" )

local start = KGESim.getElapsedFrames ()
KGECoroutine.new ():run ( function ()
	local frames = 0
	while frames < 10 do
		coroutine.yield ()
		frames = frames + 1
	end
	check ( KGESim.getElapsedFrames () > start, "simulation steps" )
	print ( "frames run: " .. frames )
	KGESim.exit ()
end )
