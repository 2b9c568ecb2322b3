-- Wrong arguments whose reading their class states: each call below takes
-- them as the class says, without a log line, where the house rule would
-- log and refuse. The sweep beside it (bad_arguments.lua) only asks that no
-- wrong argument crashes; what follows each reading is tested with its class.

local LOG = "readings.log"

-- What the call answers, as text, and whether it logged anything.
local function quietly ( call )
	KGELogMgr.openFile ( LOG )
	local answer = call ()
	KGELogMgr.closeFile ()
	local file = io.open ( LOG )
	local logged = file:read ( "*a" ) ~= ""
	file:close ()
	return tostring ( answer ), logged
end

local function particleSystem ()
	local system = KGEParticleSystem.new ()
	system:reserveStates ( 1 )
	system:setState ( 1, KGEParticleState.new ())
	system:reserveParticles ( 1, 0 )
	return system
end

local function gridGraph ()
	local grid = KGEGrid.new ()
	grid:setSize ( 5, 1, 1, 1 )
	grid:fill ( 1 )
	local finder = KGEPathFinder.new ()
	finder:setGraph ( grid )
	return finder
end

local function path ( finder )
	local entries = {}
	for i = 1, finder:getPathSize () do entries [ i ] = finder:getPathEntry ( i ) end
	return table.concat ( entries, " " )
end

-- name, call, its answer
local CASES = {
	{ "a particle pushed at x = 'x' is pushed, at 0", function ()
		local system = particleSystem ()
		return tostring ( system:pushParticle ( "x" )) .. " " .. tostring ( system:isIdle ())
	end, "true false" },
	{ "path node 0 is the cell left of node 1, searched from", function ()
		local finder = gridGraph ()
		finder:init ( 0, 5 )
		finder:findPath ()
		return path ( finder )
	end, "0 1 2 3 4 5" },
	{ "a timer keeps mode 9, under which it is never done", function ()
		local timer = KGETimer.new ()
		timer:setTime ( 1 )
		local done = timer:isDone ()
		timer:setMode ( 9 )
		return tostring ( done ) .. " " .. tostring ( timer:isDone ())
	end, "true false" },
	{ "a move of ease type 99 starts its driver", function ()
		local driver = KGETransform.new ():moveLoc ( 1, 0, 0, 1, 99 )
		return driver and driver:isActive ()
	end, "true" },
	{ "an attribute move of ease type 99 starts its driver", function ()
		local driver = KGETransform.new ():moveAttr ( KGETransform.ATTR_X_LOC, 1, 1, 99 )
		return driver and driver:isActive ()
	end, "true" },
	{ "a driver's link of ease type 99 is set", function ()
		local driver = KGEEaseDriver.new ()
		driver:reserveLinks ( 1 )
		driver:setLink ( 1, KGETransform.new (), KGETransform.ATTR_X_LOC, 1, 99 )
		return "set"
	end, "set" },
}

for _, case in ipairs ( CASES ) do
	local name, call, wanted = unpack ( case )
	local answer, logged = quietly ( call )
	if answer ~= wanted then
		print ( string.format ( "FAIL: %s: answered %s, wanted %s", name, answer, wanted ))
	end
	if logged then
		print ( string.format ( "FAIL: %s: logged", name ))
	end
end
print ( string.format ( "argument readings: %d calls read as their classes say", #CASES ))
