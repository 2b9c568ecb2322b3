-- Frames a little longer than a step take one step each, so the coroutine
-- resumes once a frame: first with its run arguments, in the zero step of
-- the first update, then each yield returns the step.
FRAMES = 5
FRAME_STEPS = 1.1

local got = {}
local co = KGECoroutine.new ()
co:run ( function ( a, b )
	got [ #got + 1 ] = a .. b
	while true do
		got [ #got + 1 ] = coroutine.yield ()
	end
end, 'x', 'y' )

function check ()
	local step = KGESim.getStep ()
	if #got ~= 5 or got [ 1 ] ~= 'xy' then return false, 'resumes: ' .. table.concat ( got, ' ' ) end
	for i = 2, 5 do
		if math.abs ( got [ i ] - step ) > 1e-7 then return false, 'step ' .. i .. ': ' .. got [ i ] end
	end
	return KGESim.getElapsedFrames () == 4, 'elapsed ' .. KGESim.getElapsedFrames ()
end
