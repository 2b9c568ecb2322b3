-- A burning cart crosses the screen: red sparks rise from it wherever it
-- goes. Half-way the player pauses the game: the cart and its sparks stand
-- still while the pause marker, an interface action, keeps moving; then the
-- game resumes, the cart rolls on to its end and the sparks go with it.
dofile ( "tests/scenarios/lib/game.lua" )

local RED = { 255, 0, 0 }
local SPARK_TOLERANCE = 190     -- a soft dot: red from a quarter up, no green or blue to speak of
local GAMEPLAY, UI = KGEAction.ACTIONTYPE_GAMEPLAY, KGEAction.ACTIONTYPE_UI

game.play ( "effect_pause", function ()

	local layer = game.layer ()
	KGERenderMgr.setRenderTable ({ layer })

	local cart = game.block ( 12, 0, 0, 1 )
	cart:setLoc ( -40, -30 )
	layer:insertProp ( cart )
	local fire = QNParticleSystem.new ()
	fire:initParticleSystem ( game.sparks ( 1, 0, 0 ))
	fire:setParent ( cart )
	fire:setLoc ( 0, 6 )
	fire:setPriority ( 2 )
	layer:insertProp ( fire )
	fire:start ()

	local marker = game.block ( 6, 1, 1, 1 )
	marker:setLoc ( -50, 50 )
	layer:insertProp ( marker )

	-- red pixels in a column over x, as wide as the cart unless told
	local function sparksAt ( frame, x, half )
		half = half or 6
		return game.countColor ( frame, x - half, -30, x + half, 20, RED, SPARK_TOLERANCE )
	end

	local roll = cart:moveLoc ( 80, 0, 0, 2, KGEEaseType.LINEAR )
	game.check ( roll:isActive (), "the cart rolls" )
	game.frames ( 60 )
	local frame = game.grab ()
	local x = cart:getLoc ()
	game.check ( x > -10 and x < 10, "the cart half-way, at %g", x )
	game.check ( sparksAt ( frame, x ) > 10, "sparks over the rolling cart" )
	game.check ( sparksAt ( frame, -40, 4 ) == 0, "the sparks of where the cart set off gone" )

	-- paused: the gameplay stands, the interface goes on
	KGEActionMgr.pauseByType ( GAMEPLAY, true )
	local blink = marker:moveLoc ( 100, 0, 0, 1, KGEEaseType.LINEAR )
	blink:setType ( UI )
	game.frames ( 2 )
	local before = game.grab ()
	game.frames ( 30 )
	local after = game.grab ()
	game.check ( cart:getLoc () == x, "the paused cart stays" )
	local still = true
	for y = -30, 20 do
		for dx = -12, 12 do
			local r1, g1, b1 = game.pixel ( before, math.floor ( x ) + dx, y )
			local r2, g2, b2 = game.pixel ( after, math.floor ( x ) + dx, y )
			still = still and r1 == r2 and g1 == g2 and b1 == b2
		end
	end
	game.check ( still, "the sparks stand still while paused" )
	game.check ( sparksAt ( after, x ) > 10, "the paused sparks still show" )
	game.check ( marker:getLoc () > -40, "the pause marker moves" )
	game.check ( not roll:isDone (), "the roll waits" )

	-- resumed: the cart reaches its end, its sparks with it
	KGEActionMgr.pauseByType ( GAMEPLAY, false )
	KGECoroutine.blockOnAction ( roll )
	game.frames ( 40 )
	frame = game.grab ()
	game.check ( math.abs ( cart:getLoc () - 40 ) < 0.01, "the cart at its end" )
	game.check ( sparksAt ( frame, 40 ) > 10, "sparks over the cart at its end" )
	game.check ( sparksAt ( frame, x ) == 0, "none left where the cart paused" )
end )
