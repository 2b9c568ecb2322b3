-- Run by the windowless test host: a small scene under the real start-up
-- and simulation loop, one second of frames.
FRAMES = 60
FRAME_STEPS = 1

local root, arm = KGETransform.new (), KGETransform.new ()
arm:setParent ( root )
arm:setLoc ( 1, 0, 0 )
root:seekLoc ( 10, 0, 0, 0.5, KGEEaseType.SMOOTH )
root:moveRot ( 0, 0, 90, 0.5, KGEEaseType.EASE_IN )

local tint, lamp = KGEColor.new (), KGEColor.new ()
tint:setParent ( lamp )
lamp:seekColor ( 1, 0.5, 0, 1, 0.25, KGEEaseType.LINEAR )

local loops = 0
local timer = KGETimer.new ()
timer:setSpan ( 0.25 )
timer:setMode ( KGETimer.LOOP )
timer:setListener ( KGETimer.EVENT_TIMER_LOOP, function () loops = loops + 1 end )
timer:start ()

function check ()
	local x, y = arm:getWorldLoc ()
	if math.abs ( x - 10 ) > 1e-4 or math.abs ( y - 1 ) > 1e-4 then return false, 'arm at ' .. x .. ', ' .. y end
	local r, g, b, a = tint:getColor ()
	-- steps of 1/60 s: a seek arrives up to single-precision error
	local off = math.abs ( r - 1 ) + math.abs ( g - 0.5 ) + math.abs ( b ) + math.abs ( a - 1 )
	if off > 1e-5 then return false, 'tint ' .. r .. ' ' .. g .. ' ' .. b .. ' ' .. a end
	if loops < 3 or loops > 4 then return false, loops .. ' loops' end
	return true
end
