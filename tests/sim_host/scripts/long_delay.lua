-- A frame of more than ten steps takes one step and drops the rest, also
-- when boost is allowed; boost then sees no gap.
FRAMES = 2
FRAME_STEPS = 12

KGESim.setLoopFlags ( KGESim.SIM_LOOP_ALLOW_BOOST )

function check ()
	local frames = KGESim.getElapsedFrames ()
	return math.abs ( frames - 1 ) < 1e-9, 'elapsed ' .. frames
end
