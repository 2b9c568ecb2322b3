-- A row of sprites sharing one deck draws with the state each of them asks
-- for, even where consecutive props keep the state loaded for the first:
-- one prop in the middle of the row with another colour, texture, deck,
-- scissor rectangle, material, blend mode, depth mask, secondary UVs or a
-- remapper shows it, a hidden one drawing another kind of deck hides
-- (or its draw count does), and the props after it
-- are back to the row's state; state changed from Lua between frames
-- reaches every prop; a script deck setting the device's state in the middle
-- of the row leaves the props after it unchanged.

local XS = { -25, -15, -5, 5, 15, 25 }
local MIDDLE = 3

local white = solidImage ( 1, 1, 1 )
local red = solidImage ( 1, 0, 0 )
local yellow = solidImage ( 1, 1, 0 )
local deck2d = KGEShaderMgr.getShader ( KGEShaderMgr.DECK2D_SHADER )

local function squareDeck ( texture )
	local deck = KGEGfxQuad2D.new ()
	deck:setTexture ( texture )
	deck:setRect ( -4, -4, 4, 4 )
	return deck
end

-- The sprites in a new layer, drawn in the row's order, and their deck.
local function row ()
	KGERenderMgr.clearRenderStack ()
	local layer = windowLayer ()
	local deck = squareDeck ( white )
	local props = {}
	for i, x in ipairs ( XS ) do
		local prop = KGEProp.new ()
		prop:setDeck ( deck )
		prop:setLoc ( x, 0 )
		layer:insertProp ( prop )
		props [ i ] = prop
	end
	return layer, props, deck
end

-- The world point's colour, window pixels having y down.
local function expectAt ( frame, x, y, color, what )
	expectColor ( frame, x + 32, 32 - y, color [ 1 ], color [ 2 ], color [ 3 ], what )
end

local function expectDraws ( draws, what )
	local d = KGERenderMgr.getPerformanceDrawCount ()
	if d ~= draws then
		error ( string.format ( '%s: %d draws, wanted %d', what, d, draws ), 2 )
	end
end

local WHITE, RED, GREEN, BLACK = { 255, 255, 255 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 0 }

-- Each case changes the middle prop; its centre then shows the colour, the
-- others stay white; the frame after it reports that many draws.
local cases = {
	{ 'colour', function ( p ) p:setColor ( 0, 1, 0, 1 ) end, GREEN, 1 },
	{ 'texture', function ( p ) p:setTexture ( red ) end, RED, 3 },
	{ 'deck', function ( p ) p:setDeck ( squareDeck ( red )) end, RED, 3 },
	{ 'material', function ( p )
		local material = KGEMaterial.new ()
		material:setShader ( deck2d )
		material:setColor ( 1, 0, 0, 1 )
		p:setMaterial ( material )
	end, RED, 1 },
	{ 'blend mode', function ( p ) p:setBlendMode ( KGEProp.GL_ZERO, KGEProp.GL_ONE ) end, BLACK, 3 },
	{ 'script deck', function ( p ) p:setDeck ( penDeck ( 4, 1, 0, 0 )) end, RED, 3 },
	-- ends the run without loading anything
	{ 'hidden script deck', function ( p )
		p:setDeck ( penDeck ( 4, 1, 0, 0 ))
		p:setVisible ( false )
	end, BLACK, 1 },
	{ 'depth mask', function ( p ) p:setDepthMask ( false ) end, WHITE, 3 },
	{ 'secondary UV', function ( p ) p:setSecondaryUV () end, BLACK, 1 },
	{ 'remapper', function ( p )
		local remapper = KGEDeckRemapper.new ()
		remapper:reserve ( 1 )
		remapper:setRemap ( 1, 0 )
		p:setRemapper ( remapper )
	end, BLACK, 1 },
}

for _, case in ipairs ( cases ) do
	local name, change, color, draws = case [ 1 ], case [ 2 ], case [ 3 ], case [ 4 ]
	local _, props = row ()
	change ( props [ MIDDLE ])
	frames ( 1 )
	local frame = grab ()
	for i, x in ipairs ( XS ) do
		expectAt ( frame, x, 0, i == MIDDLE and color or WHITE, name .. ', sprite ' .. i )
	end
	renderFrame ()
	expectDraws ( draws, name )
end

-- a scissor rectangle over the middle sprite's left half clips that sprite
-- alone
local _, props = row ()
local clip = KGEScissorRect.new ()
clip:setRect ( XS [ MIDDLE ] - 5, -6, XS [ MIDDLE ], 6 )
props [ MIDDLE ]:setScissorRect ( clip )
frames ( 1 )
local frame = grab ()
expectAt ( frame, XS [ MIDDLE ] - 2, 0, WHITE, 'scissor, clipped sprite inside' )
expectAt ( frame, XS [ MIDDLE ] + 2, 0, BLACK, 'scissor, clipped sprite outside' )
for i = MIDDLE + 1, #XS do
	expectAt ( frame, XS [ i ] - 2, 0, WHITE, 'scissor, sprite ' .. i .. ' left' )
	expectAt ( frame, XS [ i ] + 2, 0, WHITE, 'scissor, sprite ' .. i .. ' right' )
end

-- state set from Lua between two frames
local layer, deck
layer, props, deck = row ()
frames ( 1 )
grab ()
deck:setTexture ( yellow )
props [ MIDDLE + 1 ]:setColor ( 1, 0, 1, 1 )
frames ( 1 )
frame = grab ()
for i, x in ipairs ( XS ) do
	expectAt ( frame, x, 0, i == MIDDLE + 1 and RED or { 255, 255, 0 }, 'between frames, sprite ' .. i )
end
layer:setColor ( 0, 1, 1, 1 )
props [ MIDDLE + 1 ]:setColor ( 1, 1, 1, 1 )
frames ( 1 )
frame = grab ()
for i, x in ipairs ( XS ) do
	expectAt ( frame, x, 0, GREEN, 'layer colour between frames, sprite ' .. i )
end
KGERenderMgr.clearRenderStack ()
