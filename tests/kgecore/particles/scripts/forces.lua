-- Forces: the shapes, the three types and their mass rules, offsets, and
-- a linear force turning with its transform.

-- One state with the force; particles pushed at rest at the given x, then
-- one step of 1 second. Answers the particles' registers.
local function afterStep ( force, xs, mass )
	step ( 0 )      -- the force's node update
	local state = makeState ( 10 )
	state:setMass ( mass or 1 )
	state:pushForce ( force )
	local system = makeSystem ( #xs, 0, 4, state )
	for _, x in ipairs ( xs ) do system:pushParticle ( x, 0 ) end
	step ( 1 )
	local list = {}
	for i, p in ipairs ( particles ( system )) do list [ i ] = p.registers end
	return list
end

-- attractor: strongest at the force, nothing at or beyond the radius;
-- right at the force there is no direction
local attractor = KGEParticleForce.new ()
attractor:initAttractor ( 10, 5 )
local wanted = { 0, -1.25, -0.05, 0, 1.25 }
for i, r in ipairs ( afterStep ( attractor, { 0, 5, 9, 11, -5 })) do
	expectNear ( r [ 3 ], wanted [ i ], 'attractor ' .. i )
	assert ( r [ 4 ] == 0 )
end

-- basin: the pull grows with the distance
local basin = KGEParticleForce.new ()
basin:initBasin ( 10, 5 )
wanted = { -1.25, -20 }
for i, r in ipairs ( afterStep ( basin, { 5, 20 })) do
	expectNear ( r [ 3 ], wanted [ i ], 'basin ' .. i )
end

-- radial: the same pull at any distance, away from the force when negative
local radial = KGEParticleForce.new ()
radial:initRadial ( -3 )
wanted = { 3, -3 }
for i, r in ipairs ( afterStep ( radial, { 5, -50 })) do
	expectNear ( r [ 3 ], wanted [ i ], 'radial ' .. i )
end

-- a force is divided by the mass; gravity is not
local linear = KGEParticleForce.new ()
linear:initLinear ( 4, 0 )
linear:setType ( KGEParticleForce.FORCE )
expectNear ( afterStep ( linear, { 0 }, 2 ) [ 1 ][ 3 ], 2, 'force on mass 2' )
linear:setType ( KGEParticleForce.GRAVITY )
expectNear ( afterStep ( linear, { 0 }, 2 ) [ 1 ][ 3 ], 4, 'gravity on mass 2' )

-- an offset moves particles without changing their velocity
local offset = KGEParticleForce.new ()
offset:initLinear ( 1, 0 )
offset:setType ( KGEParticleForce.OFFSET )
local r = afterStep ( offset, { 3 }) [ 1 ]
assert ( r [ 1 ] == 4 and r [ 2 ] == 0 and r [ 3 ] == 0 and r [ 4 ] == 0, table.concat ( r, ' ' ))

-- a linear force turns with its transform
local turned = KGEParticleForce.new ()
turned:setRot ( 0, 0, 90 )
turned:initLinear ( 1, 0 )
r = afterStep ( turned, { 0 }) [ 1 ]
expectNear ( r [ 3 ], 0, 'turned x' )
expectNear ( r [ 4 ], 1, 'turned y' )

-- a force listed twice pushes twice; clearForces drops them all
local state = makeState ( 10 )
state:pushForce ( linear )
state:pushForce ( linear )
local system = makeSystem ( 1, 0, 4, state )
system:pushParticle ()
step ( 1 )
expectNear ( particles ( system ) [ 1 ].registers [ 3 ], 8, 'listed twice' )
state:clearForces ()
step ( 1 )
expectNear ( particles ( system ) [ 1 ].registers [ 3 ], 8, 'cleared' )
