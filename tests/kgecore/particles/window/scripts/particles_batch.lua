-- A particle system whose deck draws only quads writes its sprites straight
-- into the batch; one whose shader takes the pen colour draws each sprite
-- through the deck's own draw, its colour and world set on the device
-- first. Given the same quad, and a shader that takes the pen colour but
-- colours by the vertices as the default one does, both draw the same
-- pixels, exactly: sprites turned, scaled,
-- mirrored by a negative scale and by a flipped index, hidden by index 0,
-- coloured by the script (opacity, glow) under a tinted layer, placed by
-- the system's own transform, seen through a turned camera, with and
-- without a UV transform, more of them than a batch holds, in a ring that
-- has come round.

local X_FLIP = KGEGrid.TILE_X_FLIP
local PARTICLES = 100

-- left half red, right half green: flips and UV shifts show
local halves = KGEImage.new ()
halves:init ( 4, 4 )
halves:fillRect ( 0, 0, 2, 4, 1, 0, 0, 1 )
halves:fillRect ( 2, 0, 4, 4, 0, 1, 0, 1 )

-- the default deck shader with a pen colour it does not use: it draws what
-- the default one draws, but sprite by sprite
local penTaker = penShader ( true )

-- the same quad: a deck of brushes in one batch, a single-quad deck with
-- that shader sprite by sprite
local quad = KGEGfxQuad2D.new ()
quad:setTexture ( halves )
quad:setRect ( -3, -2, 3, 2 )
quad:setShader ( penTaker )

local brushes = KGEGfxQuadDeck2D.new ()
brushes:setTexture ( halves )
brushes:reserve ( 1 )
brushes:setRect ( 1, -3, -2, 3, 2 )
brushes:setUVRect ( 1, 0, 1, 1, 0 )

-- the system's index is X_FLIP: a sprite index of 1 draws item 1 flipped,
-- 1 - X_FLIP item 1 as it is, and -X_FLIP nothing
local S = KGEParticleScript
local render = S.new ()
render:sprite ()
render:set ( S.SPRITE_IDX, S.packConst ( 1 - X_FLIP ))
render:mul ( S.SPRITE_ROT, S.PARTICLE_DY, S.packConst ( 37 ))
render:add ( S.SPRITE_X_SCL, S.PARTICLE_DY, S.packConst ( -1.5 ))
render:ease ( S.SPRITE_GREEN, S.packConst ( 1 ), S.packConst ( 0 ), KGEEaseType.LINEAR )
render:div ( S.SPRITE_BLUE, S.PARTICLE_DY, S.packConst ( 4 ))
render:set ( S.SPRITE_OPACITY, S.packConst ( 0.8 ))
render:sprite ()
render:set ( S.SPRITE_IDX, S.packConst ( 1 ))
render:add ( S.SPRITE_X_LOC, S.PARTICLE_X, S.packConst ( 3 ))
render:set ( S.SPRITE_Y_SCL, S.packConst ( -1 ))
render:set ( S.SPRITE_GLOW, S.packConst ( 0.5 ))
render:sprite ()
render:set ( S.SPRITE_IDX, S.packConst ( -X_FLIP ))

local state = KGEParticleState.new ()
state:setTerm ( 100 )
state:setRenderScript ( render )

local camera = KGECamera2D.new ()
camera:setRot ( 17 )
camera:setLoc ( 1.5, -2.25 )

local uvShift = KGETransform.new ()
uvShift:setLoc ( 0.25, 0 )

-- The particles drawn through the deck in a frame of their own.
local function drawParticles ( deck, uvTransform )
	local layer = windowLayer ()
	layer:setCamera ( camera )
	layer:setColor ( 1, 0.75, 0.5, 1 )
	local system = KGEParticleSystem.new ()
	system:reserveParticles ( PARTICLES, 0 )
	system:reserveSprites ( 250 )
	system:reserveStates ( 1 )
	system:setState ( 1, state )
	system:setDeck ( deck )
	system:setIndex ( X_FLIP )
	system:setLoc ( 1.5, -2 )
	system:setRot ( 10 )
	system:setScl ( 1.2, 0.9 )
	system:setUVTransform ( uvTransform )
	system:start ()
	layer:insertProp ( system )
	for i = 1, PARTICLES do
		system:pushParticle ((( i * 13 ) % 58 ) - 29, (( i * 29 ) % 58 ) - 29, 0, i % 4 )
	end
	frames ( 1 )
	local frame = grab ()
	system:stop ()
	KGERenderMgr.clearRenderStack ()
	return frame
end

local function expectSameFrames ( want, got, what )
	local drawn = 0
	for y = 0, WINDOW_SIZE - 1 do
		for x = 0, WINDOW_SIZE - 1 do
			local w, g = { pixel ( want, x, y )}, { pixel ( got, x, y )}
			for c = 1, 4 do
				if g [ c ] ~= w [ c ] then
					error ( string.format ( '%s: pixel (%d, %d) is %d %d %d %d in the batch, %d %d %d %d sprite by sprite', what, x, y, g [ 1 ], g [ 2 ], g [ 3 ], g [ 4 ], w [ 1 ], w [ 2 ], w [ 3 ], w [ 4 ]))
				end
			end
			if w [ 1 ] + w [ 2 ] + w [ 3 ] > 0 then
				drawn = drawn + 1
			end
		end
	end
	-- the frames show sprites, not an empty window twice
	if drawn < 200 then
		error ( string.format ( '%s: only %d pixels drawn', what, drawn ))
	end
end

expectSameFrames ( drawParticles ( quad ), drawParticles ( brushes ), 'no UV transform' )
expectSameFrames ( drawParticles ( quad, uvShift ), drawParticles ( brushes, uvShift ), 'UV transform' )
