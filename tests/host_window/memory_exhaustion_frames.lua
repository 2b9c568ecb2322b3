-- Memory runs out in one place of the frame loop, PLACE, once: the leak is
-- a local the failing code drops (MODE "dropped") or a global it holds
-- (MODE "held") and that grows on every frame after. It is made of KIND:
-- small tables ("table"), or engine objects ("prop", "timer", "image",
-- "buffer", "prop2d" of a class made with extend, "layer" for props kept
-- in a layer, drawn when held), or tables after 5,000 eases were started
-- ("ease"). Dropped, the game goes on drawing frames and leaves by
-- KGESim.exit once a later frame is grabbed; held, the engine ends the game.
-- The window's title is TITLE, which a key is sent to.
KGESim.openWindow ( TITLE, 64, 48 )
-- frames at a fast pace: the run waits for frames, not for time
KGESim.setStep ( 1 / 500 )

local leaking = false

local objectClasses = { prop = KGEProp, timer = KGETimer, image = KGEImage, buffer = KGEDataBuffer, prop2d = KGEProp2D }

local deck = KGEGfxQuad2D.new ()
deck:setRect ( -1, -1, 1, 1 )

-- The kinds made by more than a class's new: each gives the function that
-- makes one.
local makers = {
	layer = function ()
		local layer = KGELayer2D.new ()
		if MODE == "held" then
			local viewport = KGEViewport.new ()
			viewport:setSize ( 64, 48 )
			viewport:setScale ( 64, 48 )
			layer:setViewport ( viewport )
			KGESim.pushRenderPass ( layer )
		end
		return function ()
			local prop = KGEProp2D.new ()
			prop:setDeck ( deck )
			prop:setLoc ( math.random ( -30, 30 ), math.random ( -20, 20 ))
			layer:insertProp ( prop )
			return prop
		end
	end,
}

-- Eases started on some props before a leak of tables, which the walk of
-- the actions takes up in the same update.
local function startEases ()
	for _ = 1, 50 do
		local prop = KGEProp2D.new ()
		for _ = 1, 100 do prop:moveLoc ( 1, 1, 1 / 1000 ) end
	end
end

-- A chain of small tables: every block is small, so memory is full to its
-- last bytes when an allocation fails. Engine objects are kept in a list.
local function fill ()
	leaking = true
	if KIND == "ease" then startEases () end
	local class = objectClasses [ KIND ]
	local make = makers [ KIND ] and makers [ KIND ]() or class and class.new
	if make then
		local made = {}
		if MODE == "held" then leak = made end
		while true do made [ #made + 1 ] = make () end
	end
	if MODE == "held" then
		while true do leak = { leak, 1, 2 } end
	end
	local chain
	while true do chain = { chain, 1, 2 } end
end

-- Engine objects made until memory runs out, on the C++ side or Lua's.
local function make ()
	leaking = true
	local made = {}
	if MODE == "held" then leak = made end
	while true do made [ #made + 1 ] = KGETransform.new () end
end

local function afterASpan ( listener )
	local timer = KGETimer.new ()
	timer:setSpan ( 1 / 60 )
	timer:setListener ( KGETimer.EVENT_TIMER_END_SPAN, listener )
	timer:start ()
end

local places = {
	coroutine = function ()
		KGECoroutine.new ():run ( function () coroutine.yield () fill () end )
	end,
	timer = function ()
		afterASpan ( fill )
	end,
	keyboard = function ()
		-- a press and a release: the press leaks, and takes the callback
		-- away first, so that the release, which a later step may take up
		-- with memory full, calls no script. The key is sent once the
		-- frames run, as a player's comes, when "ready" is written.
		local keyboard = KGEInputMgr.device.keyboard
		keyboard:setCallback ( function ( key, down )
			if down then
				keyboard:setCallback ()
				fill ()
			end
		end )
		KGECoroutine.new ():run ( function ()
			for _ = 1, 5 do coroutine.yield () end
			io.open ( "ready", "w" ):close ()
		end )
	end,
	finalizer = function ()
		getmetatable ( newproxy ( true )).__gc = fill
		KGECoroutine.new ():run ( function () coroutine.yield () collectgarbage () end )
	end,
	grab = function ()
		KGERenderMgr.grabNextFrame ( KGEImage.new (), fill )
	end,
	node = function ()
		node = KGEScriptNode.new ()
		node:setCallback ( fill )
		node:scheduleUpdate ()
	end,
	loadAsync = function ()
		local buffer = KGEDataBuffer.new ()
		buffer:setString ( "bytes" )
		assert ( buffer:save ( "loaded.bin" ))
		buffer:loadAsync ( "loaded.bin" ):setCallback ( fill )
	end,
	new = function ()
		afterASpan ( make )
	end,
}
places [ PLACE ]()

-- The held leak grows every frame once the failing code died, as a game's
-- does whose leak is a global; it catches its own memory errors. Its thread
-- runs the same calls from the first frame, so its stack (which the
-- development build's debugger hook needs room on) is grown before memory
-- is out.
if MODE == "held" then
	local function grow ()
		if not leaking then return end
		for _ = 1, 100000 do leak = { leak, 1, 2 } end
	end
	KGECoroutine.new ():run ( function ()
		while true do
			pcall ( grow )
			coroutine.yield ()
		end
	end )
end

-- Dropped, the game leaves by itself once frames went on. Held, it must end
-- for want of memory, and no other script runs after the failing code: the
-- leak's growth may fill memory in a step before the frame point, where
-- any script would fail in a line of its own.
if MODE == "dropped" then
	KGECoroutine.new ():run ( function ()
		while not leaking do coroutine.yield () end
		for _ = 1, 30 do coroutine.yield () end
		KGERenderMgr.grabNextFrame ( KGEImage.new (), function ()
			print ( "frames went on" )
			KGESim.exit ()
		end )
	end )
end
