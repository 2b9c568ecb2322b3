-- Bad input: each case is logged or takes the arithmetic's value, and
-- leaves the objects usable; none raises an error.

local script = S.new ()

-- sprite fields beyond the sprite are refused, as destinations and values
for _, operands in ipairs {{ 4 * 2 ^ 32 + 11, const ( 1 )}, { S.PARTICLE_X, 4 * 2 ^ 32 + 255 }} do
	expectLogged ( 'is beyond the 11 fields; instruction refused', function ()
		script:set ( unpack ( operands ))
	end )
end

-- operands that are no finite number are refused
for _, case in ipairs {{ 0 / 0, 'not a finite number' }, { 1 / 0, 'not a finite number' }, { 'x', "expected a 'number'" }} do
	local bad, message = case [ 1 ], case [ 2 ]
	expectLogged ( message, function ()
		script:add ( reg ( 1 ), bad, const ( 1 ))
	end )
	expectLogged ( message, function ()
		assert ( count ( S.packConst ( bad )) == 0 and count ( S.packReg ( bad )) == 0 )
	end )
end

-- missing operands with type checks off: a destination of nothing, values 0
unchecked ( function ()
	script:add ()
	script:ease ( reg ( 1 ))
end )
script:add ( reg ( 2 ), reg ( 1 ), const ( 1 ))

-- the script still runs what it took
local system = makeSystem ( 1, 2, 4, makeState ( 10, nil, script ))
system:pushParticle ()
step ( 1 )
assert ( table.concat ( particles ( system ) [ 1 ].registers, ' ' ) == '0 0 0 0 0 1' )

-- a term of 0: ages that are no number, and the particle ends on its step
local showTime = S.new ()
showTime:sprite ()
showTime:time ( S.SPRITE_ROT )
system = makeSystem ( 1, 0, 4, makeState ( 0, nil, showTime ))
system:pushParticle ()
step ( 1 )
local t1 = sprites ( system ) [ 1 ][ 3 ]
assert ( t1 ~= t1 and system:isIdle ())

-- zero radius and zero mass give what the arithmetic gives
local forces = {}
for i, init in ipairs {
	function ( f ) f:initAttractor ( 0, 5 ) end,
	function ( f ) f:initBasin ( 0, 5 ) end,
	function ( f ) f:initLinear ( 1, 1 ) f:setType ( KGEParticleForce.FORCE ) end,
} do
	forces [ i ] = KGEParticleForce.new ()
	init ( forces [ i ])
end
step ( 0 )
local state = makeState ( 10 )
state:setMass ( 0 )
for _, force in ipairs ( forces ) do state:pushForce ( force ) end
system = makeSystem ( 2, 0, 4, state )
system:pushParticle ( 0, 0 )
system:pushParticle ( 3, 0 )
step ( 1 )
assert ( #particles ( system ) == 2 )

-- counts beyond the limits are refused and keep what was reserved
system = makeSystem ( 2, 2, 4, makeState ( 10 ))
for _, call in ipairs {
	{ 'reserveParticles', 4294967295 },
	{ 'reserveParticles', -1 },
	{ 'reserveParticles', 1, 253 },
	{ 'reserveParticles', 1048576, 100 },
	{ 'reserveSprites', 4294967295 },
	{ 'reserveStates', 2 ^ 40 },
} do
	expectLogged ( 'nothing reserved', function ()
		system [ call [ 1 ]] ( system, unpack ( call, 2 ))
	end )
end
expectLogged ( 'nothing pushed', function ()
	system:surge ( 4294967296 )
end )
assert ( system:pushParticle ( 1, 2 ) and system:pushSprite ( 0, 0 ))
assert ( #particles ( system ) == 1 and #particles ( system ) [ 1 ].registers == 6 )

-- objects of another class
expectLogged ( "unexpected 'KGEParticleScript'", function ()
	system:setState ( 1, script )
end )
assert ( count ( system:getState ( 1 )) == 0 )
expectLogged ( "unexpected 'KGEParticleState'", function ()
	state:pushForce ( state )
end )
expectLogged ( "unexpected 'KGEParticleSystem'", function ()
	state:setInitScript ( system )
	state:setPlugin ( system )
	state:setNext ( system )
end )
expectLogged ( "unexpected 'KGEParticleState'", function ()
	assert ( count ( KGEParticleSystem.getInterfaceTable ().isIdle ( state )) == 0 )
end )

clearLog ()

-- a pushed particle's or sprite's values that are no finite number read as
-- their defaults, silently: the place 0, the scale 1 (a sprite's place must
-- be numbers, by its type letters)
system = makeSystem ( 4, 0, 4, makeState ( 10 ))
clearLog ()
assert ( system:pushParticle ( 'x', 2, 0 / 0, {} ) == true )
system:surge ( 1, 1 / 0, 'y', 3, true )
assert ( system:pushSprite ( 0 / 0, 5, 'r', 0 / 0, -1 / 0 ) == true )
assert ( not logged ( 'finite' ) and not logged ( "expected a 'number'" ))
local pushedParticles = {}
for i, p in ipairs ( particles ( system )) do pushedParticles [ i ] = table.concat ( p.registers, ' ' ) end
assert ( table.concat ( pushedParticles, ', ' ) == '0 2 0 0, 0 0 3 0', table.concat ( pushedParticles, ', ' ))
assert ( table.concat ( sprites ( system ) [ 1 ], ' ', 1, 5 ) == '0 5 0 1 1', table.concat ( sprites ( system ) [ 1 ], ' ', 1, 5 ))
