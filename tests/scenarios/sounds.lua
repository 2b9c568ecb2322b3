-- Sounds on the game's events, from the sample project of Data/Audio: a
-- ball dropped onto the floor chimes when its fall ends, and a key press
-- clicks. What the player hears is the sound system's mix, written to a
-- capture file: silence, the chime from the landing on (long, 0.8 s), then
-- silence again, and the click from the key press on (short).
dofile ( "tests/scenarios/lib/game.lua" )

local ffi = require "ffi"
ffi.cdef [[ int setenv ( const char* name, const char* value, int overwrite ); ]]

local SPACE = 32
local QUIET, LOUD = 0.002, 0.05      -- of full scale

-- The capture as its rate and its frames' loudest channel, 0 to 1.
local function readCapture ( path )
	local file = io.open ( path, "rb" )
	game.check ( file, "the capture %s", path )
	local bytes = file:read ( "*a" )
	file:close ()
	game.check ( bytes:sub ( 1, 4 ) == "RIFF" and bytes:sub ( 9, 12 ) == "WAVE", "the capture is a WAV file" )
	local u8 = ffi.cast ( "const uint8_t*", bytes )
	local function u32 ( at ) return u8 [ at ] + u8 [ at + 1 ] * 256 + u8 [ at + 2 ] * 65536 + u8 [ at + 3 ] * 16777216 end
	local rate, channels, at = 0, 0, 12
	while at + 8 <= #bytes do
		local id, size = bytes:sub ( at + 1, at + 4 ), u32 ( at + 4 )
		if id == "fmt " then
			channels, rate = u8 [ at + 10 ] + u8 [ at + 11 ] * 256, u32 ( at + 12 )
		elseif id == "data" then
			local samples = ffi.cast ( "const int16_t*", u8 + at + 8 )
			local levels = {}
			for frame = 0, math.floor ( math.min ( size, #bytes - at - 8 ) / ( 2 * channels )) - 1 do
				local level = 0
				for c = 0, channels - 1 do
					level = math.max ( level, math.abs ( samples [ frame * channels + c ]) / 32768 )
				end
				levels [ frame + 1 ] = level
			end
			return rate, levels
		end
		at = at + 8 + size + size % 2
	end
	game.fail ( "the capture has no samples" )
end

-- The loudest level between two times (seconds of the capture).
local function loudest ( rate, levels, from, to )
	local level = 0
	for i = math.max ( 1, math.floor ( from * rate ) + 1 ), math.min ( #levels, math.floor ( to * rate )) do
		level = math.max ( level, levels [ i ])
	end
	return level
end

game.play ( "sounds", function ()

	local capture = os.tmpname ()
	ffi.C.setenv ( "KAVO_AUDIO_CAPTURE", capture, 1 )
	game.check ( KGEFmodEventMgr.init {}, "the sound system starts" )
	local start = KGESim.getDeviceTime ()
	game.check ( KGEFmodEventMgr.loadProject ( "Data/Audio/sample.json" ), "the sample project loads" )

	local layer = game.layer ()
	KGERenderMgr.setRenderTable ({ layer })
	local ball = game.block ( 8, 1, 0.8, 0.2 )
	ball:setLoc ( 0, 40 )
	layer:insertProp ( ball )

	-- the events: the fall's end, a key going down
	local chime, chimedAt, click, clickedAt
	local fall = ball:moveLoc ( 0, -80, 0, 0.5, KGEEaseType.EASE_IN )
	fall:setListener ( KGEAction.EVENT_STOP, function ()
		chime = KGEFmodEventMgr.playEvent2D ( "sample/ui/chime" )
		chimedAt = KGESim.getDeviceTime () - start
	end )
	KGEInputMgr.device.keyboard:setCallback ( function ( key, down )
		if down and key == SPACE then
			click = KGEFmodEventMgr.playEvent2D ( "sample/ui/click" )
			clickedAt = KGESim.getDeviceTime () - start
		end
	end )

	game.frames ( 10 )
	game.check ( not chime, "no chime while the ball falls" )
	KGECoroutine.blockOnAction ( fall )
	game.check ( chime and chime:isValid () and chime:getName () == "sample/ui/chime", "the landing chimes" )
	game.waitFor ( function () return not chime:isValid () end, 600, "the chime's end" )
	local function after ( seconds ) return function () return KGESim.getDeviceTime () - start > seconds end end
	game.waitFor ( after ( chimedAt + 1.2 ), 6000, "a pause after the chime" )

	game.pressKey ( SPACE )
	game.waitFor ( function () return click end, 300, "the key's click" )
	game.check ( click:getName () == "sample/ui/click", "the key clicks" )
	game.waitFor ( function () return not click:isValid () end, 600, "the click's end" )
	local heardTo = clickedAt + 0.4
	-- the mix goes up to the clock in blocks of a few hundredths of a second
	game.waitFor ( after ( heardTo + 0.2 ), 6000, "the mix after the click" )

	local rate, levels = readCapture ( capture )
	os.remove ( capture )
	game.check ( #levels >= heardTo * rate, "%d frames captured, not %g s", #levels, heardTo )
	local function heard ( from, to ) return loudest ( rate, levels, from, to ) end
	local SLACK = 0.03      -- the clock's milliseconds and the reading of the start
	game.check ( heard ( 0, chimedAt - SLACK ) < QUIET, "silence before the landing: %g", heard ( 0, chimedAt - SLACK ))
	game.check ( heard ( chimedAt, chimedAt + 0.1 ) > LOUD, "the chime at the landing" )
	game.check ( heard ( chimedAt + 0.5, chimedAt + 0.7 ) > QUIET, "the chime rings on" )
	game.check ( heard ( chimedAt + 0.8 + SLACK, chimedAt + 1.2 ) < QUIET, "silence after the chime" )
	game.check ( heard ( clickedAt, clickedAt + 0.05 ) > LOUD, "the click at the key press" )
	game.check ( heard ( clickedAt + 0.12 + SLACK, heardTo ) < QUIET, "the click is short" )
end )
