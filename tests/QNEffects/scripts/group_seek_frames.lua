-- A seek of one second under steps of a quarter second lands exactly on its
-- target after four frames, and stays there.
FRAMES = 6
FRAME_STEPS = 15

KGESim.setStep ( 0.25 )
QNEffects.setGroupIntensity ( "fire", 0 )
QNEffects.seekGroupIntensity ( "fire", 1, 1 )

function check ()
	local name, value = QNEffects.debugGetGroupIntensities ()
	return name == "fire" and value == 1, "fire at " .. tostring ( value )
end
