-- The render manager's draw and triangle counts describe the frame before
-- the one just rendered: props sharing a deck draw as one batch of two
-- triangles each, and a second texture starts a second batch.

local layer = windowLayer ()

local function deckOf ( r, g, b )
	local deck = KGEGfxQuad2D.new ()
	deck:setTexture ( solidImage ( r, g, b ))
	deck:setRect ( -2, -2, 2, 2 )
	return deck
end

local white = deckOf ( 1, 1, 1 )
local function add ( deck, x, y )
	local prop = KGEProp.new ()
	prop:setDeck ( deck )
	prop:setLoc ( x, y )
	layer:insertProp ( prop )
	return prop
end

local function expectCounts ( draws, triangles, what )
	local d, t = KGERenderMgr.getPerformanceDrawCount (), KGERenderMgr.getPerformanceTriangleCount ()
	if d ~= draws or t ~= triangles then
		error ( string.format ( '%s: %d draws, %d triangles, wanted %d and %d', what, d, t, draws, triangles ), 2 )
	end
end

for i = 1, 3 do
	add ( white, i * 10 - 20, 0 )
end
frames ( 1 )
renderFrame ()
expectCounts ( 1, 6, 'three props' )

add ( white, 0, 10 )
add ( white, 0, -10 )
frames ( 1 )
expectCounts ( 1, 6, 'the frame that drew five props is not reported yet' )
renderFrame ()
expectCounts ( 1, 10, 'five props' )

add ( deckOf ( 1, 0, 0 ), 10, 10 ):setPriority ( 100 )
frames ( 1 )
renderFrame ()
expectCounts ( 2, 12, 'two textures' )
