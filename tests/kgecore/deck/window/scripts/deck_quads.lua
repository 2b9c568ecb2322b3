-- Quad decks on grabbed frames: indices past the brush table wrap round
-- it, a flipped index mirrors the quad, and a quad list draws its run of
-- pairs wrapping at the end of the pair table.

local layer = windowLayer ()

-- two brushes cut from texels (0, 0) and (1, 0): one left of the origin,
-- one right of it
local quads = KGEGfxQuadDeck2D.new ()
texelTexture ( quads, 2, 1 )
quads:reserve ( 2 )
quads:setRect ( 1, -16, -4, -8, 4 )
quads:setUVRect ( 1, 0, 0, 0.5, 1 )
quads:setRect ( 2, 8, -4, 16, 4 )
quads:setUVRect ( 2, 0.5, 0, 1, 1 )
local prop = deckProp ( layer, quads )

for _, case in ipairs {{ 1, -12, 0 }, { 2, 12, 1 }, { 3, -12, 0 }, { 4, 12, 1 }} do
	prop:setIndex ( case [ 1 ])
	local frame = settledFrame ()
	expectTexel ( frame, case [ 2 ], 0, case [ 3 ], 0, 'index ' .. case [ 1 ])
	expectWorldColor ( frame, -case [ 2 ], 0, 0, 0, 0, 'index ' .. case [ 1 ] .. ' alone' )
end

-- index 1 mirrored in x lands right of the origin
prop:setIndex ( 1 + KGETileDeck2D.TILE_X_FLIP )
local frame = settledFrame ()
expectTexel ( frame, 12, 0, 0, 0, 'mirrored index 1' )
layer:removeProp ( prop )

-- four quads in a row, each showing its own texel; list 1 runs from pair 4
-- over the end of the table back to pair 1
local list = KGEGfxQuadListDeck2D.new ()
texelTexture ( list, 4, 1 )
list:reserveQuads ( 4 )
list:reserveUVQuads ( 4 )
list:reservePairs ( 4 )
for i = 1, 4 do
	local x = -32 + 16 * ( i - 1 )
	list:setRect ( i, x, -4, x + 16, 4 )
	list:setUVRect ( i, ( i - 1 ) / 4, 0, i / 4, 1 )
	list:setPair ( i, i, i )
end
list:reserveLists ( 1 )
list:setList ( 1, 4, 2 )
deckProp ( layer, list )

frame = settledFrame ()
expectTexel ( frame, -24, 0, 0, 0, 'pair 1' )
expectTexel ( frame, 24, 0, 3, 0, 'pair 4' )
for _, x in ipairs { -8, 8 } do
	expectWorldColor ( frame, x, 0, 0, 0, 0, 'pairs 2 and 3 are not in the run' )
end
KGERenderMgr.clearRenderStack ()
