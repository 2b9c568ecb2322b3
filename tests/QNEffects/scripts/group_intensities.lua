-- The singleton's functions at once: intensities listed by name hash (the
-- names' hashes rise as gamma, alpha, delta, beta), seeks of unknown names
-- set at once, clearing forgets every name.
local failures = {}
local function expect ( ok, what )
	if not ok then failures [ #failures + 1 ] = what end
end

local function listed ()
	return { QNEffects.debugGetGroupIntensities ()}
end

expect ( QNEffects.getClassName () == "QNEffects", "class name" )
expect ( #listed () == 0, "nothing listed at start" )

QNEffects.setGroupIntensity ( "alpha", 0.5 )
QNEffects.setGroupIntensity ( "beta" )
QNEffects:setGroupIntensity ( "gamma", 0.25 )
QNEffects.seekGroupIntensity ( "delta", 0.75, 2 )

local list = listed ()
expect ( table.concat ( list, " " ) == "gamma 0.25 alpha 0.5 delta 0.75 beta 1", "listed: " .. table.concat ( list, " " ))

QNEffects.clearGroupIntensities ()
expect ( #listed () == 0, "cleared" )
QNEffects.seekGroupIntensity ( "alpha", 0.5, 2 )
list = listed ()
expect ( list [ 1 ] == "alpha" and list [ 2 ] == 0.5, "a seek after clearing sets at once" )

expect ( QNEffects.debugPrintParticleSystems () == 0, "no particle systems" )
QNEffects.stopAllParticleSystems ()
QNEffects.debugDisableParticles ( true )
QNEffects.debugDisableParticles ()
QNEffects.setGlobalTimeScale ( 0.5 )
QNEffects.setGlobalTimeScale ()

function check ()
	return #failures == 0, table.concat ( failures, "; " )
end
