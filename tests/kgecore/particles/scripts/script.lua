-- The particle script: operand packing, what each instruction computes,
-- sprites, and scripts fixed once a state takes them.

-- packing
assert ( reg ( 1 ) == 2 * 2 ^ 32 + 4 )
assert ( reg ( 0 ) == S.PARTICLE_DY and S.PARTICLE_DY == 2 * 2 ^ 32 + 3 )
assert ( reg ( 253 ) == 2 * 2 ^ 32 )
assert ( reg ( 2.9 ) == 2 * 2 ^ 32 + 5 )
assert ( const ( 1.5 ) == 2 ^ 32 + 0x3FC00000 )
assert ( const () == 2 ^ 32 )
assert ( S.PARTICLE_X == 2 * 2 ^ 32 and S.SPRITE_X_LOC == 4 * 2 ^ 32 and S.SPRITE_IDX == 4 * 2 ^ 32 + 10 )

-- Runs a render script that writes user registers 1 .. n over one step of
-- 1 second into a term of 4, the particle pushed at (3, 4) moving by (0, 0);
-- answers the particle's registers after the step.
local function registersAfterStep ( build, userRegisters )
	local script = S.new ()
	build ( script )
	local system = makeSystem ( 1, userRegisters or 24, 4, makeState ( 4, nil, script ))
	assert ( system:pushParticle ( 3, 4 ))
	step ( 1 )
	return particles ( system ) [ 1 ].registers
end

-- each case: an instruction into user register 1 and what it stores
local LINEAR = KGEEaseType.LINEAR
local cases = {
	{ 'add', { const ( 2 ), const ( 3 )}, 5 },
	{ 'sub', { const ( 2 ), const ( 3 )}, -1 },
	{ 'mul', { const ( 2 ), const ( 3 )}, 6 },
	{ 'div', { const ( 3 ), const ( 2 )}, 1.5 },
	{ 'div', { const ( 1 ), const ( 0 )}, math.huge },
	{ 'add', { 2, 3 }, 0 },                                 -- plain numbers are the constant 0
	{ 'set', { S.PARTICLE_Y }, 4 },
	{ 'cos', { const ( 0 )}, 1 },
	{ 'sin', { const ( math.pi / 2 )}, 1 },
	{ 'tan', { const ( 0 )}, 0 },
	{ 'cycle', { const ( 2.5 ), const ( 0 ), const ( 1 )}, 0.5 },
	{ 'cycle', { const ( 1.25 ), const ( 0 ), const ( 1 )}, 0.75 },
	{ 'cycle', { const ( -0.25 ), const ( 0 ), const ( 1 )}, 0.25 },
	{ 'cycle', { const ( 7 ), const ( 2 ), const ( 2 )}, 2 },      -- no range: the lower bound
	{ 'cycle', { const ( 1e30 ), const ( 0 ), const ( 1 )}, 0 },
	{ 'wrap', { const ( 370 ), const ( 0 ), const ( 360 )}, 10 },
	{ 'wrap', { const ( -10 ), const ( 0 ), const ( 360 )}, 350 },
	{ 'wrap', { const ( 5 ), const ( 3 ), const ( 1 )}, 3 },       -- c <= b: the lower bound
	{ 'wrap', { const ( 5 ), const ( 3 ), const ( 3 )}, 3 },
	{ 'wrap', { const ( 1e30 ), const ( 0 ), const ( 1 )}, 0 },
	{ 'wrap', { const ( -1e30 ), const ( 0 ), const ( 1 )}, 0 },
	{ 'vecAngle', { const ( 1 ), const ( 0 )}, 90 },
	{ 'vecAngle', { const ( 0 ), const ( -1 )}, 180 },
	{ 'time', {}, 0.25 },
	{ 'ease', { const ( 0 ), const ( 8 ), LINEAR }, 2 },
	{ 'easeDelta', { const ( 0 ), const ( 8 ), LINEAR }, 2 },
	{ 'rand', { const ( 2 ), const ( 2 )}, 2 },
}
for _, case in ipairs ( cases ) do
	local registers = registersAfterStep ( function ( script )
		script [ case [ 1 ]] ( script, reg ( 1 ), unpack ( case [ 2 ]))
	end )
	expectNear ( registers [ 5 ], case [ 3 ], case [ 1 ] .. ' ' .. table.concat ( case [ 2 ], ' ' ))
