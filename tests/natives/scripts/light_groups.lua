-- Group intensities listed by name hash (the names' hashes rise as gamma,
-- alpha, delta, beta); a probe joining picks up its group's value, which
-- weighs it against the layer's base; clearing forgets the names and leaves
-- the probes as they are.
local failures = {}
local function expect ( ok, what )
	if not ok then failures [ #failures + 1 ] = what end
end

local function listed ()
	return table.concat ({ QNLightEnvironment.debugGetGroupIntensities ()}, " " )
end

expect ( QNLightEnvironment.getClassName () == "QNLightEnvironment", "class name" )
expect ( listed () == "", "nothing listed at start" )

QNLightEnvironment.setGroupIntensity ( "alpha", 0.5 )
QNLightEnvironment.setGroupIntensity ( "beta" )
QNLightEnvironment:setGroupIntensity ( "gamma", 0.25 )
QNLightEnvironment.seekGroupIntensity ( "delta", 0.75, 2 )
expect ( listed () == "gamma 0.25 alpha 0.5 delta 0.75 beta 1", "listed: " .. listed ())

local attributes = {}
for i = 1, 10 do attributes [ i ] = false end
attributes [ QNLightProbe.VAT_SHADOW_COLOR + 1 ] = { 1, 1, 1, 1 }
attributes [ QNLightProbe.VAT_RANGE_INNER_OUTER + 1 ] = { 0.9 }

transform = KGETransform.new ()
transform:forceUpdate ()
probe = QNLightProbe.new ()
probe:setTransform ( transform )
probe:setState ( attributes )
probe:setGroupName ( "alpha" )
probe:addToEnvironment ( "lamps", true )

FRAMES = 1

function check ()
	-- half the probe, half the defaults of layer 0
	local r, g, b, a, size, yScale = QNLightEnvironment.getShadowSample ( "lamps" )
	expect ( r == 0.5 and b == 0.5 and math.abs ( a - 0.8 ) < 1e-6 and size == 1 and yScale == 0.5, "sample " .. tostring ( r ) .. " " .. tostring ( a ))

	QNLightEnvironment.clearGroupIntensities ()
	expect ( listed () == "", "cleared" )
	expect ( QNLightEnvironment.getShadowSample ( "lamps" ) == 0.5, "the probe keeps its intensity" )
	return #failures == 0, table.concat ( failures, "; " )
end
