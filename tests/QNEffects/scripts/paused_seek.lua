-- While gameplay actions are paused a seek stands still; the time scale
-- would have ended it in one frame.
FRAMES = 4
FRAME_STEPS = 15

KGESim.setStep ( 0.25 )
QNEffects.setGroupIntensity ( "fire", 0.5 )
QNEffects.seekGroupIntensity ( "fire", 1, 1 )
QNEffects.setGlobalTimeScale ( 8 )
KGEActionMgr.pauseByType ( 0, true )

function check ()
	local name, value = QNEffects.debugGetGroupIntensities ()
	return value == 0.5, "fire at " .. tostring ( value )
end
