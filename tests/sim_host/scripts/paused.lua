-- A paused simulation steps nothing: coroutines wait and time stands still.
FRAMES = 3
FRAME_STEPS = 2

KGESim.pauseTimer ()

local runs = 0
KGECoroutine.new ():run ( function () runs = runs + 1 end )

function check ()
	return runs == 0 and KGESim.getElapsedTime () == 0, 'runs ' .. runs
end
