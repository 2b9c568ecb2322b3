-- An ambient probe pulsing as a sine, after one frame of 1/60 s: the layer's
-- light is its base moved by ( sin ( 2π / 60 ) + 1 ) / 2 towards its
-- animation state. A probe collected while in the layer leaves it.
local failures = {}
local function expect ( ok, what )
	if not ok then failures [ #failures + 1 ] = what end
end

local function attributes ( values )
	local table = {}
	for i = 1, 10 do table [ i ] = false end
	for attr, value in pairs ( values ) do table [ attr + 1 ] = value end
	return table
end

probe = QNLightProbe.new ()
probe:setState ( attributes {
	[ QNLightProbe.VAT_SHADOW_COLOR ] = { 0.2, 0.4, 0.6, 0.8 },
	[ QNLightProbe.VAT_SHADOW_BLOBSIZE_YSCALE ] = { 2 },           -- the y scale keeps its default
})
probe:setAnimState ( QNLightProbe.ANIMMODE_SIN, 1, 1, attributes {
	[ QNLightProbe.VAT_SHADOW_COLOR ] = { 1, 1, 1, 1 },
	[ QNLightProbe.VAT_SHADOW_BLOBSIZE_YSCALE ] = { 4, 1.5 },
})
probe:setDebugName ( "pulse" )
probe:addToEnvironment ( "room" )

do
	local doomed = QNLightProbe.new ()
	doomed:setTransform ( KGETransform.new ())
	doomed:addToEnvironment ( "room", true )
	local ambient = QNLightProbe.new ()
	ambient:addToEnvironment ( "room" )
end
collectgarbage ()
collectgarbage ()

FRAMES = 1

function check ()
	local f = ( math.sin ( 2 * math.pi / 60 ) + 1 ) * 0.5
	local expected = { 0.2 + 0.8 * f, 0.4 + 0.6 * f, 0.6 + 0.4 * f, 0.8 + 0.2 * f, 2 + 2 * f, 0.5 + f }
	local sample = { QNLightEnvironment.getShadowSample ( "room", 0, 0 )}
	expect ( #sample == 6, "six values" )
	for i, value in ipairs ( expected ) do
		expect ( math.abs (( sample [ i ] or 0 ) - value ) < 1e-5, string.format ( "value %d: %s, not %g", i, tostring ( sample [ i ]), value ))
	end
	return #failures == 0, table.concat ( failures, "; " )
end
