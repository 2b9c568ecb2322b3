-- Particle states: terms, damping, chains of states, and states that die
-- under their particles.

-- A render script showing t1 as the sprite's rotation.
local showTime = S.new ()
showTime:sprite ()
showTime:time ( S.SPRITE_ROT )

-- a term of 2 lasts exactly the steps that add up to 2; the last has t1 = 1
local system = makeSystem ( 1, 0, 4, makeState ( 2, nil, showTime ))
system:pushParticle ()
for i = 1, 3 do
	step ( 0.5 )
	assert ( not system:isIdle () and sprites ( system ) [ 1 ][ 3 ] == i / 4 )
end
step ( 0.5 )
assert ( system:isIdle () and sprites ( system ) [ 1 ][ 3 ] == 1 )

-- term and mass are drawn from their ranges as a particle enters
local state = KGEParticleState.new ()
state:setTerm ( 1, 3 )
state:setMass ( 2 )
system = makeSystem ( 8, 0, 4, state )
system:surge ( 8 )
for _, p in ipairs ( particles ( system )) do
	assert ( p.term >= 1 and p.term <= 3 and p.mass == 2 and p.age == 0 )
end

-- damping: the factor 1 - step x damping, held between 0 and 1
local cases = {
	-- damping, step, x velocity after the step
	{ 10, 0.2, 0 },
	{ 0, 0.2, 4 },
	{ 1, 0.5, 2 },
	{ -1, 0.5, 4 },
}
for _, case in ipairs ( cases ) do
	state = makeState ( 10 )
	state:setDamping ( case [ 1 ])
	system = makeSystem ( 1, 0, 4, state )
	system:pushParticle ( 0, 0, 4, 0 )
	step ( case [ 2 ])
	expectNear ( particles ( system ) [ 1 ].registers [ 3 ], case [ 3 ], 'damping ' .. case [ 1 ])
end

-- two states passing particles back and forth, each entry running the
-- entered state's init script; the registers stay
local countA = S.new ()
countA:add ( reg ( 1 ), reg ( 1 ), const ( 1 ))
local countB = S.new ()
countB:add ( reg ( 2 ), reg ( 2 ), const ( 1 ))
local a = makeState ( 1, countA )
local b = makeState ( 1, countB )
a:setNext ( b )
b:setNext ( a )
system = makeSystem ( 1, 2, 4, a )
system:pushParticle ( 3, 4 )
for i = 1, 3 do step ( 1 ) end
assert ( table.concat ( particles ( system ) [ 1 ].registers, ' ' ) == '3 4 0 0 2 2' )

-- a next state that was collected: particles die at the end of their term
local first = makeState ( 1 )
first:setNext ( makeState ( 1 ))
collectgarbage ( 'collect' )
collectgarbage ( 'collect' )
system = makeSystem ( 1, 0, 4, first )
system:pushParticle ()
step ( 1 )
assert ( system:isIdle ())

-- a state taken out of the system and collected while particles are in it:
-- they die on the next step
local passing = makeState ( 5 )
system = makeSystem ( 2, 0, 4, passing )
system:surge ( 2 )
system:setState ( 1, makeState ( 5 ))
passing = nil
collectgarbage ( 'collect' )
collectgarbage ( 'collect' )
step ( 1 )
assert ( system:isIdle ())
assert ( system:pushParticle () and not system:isIdle ())