end

-- two destinations
local registers = registersAfterStep ( function ( script )
	script:norm ( reg ( 1 ), reg ( 2 ), const ( 3 ), const ( 4 ))
	script:norm ( reg ( 3 ), reg ( 4 ), const ( 0 ), const ( 0 ))
	script:angleVec ( reg ( 5 ), reg ( 6 ), const ( 90 ))
	script:randVec ( reg ( 7 ), reg ( 8 ), const ( 2 ), const ( 2 ))
	script:rand ( reg ( 9 ), const ( 1 ), const ( 3 ))
	script:set ( const ( 1 ), const ( 5 ))
	script:set ( reg ( 30 ), const ( 5 ))
	script:add ( reg ( 10 ), reg ( 31 ), reg ( 30 ))
end )
expectNear ( registers [ 5 ], 0.6, 'norm x' )
expectNear ( registers [ 6 ], 0.8, 'norm y' )
assert ( registers [ 7 ] == 0 and registers [ 8 ] == 0, 'norm of nothing' )
expectNear ( registers [ 9 ], 0, 'angleVec cos' )
expectNear ( registers [ 10 ], 1, 'angleVec sin' )
expectNear ( math.sqrt ( registers [ 11 ] ^ 2 + registers [ 12 ] ^ 2 ), 2, 'randVec length' )
assert ( registers [ 13 ] >= 1 and registers [ 13 ] <= 3, 'rand range' )
expectNear ( registers [ 14 ], 5, 'scratch registers beyond the particle start at 0 and last the run' )
assert ( registers [ 1 ] == 3 and registers [ 2 ] == 4, 'a constant destination writes nothing' )

-- an init script runs at t = 0 and leaves the rest as it was
local init = S.new ()
init:time ( reg ( 1 ))
init:easeDelta ( reg ( 2 ), const ( 0 ), const ( 8 ), LINEAR )
init:add ( S.PARTICLE_DX, S.PARTICLE_X, const ( 1 ))
local system = makeSystem ( 1, 2, 4, makeState ( 4, init ))
system:pushParticle ( 3, 4 )
local p = particles ( system ) [ 1 ]
assert ( table.concat ( p.registers, ' ' ) == '3 4 4 0 0 0', table.concat ( p.registers, ' ' ))

-- an empty script changes nothing; moving needs velocity
system = makeSystem ( 1, 0, 4, makeState ( 4, S.new (), S.new ()))
system:pushParticle ( 3, 4, 1, -2 )
step ( 0.5 )
p = particles ( system ) [ 1 ]
assert ( table.concat ( p.registers, ' ' ) == '3.5 3 1 -2', table.concat ( p.registers, ' ' ))
assert ( #sprites ( system ) == 0 )

-- sprites: defaults, fields, glow and opacity, a second sprite
local render = S.new ()
render:sprite ()
render:add ( reg ( 1 ), reg ( 1 ), const ( 1 ))
render:mul ( S.SPRITE_X_SCL, reg ( 1 ), const ( 2 ))
render:set ( S.SPRITE_ROT, const ( 45 ))
render:set ( S.SPRITE_OPACITY, const ( 0.5 ))
render:set ( S.SPRITE_GLOW, const ( 0.5 ))
render:set ( S.SPRITE_IDX, const ( 2.9 ))
render:sprite ()
render:set ( S.SPRITE_RED, S.SPRITE_Y_LOC )
system = makeSystem ( 1, 1, 8, makeState ( 4, nil, render ))
system:pushParticle ( 3, 4 )
step ( 1 )
step ( 1 )
local drawn = sprites ( system )
assert ( #drawn == 2 )
assert ( table.concat ( drawn [ 1 ], ' ' ) == '3 4 45 4 1 0.5 0.5 0.5 0.25 2', table.concat ( drawn [ 1 ], ' ' ))
assert ( table.concat ( drawn [ 2 ], ' ' ) == '3 4 0 1 1 4 1 1 1 1', table.concat ( drawn [ 2 ], ' ' ))
assert ( particles ( system ) [ 1 ].registers [ 5 ] == 2 )

-- instructions after a state took the script have no effect
expectLogged ( 'compiled already', function ()
	render:set ( S.PARTICLE_X, const ( 100 ))
end )
step ( 1 )
assert ( particles ( system ) [ 1 ].registers [ 1 ] == 3 )
clearLog ()
