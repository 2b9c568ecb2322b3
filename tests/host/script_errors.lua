-- Script errors from every route the engine reports them by: a log message
-- tied to the Lua state, a coroutine, a callback; the main chunk's error is
-- the script that runs after this one. The frames go on and the game leaves.
local function explode ( where )
	error ( where .. " failed" )
end

KGESim.openWindow ( "errors", 64, 48 )

KGETransform.new ():getAttr ( 0x7fffffff )

KGECoroutine.new ():run ( function ()
	coroutine.yield ()
	explode ( "coroutine" )
end )

local timer = KGETimer.new ()
timer:setSpan ( 0.02 )
timer:setListener ( KGETimer.EVENT_TIMER_END_SPAN, function ()
	explode ( "callback" )
end )
timer:start ()

KGECoroutine.new ():run ( function ()
	for _ = 1, 10 do coroutine.yield () end
	print ( "frames went on" )
	KGESim.exit ()
end )
