-- Throttles multiply down the tree; a paused type freezes its subtree.
FRAMES = 3
FRAME_STEPS = 1.1

local group = KGEAction.new ()
group:throttle ( 2 )
group:start ()

local fast, half = {}, {}
local function recorder ( into )
	return function ()
		while true do into [ #into + 1 ] = coroutine.yield () end
	end
end

local a = KGECoroutine.new ()
a:run ( recorder ( fast ))
a:attach ( group )

local b = KGECoroutine.new ()
b:run ( recorder ( half ))
b:attach ( group )
b:throttle ( 0.5 )

local frozen = KGECoroutine.new ()
local thawed = 0
frozen:run ( function () while true do thawed = thawed + 1 coroutine.yield () end end )
frozen:setType ( KGEAction.ACTIONTYPE_UI )
frozen:pause ()

function check ()
	local step = KGESim.getStep ()
	if #fast ~= 2 or #half ~= 2 then return false, 'resumes ' .. #fast .. ' ' .. #half end
	if math.abs ( fast [ 2 ] - 2 * step ) > 1e-7 then return false, 'fast ' .. fast [ 2 ] end
	if math.abs ( half [ 2 ] - step ) > 1e-7 then return false, 'half ' .. half [ 2 ] end
	return thawed == 0 and group:isBusy (), 'paused coroutine ran'
end
