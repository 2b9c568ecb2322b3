-- Script decks on grabbed frames: the draw function draws through KGEDraw
-- at the prop's place; a draw function that fails is reported and the
-- props after it still draw.

local layer = windowLayer ()

local square = KGEScriptDeck.new ()
square:setRect ( -4, -4, 4, 4 )
square:setDrawCallback ( function ( index, xOff, yOff, xScale, yScale )
	KGEDraw.fillRect ( -4 * index, -4, 4 * index, 4 )
end )
local prop = deckProp ( layer, square, 2 )
prop:setLoc ( -16, 0 )
prop:setColor ( 0, 1, 0, 1 )

local failing = KGEScriptDeck.new ()
failing:setRect ( -4, -4, 4, 4 )
failing:setDrawCallback ( function () error ( 'deck draw failed' ) end )
deckProp ( layer, failing ):setPriority ( 1 )

local after = sprite ( layer, solidImage ( 1, 0, 0 ), 16, 0, 8 )
after:setPriority ( 2 )

local frame = settledFrame ()
local function at ( x, y, r, g, what )
	expectWorldColor ( frame, x, y, r, g, 0, what )
end
at ( -16, 0, 0, 255, 'script square' )
at ( -23, 0, 0, 255, 'index 2 draws twice as wide' )
at ( -26, 0, 0, 0, 'beyond the square' )
at ( 16, 0, 255, 0, 'the sprite after the failing deck' )
KGERenderMgr.clearRenderStack ()
