-- Wrong arguments of the light singleton read as its defaults, and nothing
-- is reported: a name that is neither string nor number is the empty name,
-- an intensity, target or duration that is no number is 1, a coordinate 0.
local failures = {}
local function expect ( ok, what )
	if not ok then failures [ #failures + 1 ] = what end
end

local function listed ()
	return table.concat ({ QNLightEnvironment.debugGetGroupIntensities ()}, " " )
end

QNLightEnvironment.setGroupIntensity ( {}, 0.25 )
QNLightEnvironment.setGroupIntensity ( "lamps", "bright" )
expect ( listed () == " 0.25 lamps 1", "set: " .. listed ())

-- a seek of the empty name to 1 over 1 s: not there after one step
QNLightEnvironment.seekGroupIntensity ( true, 0 / 0, {} )
QNLightEnvironment.seekGroupIntensity ( "new", "x" )
expect ( listed () == " 0.25 lamps 1 new 1", "sought: " .. listed ())

-- a probe that lights everything, positional at the origin
local here = KGETransform.new ()
here:setScl ( 10, 10, 10 )
here:forceUpdate ()
probe = QNLightProbe.new ()
probe:setTransform ( here )
probe:setState ({{ 1, 1, 1, 1 }, false, false, false, false, false, false, false, false, false })
probe:addToEnvironment ( {}, true )

FRAMES = 90

local function sample ( ... )
	return table.concat ({ QNLightEnvironment.getShadowSample ( ... )}, " " )
end

function check ()
	local atOrigin = sample ( nil, 0, 0 )
	expect ( sample ( nil, 100, 100 ) ~= atOrigin, "the probe lights the origin only" )
	expect ( sample ( {}, "x", 1 / 0 ) == atOrigin, "sampled at the origin" )
	expect ( sample ( false, {}, 0 / 0 ) == atOrigin, "sampled at the origin again" )
	local values = { QNLightEnvironment.debugGetGroupIntensities ()}
	expect ( values [ 1 ] == "" and values [ 2 ] == 1, "the seek ended on 1 after 1 s: " .. listed ())
	return #failures == 0, table.concat ( failures, "; " )
end
