-- The particle system: its pool of particles, the ring of sprites, state
-- slots, idleness and bounds.

local state = makeState ( 10 )

-- Particles by their x, oldest first.
local function xs ( system )
	local list = {}
	for i, p in ipairs ( particles ( system )) do list [ i ] = p.registers [ 1 ] end
	return table.concat ( list, ' ' )
end

-- a full pool gives its oldest particle to a new push, unless capped
local system = makeSystem ( 3, 0, 4, state )
for x = 1, 4 do assert ( system:pushParticle ( x ) == true ) end
assert ( xs ( system ) == '2 3 4', xs ( system ))
system:capParticles ()
assert ( system:pushParticle ( 5 ) == false )
assert ( xs ( system ) == '2 3 4' )
system:capParticles ( false )
system:surge ( 2, 7, 1, 0, 0 )
assert ( xs ( system ) == '4 7 7', xs ( system ))

-- one particle: every push succeeds and the live list holds just it
system = makeSystem ( 1, 2, 4, state )
for x = 1, 3 do assert ( system:pushParticle ( x ) == true ) end
assert ( xs ( system ) == '3' )

-- no state in slot 1, or no slots
system = makeSystem ( 2, 0, 4, nil )
assert ( system:pushParticle () == false and system:isIdle ())
system:reserveStates ( 0 )
assert ( system:pushParticle () == false )

-- state slots count from 1
system = makeSystem ( 2, 0, 4, state )
assert ( system:getState ( 1 ) == state )
assert ( count ( system:getState ( 0 )) == 0 and count ( system:getState ( 2 )) == 0 )
system:setState ( 0, KGEParticleState.new ())
system:setState ( 2, KGEParticleState.new ())
assert ( system:getState ( 1 ) == state )

-- idle until a push, and again once every particle has died
assert ( system:isIdle ())
system:pushParticle ()
assert ( not system:isIdle ())
step ( 5 )
step ( 5 )
assert ( system:isIdle ())

-- the ring: six sprites into four slots show the last four, oldest first;
-- the colour set last is the sixth's
local function spriteXs ( system )
	local list = {}
	for i, s in ipairs ( sprites ( system )) do list [ i ] = s [ 1 ] end
	return table.concat ( list, ' ' )
end
system = makeSystem ( 1, 0, 4, state )
for x = 1, 6 do assert ( system:pushSprite ( x, 0 ) == true ) end
assert ( spriteXs ( system ) == '3 4 5 6', spriteXs ( system ))
system:setSpriteColor ( 0.5, 0.25, 0, 1 )
system:setSpriteDeckIdx ( 3 )
local last = sprites ( system ) [ 4 ]
assert ( table.concat ( last, ' ' ) == '6 0 0 1 1 0.5 0.25 0 1 3', table.concat ( last, ' ' ))
system:clearSprites ()
assert ( #sprites ( system ) == 0 )
system:setSpriteColor ( 0, 0, 0, 0 )
system:capSprites ()
for x = 1, 6 do assert ( system:pushSprite ( x, 0 ) == ( x <= 4 )) end
assert ( spriteXs ( system ) == '1 2 3 4' )

-- no deck or no ring: no sprite
system:setDeck ( nil )
assert ( system:pushSprite ( 0, 0 ) == false )
system = makeSystem ( 1, 0, 0, state )
assert ( system:pushSprite ( 0, 0 ) == false )

-- bounds: global (never culled) unless computed from the sprites, each a
-- cube 1.4 times its scaled reach round its place
local sprite = S.new ()
sprite:sprite ()
sprite:set ( S.SPRITE_X_SCL, const ( 2 ))
system = makeSystem ( 2, 0, 4, makeState ( 10, nil, sprite ))
system:pushParticle ( 10, 0 )
system:pushParticle ( -10, 5 )
step ( 0.1 )
assert ( count ( system:getBounds ()) == 0 )
system:setComputeBounds ( true )
step ( 0.1 )
local bounds = { system:getBounds ()}
local wanted = { -12.8, -2.8, -2.8, 12.8, 7.8, 2.8 }
for i = 1, 6 do expectNear ( bounds [ i ], wanted [ i ], 'bounds ' .. i ) end
