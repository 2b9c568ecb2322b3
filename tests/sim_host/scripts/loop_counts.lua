-- The default loop takes every whole step pending and carries the rest:
-- after the zero step of the first frame, frames of 3.4 steps take 3, 3 and 4.
FRAMES = 4
FRAME_STEPS = 3.4

local steps = {}
local counter = KGECoroutine.new ()
counter:run ( function ()
	local frame = 0
	while true do
		steps [ #steps + 1 ] = KGESim.getElapsedFrames ()
		coroutine.yield ()
	end
end )

function check ()
	local frames = KGESim.getElapsedFrames ()
	if math.abs ( frames - 10 ) > 1e-9 then return false, 'elapsed ' .. frames end
	return #steps == 11, 'resumes ' .. #steps
end
