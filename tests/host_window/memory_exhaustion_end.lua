-- A leak held in a global ends the game with its window open, the leak
-- made in a frame (PLACE "frame": a coroutine) or in KGEEnvironment's value
-- listener, which the window system's reshape runs outside any frame (PLACE
-- "reshape": the window is made full screen, and its new size is heard).
-- The leak grows on after the failing code died, so the game cannot go on.
-- Nothing a script left behind runs after the end: a finalizer given as
-- scripts give them, one written raw into a metatable in use, builtins
-- that would call script code (a coroutine.wrap function, given or written
-- raw, pcall of a callable value, tostring with __tostring), and KGESim's
-- finalize listener each print a line if they run. A graph of nodes linked
-- to one is held too: the end takes it down without asking for memory. The
-- window's title is TITLE.
KGESim.openWindow ( TITLE, 64, 48 )
-- frames at a fast pace: the run waits for frames, not for time
KGESim.setStep ( 1 / 500 )

local leaking = false

local function fill ()
	leaking = true
	while true do leak = { leak, 1, 2 } end
end

local function sayRan ( what )
	return function () print ( what .. " ran" ) end
end

kept = { newproxy ( true ), newproxy ( true ), newproxy ( true ), newproxy ( true ), newproxy ( true ), newproxy ( true )}
kept.root = KGETransform.new ()
kept.children = {}
for i = 1, 2000 do
	local child = KGETransform.new ()
	child:setParent ( kept.root )
	child:setAttrLink ( KGETransform.ATTR_X_LOC, kept.root, KGETransform.ATTR_X_LOC )
	kept.root:setNodeLink ( child )
	kept.children [ i ] = child
end
getmetatable ( kept [ 1 ]).__gc = sayRan ( "a finalizer" )
getmetatable ( kept [ 6 ]).__gc = coroutine.wrap ( sayRan ( "a given coroutine.wrap finalizer" ))
rawset ( getmetatable ( kept [ 2 ]), "__gc", sayRan ( "a raw finalizer" ))
rawset ( getmetatable ( kept [ 3 ]), "__gc", coroutine.wrap ( sayRan ( "a coroutine.wrap finalizer" )))
rawset ( getmetatable ( kept [ 4 ]), "__gc", pcall )
rawset ( getmetatable ( kept [ 4 ]), "__call", sayRan ( "pcall's callee" ))
rawset ( getmetatable ( kept [ 5 ]), "__gc", tostring )
rawset ( getmetatable ( kept [ 5 ]), "__tostring", function () print ( "tostring's metamethod ran" ) return "" end )
KGESim.setListener ( KGESim.EVENT_FINALIZE, sayRan ( "the finalize listener" ))

local places = {
	frame = function ()
		KGECoroutine.new ():run ( function () coroutine.yield () fill () end )
	end,
	reshape = function ()
		local armed = false
		KGEEnvironment.setListener ( KGEEnvironment.EVENT_VALUE_CHANGED, function ()
			if armed then fill () end
		end )
		KGECoroutine.new ():run ( function ()
			for _ = 1, 5 do coroutine.yield () end
			armed = true
			KGESim.enterFullscreenMode ()
		end )
	end,
}
places [ PLACE ]()

-- Once the failing code died the leak grows every frame, as a game's does
-- whose leak is a global, so that no room comes back; the grower catches its
-- own memory errors. Its thread runs the same calls from the first frame, so
-- its stack is grown before memory is out.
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
