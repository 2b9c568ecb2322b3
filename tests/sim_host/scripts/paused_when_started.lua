-- A timer started and held back in the step that starts it (paused, its type
-- paused, or started under a coroutine that then waits) runs once it is let
-- go, wherever it was started: in the main chunk, in a stop listener, in a
-- coroutine. The main chunk's case is set up before the first step, the
-- others in the second (in the first the new root runs everything it holds
-- at once); every case is let go in the fourth step, and no step after the
-- second starts anything, so each runs one pass.
FRAMES = 10
FRAME_STEPS = 1

local step = KGESim.getStep ()
KGEActionMgr.getRoot ():setType ( KGEAction.ACTIONTYPE_UI )

local function newTimer ()
	local timer = KGETimer.new ()
	timer:setSpan ( 1000 )
	return timer
end

-- A coroutine of the type whose body runs from its second step on.
local function secondStep ( body, type )
	local co = KGECoroutine.new ()
	co:setType ( type or KGEAction.ACTIONTYPE_GAMEPLAY )
	co:run ( function () coroutine.yield () body () end )
	return co
end

local function startPaused ( timer )
	timer:start ()
	timer:pause ( true )
end

local function letGo ( timer )
	timer:pause ( false )
end

-- a gameplay timer, waited on by the coroutine that starts the waiting case
local blocker = KGETimer.new ()
blocker:setSpan ( 2 * step )
blocker:start ()

-- { what, hold ( timer ), let go ( timer ), set up ( hold, timer ) }
local cases = {
	{ 'paused in the main chunk', startPaused, letGo, function ( hold, timer ) hold ( timer ) end },
	{ 'paused in a stop listener', startPaused, letGo, function ( hold, timer )
		local ending = secondStep ( function () end )
		ending:setListener ( KGEAction.EVENT_STOP, function () hold ( timer ) end )
	end },
	{ 'paused in a coroutine', startPaused, letGo, function ( hold, timer )
		secondStep ( function () hold ( timer ) end )
	end },
	{ 'under a coroutine that waits', function ( timer )
		timer:start ( KGECoroutine.currentThread ())
		KGECoroutine.blockOnAction ( blocker )
		while true do coroutine.yield () end
	end, function () end, function ( hold, timer )
		secondStep ( function () hold ( timer ) end )
	end },
	-- last: the gameplay coroutines above take their second step before it
	{ 'its type paused in a coroutine', function ( timer )
		timer:start ()
		KGEActionMgr.pauseByType ( KGEAction.ACTIONTYPE_GAMEPLAY, true )
	end, function ()
		KGEActionMgr.pauseByType ( KGEAction.ACTIONTYPE_GAMEPLAY, false )
	end, function ( hold, timer )
		secondStep ( function () hold ( timer ) end, KGEAction.ACTIONTYPE_UI )
	end },
}

for _, case in ipairs ( cases ) do
	case.timer = newTimer ()
	case [ 4 ]( case [ 2 ], case.timer )
end

secondStep ( function ()
	coroutine.yield ()
	coroutine.yield ()
	for _, case in ipairs ( cases ) do
		case.heldTime = case.timer:getTime ()
		case [ 3 ]( case.timer )
	end
end, KGEAction.ACTIONTYPE_UI )

function check ()
	-- the type's pause is the process's: left off for the tests after this one
	KGEActionMgr.pauseByType ( KGEAction.ACTIONTYPE_GAMEPLAY, false )
	local failed = {}
	for _, case in ipairs ( cases ) do
		if case.heldTime ~= 0 then failed [ #failed + 1 ] = case [ 1 ] .. ': ran while held, to ' .. tostring ( case.heldTime ) end
		if not ( case.timer:getTime () > 0 ) then failed [ #failed + 1 ] = case [ 1 ] .. ': never ran once let go' end
	end
	if blocker:isActive () then failed [ #failed + 1 ] = 'the blocking timer did not end' end
	return #failed == 0, table.concat ( failed, '; ' )
end
