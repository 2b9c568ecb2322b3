-- A particle system whose shader colours its pixels by the pen colour alone
-- draws sprite by sprite: each sprite shows its own colour, not the colour
-- of the last sprite drawn. The world spans -32 to 32 (one unit a pixel,
-- y up).

local layer = windowLayer ()

local shader = penShader ()

local deck = KGEGfxQuad2D.new ()
deck:setTexture ( solidImage ( 1, 1, 1 ))
deck:setRect ( -4, -4, 4, 4 )
deck:setShader ( shader )

-- a particle pushed with dx 1 is red, one with dx 0 blue
local S = KGEParticleScript
local render = S.new ()
render:sprite ()
render:set ( S.SPRITE_RED, S.PARTICLE_DX )
render:set ( S.SPRITE_GREEN, S.packConst ( 0 ))
render:sub ( S.SPRITE_BLUE, S.packConst ( 1 ), S.PARTICLE_DX )

local state = KGEParticleState.new ()
state:setTerm ( 100 )
state:setRenderScript ( render )

local system = KGEParticleSystem.new ()
system:reserveParticles ( 2, 0 )
system:reserveSprites ( 2 )
system:reserveStates ( 1 )
system:setState ( 1, state )
system:setDeck ( deck )
system:start ()
layer:insertProp ( system )

system:pushParticle ( -16, 0, 1, 0 )
system:pushParticle ( 16, 0, 0, 0 )
frames ( 1 )

local image = grab ()
expectColor ( image, 16, 32, 255, 0, 0, 'the red sprite before the blue one' )
expectColor ( image, 48, 32, 0, 0, 255, 'the blue sprite after the red one' )
