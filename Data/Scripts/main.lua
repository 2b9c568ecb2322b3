-- The sample game: grows with the engine.
print ( GAME_TITLE .. ": engine started" )

KGESim.openWindow ( GAME_TITLE, WINDOW_WIDTH, WINDOW_HEIGHT )
print ( string.format ( "%s: window %dx%d, %d steps a second",
	GAME_TITLE,
	KGEEnvironment.horizontalResolution or 0,
	KGEEnvironment.verticalResolution or 0,
	math.floor ( 1 / KGESim.getStep () + 0.5 )))
print ( GAME_TITLE .. ": press keys or click in the window; Escape quits" )

----------------------------------------------------------------
-- sound: the sample project's chime at start, a click for every mouse click
local soundOn = KGEFmodEventMgr.init {} and KGEFmodEventMgr.loadProject ( "Data/Audio/sample.json" )
if soundOn then
	local chime = KGEFmodEventMgr.playEvent2D ( "sample/ui/chime" )
	print ( string.format ( "%s: sound on, %s playing for %.1f s", GAME_TITLE,
		chime and chime:getName () or "nothing", KGEFmodEventMgr.getEventDuration ( "sample/ui/chime" )))
else
	print ( GAME_TITLE .. ": sound not available" )
end

----------------------------------------------------------------
-- input echo
local ESCAPE = 27
local device = KGEInputMgr.device

local function keyName ( key )
	for name, code in pairs ( KGEKeyboardSensor ) do
		if code == key and type ( name ) == "string" and name:match ( "^%u[%u%d_]*$" ) then
			return name
		end
	end
	if key > 32 and key < 127 then
		return string.format ( "'%c'", key )
	end
	return tostring ( key )
end

device.keyboard:setCallback ( function ( key, down )
	print ( string.format ( "key %s %s", keyName ( key ), down and "down" or "up" ))
	if key == ESCAPE and down then
		print ( GAME_TITLE .. ": bye" )
		KGESim.exit ()
	end
end )

for _, name in ipairs { "mouseLeft", "mouseMiddle", "mouseRight", "mouseScrollUp", "mouseScrollDown" } do
	device [ name ]:setCallback ( function ( down )
		if down then
			local x, y = device.pointer:getLoc ()
			print ( string.format ( "%s at %d, %d", name, x, y ))
			if soundOn then KGEFmodEventMgr.playEvent2D ( "sample/ui/click" ) end
		end
	end )
end

----------------------------------------------------------------
-- a heartbeat, so a run without input still shows the frames going by
KGECoroutine.new ():run ( function ()
	local seconds = 0
	while true do
		for step = 1, math.floor ( 1 / KGESim.getStep () + 0.5 ) do
			coroutine.yield ()
		end
		seconds = seconds + 1
		print ( string.format ( "%s: %d s, %d frames", GAME_TITLE, seconds, KGESim.getElapsedFrames ()))
		if EXIT_AFTER_SECONDS and seconds >= EXIT_AFTER_SECONDS then
			KGESim.exit ()
		end
	end
end )
