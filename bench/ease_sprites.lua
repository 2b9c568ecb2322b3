-- 10,000 sprites in a 256x256 window, each moved by one moveLoc ease, at the
-- host's 60 Hz loop: counts the frames the loop missed over 400 steps and
-- prints them. A benchmark, not a test; run it in a Release build:
--
--     Xvfb :22 -screen 0 1280x1024x24 -nolisten tcp -noreset &
--     DISPLAY=:22 KGE_KEEP_FREED_HEAP=1 build-rel/kavogame bench/ease_sprites.lua
--
-- A step resumes the counting coroutine once. Steps of one frame follow each
-- other at once; between frames the device clock moves by about one step.
-- A gap of n steps' time between two steps counts n - 1 frames missed.

local COUNT = 10000
local STEPS = 400
local SIZE = 256

-- The host's frame timer ticks every whole millisecond below the step (16 ms
-- for 1/60 s), so without a timer error one frame in 25 finds less than a
-- step due and runs none, whatever the load: that counts as a missed frame
-- with a thousand still sprites as with these. A timer error of a tenth
-- lets such a frame run its step, so what is counted is frames the engine
-- ran late.
KGESim.setTimerError ( 0.1 )
KGESim.openWindow ( "ease sprites", SIZE, SIZE )

local viewport = KGEViewport.new ()
viewport:setSize ( SIZE, SIZE )
viewport:setScale ( SIZE, SIZE )

local layer = KGELayer2D.new ()
layer:setViewport ( viewport )
KGERenderMgr.pushRenderPass ( layer )

local image = KGEImage.new ()
image:init ( 8, 8 )
image:fillRect ( 0, 0, 8, 8, 1, 0.5, 0.25, 1 )

local deck = KGEGfxQuad2D.new ()
deck:setTexture ( image )
deck:setRect ( -4, -4, 4, 4 )

-- a fixed pattern from the index, no random numbers
local props = {}
for i = 1, COUNT do
	local prop = KGEProp2D.new ()
	prop:setDeck ( deck )
	local x, y = ( i * 37 ) % SIZE - SIZE / 2, ( i * 91 ) % SIZE - SIZE / 2
	prop:setLoc ( x, y )
	layer:insertProp ( prop )
	-- across the window and back, the ease never ending while counted
	prop:moveLoc (( i % 2 == 0 ) and 64 or -64, ( i % 3 == 0 ) and 48 or -48, 0, STEPS / 60 * 4, KGEEaseType.SMOOTH )
	props [ i ] = prop
end

KGECoroutine.new ():run ( function ()
	local step = KGESim.getStep ()
	-- settle: the first frames load the texture and fill the caches
	for _ = 1, 30 do
		coroutine.yield ()
	end
	local missed, worst = 0, 0
	local startTime = KGESim.getDeviceTime ()
	local last = startTime
	for _ = 1, STEPS do
		coroutine.yield ()
		local now = KGESim.getDeviceTime ()
		local gap = math.floor (( now - last ) / step + 0.5 )
		if gap > 1 then
			missed = missed + gap - 1
		end
		worst = math.max ( worst, now - last )
		last = now
	end
	local elapsed = last - startTime
	print ( string.format ( "sprites %d, steps %d, seconds %.3f (%.3f at 60 Hz)", COUNT, STEPS, elapsed, STEPS * step ))
	print ( string.format ( "frames missed: %d (%.1f%%), longest gap %.1f ms", missed, 100 * missed / ( STEPS + missed ), worst * 1000 ))
	KGESim.exit ()
end )
