-- A coroutine that blocks on an action outside the action tree goes on at
-- once, in the same resume and with no values: never started, run out,
-- stopped, or a move or spool with nothing to do. Waiting on one in the tree
-- still holds it until that action leaves.
FRAMES = 8
FRAME_STEPS = 1.1

local step = KGESim.getStep ()
local prop = KGETransform.new ()
prop:setLoc ( 1, 2, 3 )

local ranOut = KGETimer.new ()
ranOut:setSpan ( step / 2 )
ranOut:start ()

local stopped = KGEAction.new ()
stopped:start ()
stopped:stop ()

local moved = prop:moveLoc ( 0, 0, 0, step / 2 )
local shown = KGETextBox.new ()
shown:spool ()

local cases = {
	{ 'never started',      function () return KGETimer.new () end },
	{ 'timer run out',      function () return ranOut end },
	{ 'stopped',            function () return stopped end },
	{ 'seek to where it is', function () return prop:seekLoc ( 1, 2, 3, 1 ) end },
	{ 'move by nothing',    function () return moved end },
	{ 'spooled page shown', function () return shown end },
}

local waited = {}
local running = KGETimer.new ()
local runningWait

local co = KGECoroutine.new ()
co:run ( function ()
	-- the timers, the move and the spool have had their frames
	coroutine.yield ()
	coroutine.yield ()
	for _, case in ipairs ( cases ) do
		local action = case [ 2 ]()
		local before = KGESim.getElapsedFrames ()
		local results = select ( '#', KGECoroutine.blockOnAction ( action ))
		waited [ #waited + 1 ] = { case [ 1 ], action:isActive (), KGESim.getElapsedFrames () - before, results }
	end
	running:setSpan ( 2.5 * step )
	running:start ()
	local before = KGESim.getElapsedFrames ()
	KGECoroutine.blockOnAction ( running )
	runningWait = { KGESim.getElapsedFrames () - before, running:isActive ()}
end )

function check ()
	if #waited ~= #cases then return false, 'went on after ' .. #waited .. ' of ' .. #cases .. ' cases' end
	for _, row in ipairs ( waited ) do
		if row [ 2 ] or row [ 3 ] ~= 0 or row [ 4 ] ~= 0 then
			return false, row [ 1 ] .. ': active ' .. tostring ( row [ 2 ]) .. ', waited ' .. row [ 3 ] .. ' frames, ' .. row [ 4 ] .. ' values'
		end
	end
	if not runningWait then return false, 'a running timer held its waiter past its end' end
	return runningWait [ 1 ] > 0 and not runningWait [ 2 ], 'a running timer held its waiter ' .. runningWait [ 1 ] .. ' frames'
end
