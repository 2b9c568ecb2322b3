-- Script errors from every route the engine reports them by: a log message
-- tied to the Lua state, a coroutine, a callback, a memory error; the main
-- chunk's error is the script that runs after this one. The frames go on and the game leaves.
local function explode ( where )
	error ( where .. " failed" )
end

KGESim.openWindow ( "errors", 64, 48 )

KGETransform.new ():getAttr ( 0x7fffffff )

KGECoroutine.new ():run ( function ()
	coroutine.yield ()
	explode ( "coroutine" )
end )

-- fails in its own frame, compiled: the report still names the line
local function index ( t, n )
	local depth = n * 2
	return depth + t [ n ].field
end
local rows = setmetatable ( {}, { __index = function () return { field = 1 } end })
KGECoroutine.new ():run ( function ()
	for n = 1, 1000 do index ( rows, n ) end
	rows [ 1000 ] = false
	for n = 1, 1000 do index ( rows, n ) end
end )

local timer = KGETimer.new ()
timer:setSpan ( 0.02 )
timer:setListener ( KGETimer.EVENT_TIMER_END_SPAN, function ()
	explode ( "callback" )
end )
timer:start ()

-- a runaway recursion in a coroutine: reported with its line
local function recurse ( n ) return 1 + recurse ( n + 1 ) end
KGECoroutine.new ():run ( function () recurse ( 1 ) end )

-- resumed by a script before its first update: the function runs with run's
-- arguments, and the updates go on from its yield
local handResumed = KGECoroutine.new ()
handResumed:run ( function ( argument )
	print ( "resumed by hand with " .. argument )
	print ( "then updated with step " .. coroutine.yield ( "yielded" ))
end, "run's argument" )
local resumed, answer = coroutine.resume ( handResumed:getLuaCoroutine ())
print ( "the hand resume answers " .. tostring ( resumed ) .. " " .. tostring ( answer ))

-- a memory error, which no message handler hears: named by what ran
local hungry = KGETimer.new ()
hungry:setSpan ( 0.02 )
hungry:setListener ( KGETimer.EVENT_TIMER_END_SPAN, function ()
	local s = string.rep ( "xxx", 2 ^ 30 )
end )
hungry:start ()

-- an error value that is no string or number: the coroutine's report says
-- "<nil error>", whatever the value's "__tostring" would say
KGECoroutine.new ():run ( function ()
	coroutine.yield ()
	error ( setmetatable ({ code = 7 }, { __tostring = function ( e ) return "error code " .. e.code end }))
end )

KGECoroutine.new ():run ( function ()
	for _ = 1, 10 do coroutine.yield () end
	print ( "frames went on" )
	KGESim.exit ()
end )
