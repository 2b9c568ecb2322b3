-- The tile deck and the grid deck on grabbed frames, over a texture whose
-- every texel has a colour of its own.

local layer = windowLayer ()

-- one texel a tile: each index shows its texel, row by row, wrapping
local tiles = KGETileDeck2D.new ()
texelTexture ( tiles, 4, 4 )
tiles:setSize ( 4, 4 )
tiles:setRect ( -16, -16, 16, 16 )
local prop = deckProp ( layer, tiles )

for _, case in ipairs {{ 1, 0, 0 }, { 2, 1, 0 }, { 6, 1, 1 }, { 12, 3, 2 }, { 16, 3, 3 }, { 17, 0, 0 }} do
	prop:setIndex ( case [ 1 ])
	local frame = settledFrame ()
	expectTexel ( frame, 0, 0, case [ 2 ], case [ 3 ], 'tile ' .. case [ 1 ])
	expectTexel ( frame, -15, 15, case [ 2 ], case [ 3 ], 'tile ' .. case [ 1 ] .. ', top left' )
end

-- two texels a tile: the tile's first texel row is at the top of the quad
tiles:setSize ( 2, 2 )
prop:setIndex ( 4 )
local frame = settledFrame ()
expectTexel ( frame, -8, 8, 2, 2, 'top left of tile 4' )
expectTexel ( frame, 8, 8, 3, 2, 'top right of tile 4' )
expectTexel ( frame, -8, -8, 2, 3, 'bottom left of tile 4' )
expectTexel ( frame, 8, -8, 3, 3, 'bottom right of tile 4' )
layer:removeProp ( prop )

-- a grid deck's block of 2 x 2 cells from cell (2, 2) of a grid of 8-unit
-- tiles, lower-left corner at the origin; the tiles are one texel each
tiles:setSize ( 4, 4 )
tiles:setRect ( -0.5, -0.5, 0.5, 0.5 )
local grid = KGEGrid.new ()
grid:setSize ( 4, 4, 8, 8 )
grid:setTile ( 2, 2, 1 )
grid:setTile ( 3, 2, 2 )
grid:setTile ( 2, 3, 5 )
grid:setTile ( 3, 3, 6 )
local block = KGEGridDeck2D.new ()
block:setGrid ( grid )
block:setDeck ( tiles )
block:reserveBrushes ( 1 )
block:setBrush ( 1, 2, 2, 2, 2 )
deckProp ( layer, block )

frame = settledFrame ()
expectTexel ( frame, 4, 4, 0, 0, 'block cell (2, 2)' )
expectTexel ( frame, 12, 4, 1, 0, 'block cell (3, 2)' )
expectTexel ( frame, 4, 12, 0, 1, 'block cell (2, 3)' )
expectTexel ( frame, 12, 12, 1, 1, 'block cell (3, 3)' )
expectWorldColor ( frame, -4, -4, 0, 0, 0, 'nothing below the block' )
expectWorldColor ( frame, 20, 4, 0, 0, 0, 'nothing right of the block' )
KGERenderMgr.clearRenderStack ()
