-- Emitters: spawn shapes and ranges, bursts, the timed emitter's clock and
-- the distance emitter's bursts along its path.

-- A system that keeps what it is given: not started, so its particles stay
-- as they were pushed; pushed ( system ) lists them as { x, y, dx, dy }.
local function collector ( total )
	local system = KGEParticleSystem.new ()
	system:reserveParticles ( total or 256, 0 )
	system:reserveStates ( 1 )
	system:setState ( 1, makeState ( 1000 ))
	return system
end

local function pushed ( system )
	local list = {}
	for i, p in ipairs ( particles ( system )) do list [ i ] = p.registers end
	return list
end

-- An emitter of the class at (x, y), its matrix built, feeding a collector.
local function emitterAt ( class, x, y )
	local emitter = class.new ()
	emitter:setLoc ( x, y )
	local system = collector ()
	emitter:setSystem ( system )
	step ( 0 )
	return emitter, system
end

local function length ( x, y ) return math.sqrt ( x * x + y * y ) end

-- defaults: one particle a surge at the emitter, speed 0 to 1, any direction
local emitter, system = emitterAt ( KGEParticleEmitter, 3, 4 )
local quadrants = {}
for i = 1, 200 do
	emitter:surge ()
	assert ( #pushed ( system ) == i )
end
for _, p in ipairs ( pushed ( system )) do
	assert ( p [ 1 ] == 3 and p [ 2 ] == 4, 'at the emitter' )
	local speed = length ( p [ 3 ], p [ 4 ])
	assert ( speed <= 1 + 1e-6, 'speed ' .. speed )
	quadrants [( p [ 3 ] >= 0 and 1 or 0 ) + ( p [ 4 ] >= 0 and 2 or 0 )] = true
end
assert ( quadrants [ 0 ] and quadrants [ 1 ] and quadrants [ 2 ] and quadrants [ 3 ], 'the full circle' )

-- a count is pushed as given; beyond a system's reach it is refused
emitter, system = emitterAt ( KGEParticleEmitter, 0, 0 )
emitter:surge ( 5 )
assert ( #pushed ( system ) == 5 )
expectLogged ( 'the call is refused', function () emitter:surge ( 2 ^ 40 ) end )
assert ( #pushed ( system ) == 5 )
clearLog ()

-- shapes: distances from the emitter, rectangle ranges; each case spans its range
for _, case in ipairs {
	{ function ( e ) e:setRadius ( 5 ) end, function ( x, y ) return length ( x, y ) end, 0, 5 },
	{ function ( e ) e:setRadius ( 2, 5 ) end, function ( x, y ) return length ( x, y ) end, 2, 5 },
	{ function ( e ) e:setRect ( 10, 0, -10, 4 ) end, function ( x, y ) return x end, -10, 10 },
	{ function ( e ) e:setRect ( 10, 0, -10, 4 ) end, function ( x, y ) return y end, 0, 4 },
} do
	local shape, measure, low, high = unpack ( case )
	emitter, system = emitterAt ( KGEParticleEmitter, 0, 0 )
	shape ( emitter )
	emitter:surge ( 200 )
	local least, most = math.huge, -math.huge
	for _, p in ipairs ( pushed ( system )) do
		local value = measure ( p [ 1 ], p [ 2 ])
		least, most = math.min ( least, value ), math.max ( most, value )
	end
	assert ( least >= low - 1e-5 and most <= high + 1e-5, string.format ( '%g .. %g', least, most ))
	assert ( least < low + ( high - low ) * 0.1 and most > high - ( high - low ) * 0.1, string.format ( 'spans %g .. %g', least, most ))
end

-- bursts of 2 to 4 are 2 or 3: the top comes only with the generator's top value
emitter, system = emitterAt ( KGEParticleEmitter, 0, 0 )
emitter:setEmission ( 2, 4 )
local sizes, total = {}, 0
for i = 1, 100 do
	emitter:surge ()
	local size = #pushed ( system ) - total
	total = total + size
	sizes [ size ] = true
end
assert ( sizes [ 2 ] and sizes [ 3 ] and not sizes [ 4 ] and not sizes [ 1 ])

-- turned 90 degrees about z, angle 0 moves along +y; scale and place carry too
emitter, system = emitterAt ( KGEParticleEmitter, 7, 1 )
emitter:setRot ( 0, 0, 90 )
emitter:setScl ( 2, 2 )
emitter:setAngle ( 0, 0 )
emitter:setMagnitude ( 3 )
emitter:setRect ( 1, 0, 1, 0 )
step ( 0 )
emitter:surge ()
local p = pushed ( system ) [ 1 ]
expectNear ( p [ 1 ], 7, 'x' ) expectNear ( p [ 2 ], 3, 'y' )
expectNear ( p [ 3 ], 0, 'dx' ) expectNear ( p [ 4 ], 6, 'dy' )

-- anything but a system leaves the emitter without one
emitter:setSystem ( KGEParticleState.new ())
emitter:surge ()
assert ( #pushed ( system ) == 1 )

-- timed: a new emitter bursts on its first update with a system, then at
-- its frequency, once a step at most
emitter = KGEParticleTimedEmitter.new ()
emitter:setFrequency ( 0.5 )
emitter:start ()
step ( 0 )
system = collector ()
emitter:setSystem ( system )
local counts = {}
for i = 1, 5 do
	step ( 0.25 )
	counts [ i ] = #pushed ( system )
end
assert ( table.concat ( counts, ' ' ) == '1 1 2 2 3', table.concat ( counts, ' ' ))
counts = {}
emitter:setFrequency ( 0 )
for i = 1, 3 do
	step ( 0.25 )
	counts [ i ] = #pushed ( system )
end
assert ( table.concat ( counts, ' ' ) == '3 4 5', table.concat ( counts, ' ' ))
emitter:stop ()

-- timed, moved 1 unit along x every step and bursting every other step:
-- each burst comes out where the emitter stands in its step, the first as
-- the others, so the bursts lie 2 units apart; under a parent, the parent
-- moves, placed in the same step as the emitter or built a step before,
-- and the first burst already comes out where the parent puts the emitter
for _, case in ipairs {
	-- parent built a step ahead (nil: no parent), emitter's own place, first burst's place
	{ nil, { 1, 2 }, { 2, 2 }},
	{ false, { 1, 2 }, { 12, 22 }},
	{ true, nil, { 11, 20 }},
	{ true, { -3, 4 }, { 8, 24 }},
} do
	local built, own, want = unpack ( case )
	emitter = KGEParticleTimedEmitter.new ()
	emitter:setFrequency ( 0.5 )
	local mover, start = emitter, own
	if built ~= nil then
		mover, start = KGETransform.new (), { 10, 20 }
		mover:setLoc ( unpack ( start ))
		if built then step ( 0 ) end
		emitter:setParent ( mover )
	end
	if own then emitter:setLoc ( unpack ( own )) end
	system = collector ()
	emitter:setSystem ( system )
	emitter:start ()
	for i = 1, 5 do
		mover:setLoc ( start [ 1 ] + i, start [ 2 ])
		step ( 0.25 )
	end
	local bursts = pushed ( system )
	local what = string.format ( 'parent built before: %s, burst', tostring ( built ))
	assert ( #bursts == 3, what .. 's ' .. #bursts )
	for i, p in ipairs ( bursts ) do
		expectNear ( p [ 1 ], want [ 1 ] + 2 * ( i - 1 ), what .. ' ' .. i .. ' x' )
		expectNear ( p [ 2 ], want [ 2 ], what .. ' ' .. i .. ' y' )
	end
	emitter:stop ()
end

-- A started distance emitter at the origin with the distance range, fed
-- into a collector; its first update has anchored it.
local function distanceEmitter ( ... )
	local emitter = KGEParticleDistanceEmitter.new ()
	emitter:setDistance ( ... )
	local system = collector ()
	emitter:setSystem ( system )
	emitter:start ()
	step ( 0 )
	return emitter, system
end

local function xs ( system )
	local list = {}
	for i, p in ipairs ( pushed ( system )) do list [ i ] = string.format ( '%g', p [ 1 ]) end
	return table.concat ( list, ' ' )
end

-- distance: anchored, then moved 3.5 in one step: bursts at the emission
-- point and 1 and 2 beyond; the next comes 1 beyond the point it stopped at
emitter, system = distanceEmitter ( 1, 1 )
assert ( #pushed ( system ) == 0 )
for _, case in ipairs {{ 3.5, '0 1 2' }, { 3.9, '0 1 2' }, { 4, '0 1 2 3' }} do
	emitter:setLoc ( case [ 1 ], 0 )
	step ( 0.1 )
	assert ( xs ( system ) == case [ 2 ], xs ( system ))
end
emitter:stop ()

-- bursts are turned to the way of travel: moving along +x, the spawn
-- frame's x axis points along -y
emitter, system = distanceEmitter ( 1 )
emitter:setRect ( 2, 0, 2, 0 )
emitter:setAngle ( 0, 0 )
emitter:setMagnitude ( 1 )
emitter:setLoc ( 1, 0 )
step ( 0.1 )
p = pushed ( system ) [ 1 ]
expectNear ( p [ 1 ], 0, 'x' ) expectNear ( p [ 2 ], -2, 'y' )
expectNear ( p [ 3 ], 0, 'dx' ) expectNear ( p [ 4 ], -1, 'dy' )
emitter:stop ()

-- moved before it had a system: nothing until the update after setSystem,
-- which only anchors; reset anchors again where the emitter is (without
-- it, moving on to 8 would burst at 6 and 7). A distance set after an
-- anchoring without one waits for a reset.
emitter = KGEParticleDistanceEmitter.new ()
emitter:setDistance ( 1 )
emitter:start ()
step ( 0 )
emitter:setLoc ( 5, 0 )
step ( 0.1 )
system = collector ()
emitter:setSystem ( system )
for _, case in ipairs {{ 5, '' }, { 6.5, '5' }, { 'reset', '5' }, { 8, '5 6.5' }} do
	if case [ 1 ] == 'reset' then
		emitter:reset ()
	else
		emitter:setLoc ( case [ 1 ], 0 )
	end
	step ( 0.1 )
	assert ( xs ( system ) == case [ 2 ], case [ 1 ] .. ': ' .. xs ( system ))
end
emitter:stop ()

emitter, system = distanceEmitter ()
emitter:setDistance ( 1 )
emitter:setLoc ( 5, 0 )
step ( 0.1 )
assert ( #pushed ( system ) == 0 )
emitter:reset ()
step ( 0.1 )
emitter:setLoc ( 6, 0 )
step ( 0.1 )
assert ( xs ( system ) == '5', xs ( system ))
emitter:stop ()

-- a jump of a million units over a distance of a thousandth: the bursts
-- stop at the cap, reported once, and the emitter anchors where it landed,
-- so the next small move bursts only for itself
emitter, system = distanceEmitter ( 0.001 )
system:reserveParticles ( 4096, 0 )
expectLogged ( 'bursts in one update', function ()
	emitter:setLoc ( 1e6, 0 )
	step ( 0.1 )
end )
assert ( #pushed ( system ) == 1024, #pushed ( system ))
emitter:setLoc ( 1e6, 0.0015 )
step ( 0.1 )
assert ( #pushed ( system ) == 1025, #pushed ( system ))
clearLog ()
emitter:setLoc ( 2e6, 0 )
step ( 0.1 )
assert ( #pushed ( system ) == 2049 and not logged ( 'bursts in one update' ))
emitter:stop ()
