-- A layer never used samples as layer 0's ambient state: the defaults while
-- layer 0 has no ambient probe, wherever the sample is taken. A positional
-- probe far away changes nothing; with lighting disabled a sample answers
-- nothing.
local failures = {}
local function expect ( ok, what )
	if not ok then failures [ #failures + 1 ] = what end
end

local DEFAULTS = { 0, 0, 0, 0.6, 1, 0.5 }
local function isDefault ( ... )
	local sample = { ... }
	if #sample ~= #DEFAULTS then return false end
	for i, value in ipairs ( DEFAULTS ) do
		if math.abs ( sample [ i ] - value ) > 1e-6 then return false end
	end
	return true
end

far = KGETransform.new ()
far:setLoc ( 100, 100 )
far:forceUpdate ()
probe = QNLightProbe.new ()
probe:setTransform ( far )
probe:addToEnvironment ( "used", true )

FRAMES = 1

function check ()
	expect ( isDefault ( QNLightEnvironment.getShadowSample ( "never used", 3, 4 )), "a layer never used" )
	expect ( isDefault ( QNLightEnvironment.getShadowSample ()), "the unnamed layer" )
	expect ( isDefault ( QNLightEnvironment.getShadowSample ( "used", 0, 0 )), "a probe far away" )
	expect ( isDefault ( QNLightEnvironment:getShadowSample ( 7 )), "a number names a layer" )

	QNLightEnvironment.enableLighting ( false )
	expect ( select ( "#", QNLightEnvironment.getShadowSample ( "never used" )) == 0, "nothing while disabled" )
	QNLightEnvironment.enableLighting ()
	expect ( isDefault ( QNLightEnvironment.getShadowSample ( "never used" )), "enabled again" )
	return #failures == 0, table.concat ( failures, "; " )
end
