-- A particle system in a layer: each particle draws one sprite through the
-- system's deck, in its own colour and scale, where its registers put it.
-- The world spans -32 to 32 (one unit a pixel, y up).

local layer = windowLayer ()

local deck = KGEGfxQuad2D.new ()
deck:setTexture ( solidImage ( 1, 1, 1 ))
deck:setRect ( -2, -2, 2, 2 )

local S = KGEParticleScript
local render = S.new ()
render:sprite ()
render:set ( S.SPRITE_GREEN, S.packConst ( 0 ))
render:set ( S.SPRITE_BLUE, S.packConst ( 0 ))
render:set ( S.SPRITE_X_SCL, S.packConst ( 2 ))

local state = KGEParticleState.new ()
state:setTerm ( 100 )
state:setRenderScript ( render )

local system = KGEParticleSystem.new ()
system:reserveParticles ( 4, 0 )
system:reserveSprites ( 4 )
system:reserveStates ( 1 )
system:setState ( 1, state )
system:setDeck ( deck )
system:start ()
layer:insertProp ( system )

system:pushParticle ( -16, 16 )
system:pushParticle ( 16, -16 )
frames ( 1 )

local image = grab ()
-- sprites: red, 8 wide and 4 high round (-16, 16) and (16, -16)
expectColor ( image, 16, 16, 255, 0, 0, "first sprite" )
expectColor ( image, 48, 48, 255, 0, 0, 'second sprite' )
expectColor ( image, 16 + 3, 16, 255, 0, 0, 'scaled in x' )
expectColor ( image, 16, 16 + 3, 0, 0, 0, 'not scaled in y' )
expectColor ( image, 32, 32, 0, 0, 0, 'between them' )

-- without sprites nothing is drawn
system:stop ()
system:clearSprites ()
image = grab ()
expectColor ( image, 16, 16, 0, 0, 0, 'cleared' )
