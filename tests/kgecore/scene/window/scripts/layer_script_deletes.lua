-- A deck's script run while a layer draws takes the layer, and a prop the
-- layer has yet to draw, out of the scene and tries to delete both; one run
-- for a cell of a grid drops and tries to delete the grid and its own deck.
-- Nothing is deleted under the walk, and each frame is drawn whole. A
-- script may also take away the viewport of the layer around its own.

local white = solidImage ( 1, 1, 1 )
local layer = windowLayer ()

local late = sprite ( layer, white, 16, 0, 32 )
late:setPriority ( 2 )

local deck = KGEScriptDeck.new ()
deck:setRect ( -16, -32, 16, 32 )
local early = KGEProp.new ()
early:setDeck ( deck )
early:setLoc ( -16, 0 )
early:setPriority ( 1 )
layer:insertProp ( early )

-- the scripts act in the frame after the one that places the props
local armed = false
local ran = false
deck:setDrawCallback ( function ()
	KGEGfxDevice.setPenColor ( 1, 0, 0, 1 )
	KGEDraw.fillRect ( -16, -32, 16, 32 )
	if ran or not armed then return end
	ran = true
	layer:removeProp ( late )
	kge.deleteLuaData ( late )
	KGERenderMgr.clearRenderStack ()
	kge.deleteLuaData ( layer )
	collectgarbage ()
end )

frames ( 1 )
armed = true
local frame = grab ()
assert ( ran, 'the deck was not drawn' )
expectColor ( frame, 16, 32, 255, 0, 0, 'the script deck' )
expectColor ( frame, 48, 32, 255, 255, 255, 'the prop taken out while the layer drew' )
assert ( layer:getClassName () == 'KGELayer' and late:getClassName () == 'KGEProp' )

-- out of the walk (and once the removal's node update ran), nothing holds
-- them any more
frames ( 1 )
frame = grab ()
expectColor ( frame, 16, 32, 0, 0, 0, 'nothing left to draw' )
kge.deleteLuaData ( late )
kge.deleteLuaData ( layer )

----------------------------------------------------------------
-- the grid's two cells, each drawn by the script deck in its tile
local gridLayer = windowLayer ()
local grid = KGEGrid.new ()
grid:initRectGrid ( 2, 1, 32, 64 )
grid:fill ( 1 )
local cellDeck = KGEScriptDeck.new ()
cellDeck:setRect ( -0.5, -0.5, 0.5, 0.5 )
local cells = KGEProp.new ()
cells:setDeck ( cellDeck )
cells:setGrid ( grid )
cells:setLoc ( -32, -32 )
gridLayer:insertProp ( cells )

local drawnCells = 0
armed = false
cellDeck:setDrawCallback ( function ( index, x, y, width, height )
	KGEGfxDevice.setPenColor ( 0, 1, 0, 1 )
	KGEDraw.fillRect ( x - width / 2, y - height / 2, x + width / 2, y + height / 2 )
	if not armed then return end
	drawnCells = drawnCells + 1
	if drawnCells > 1 then return end
	cells:setGrid ( KGEGrid.new ())
	kge.deleteLuaData ( grid )
	cells:setDeck ()
	kge.deleteLuaData ( cellDeck )
	collectgarbage ()
end )

frames ( 1 )
armed = true
frame = grab ()
assert ( drawnCells == 2, drawnCells )
expectColor ( frame, 16, 32, 0, 255, 0, 'the first cell' )
expectColor ( frame, 48, 32, 0, 255, 0, 'the cell after the grid was dropped' )
assert ( grid:getClassName () == 'KGEGrid' and cellDeck:getClassName () == 'KGEScriptDeck' )
kge.deleteLuaData ( grid )
kge.deleteLuaData ( cellDeck )

----------------------------------------------------------------
-- a script run in a layer inside another takes the outer layer's viewport
-- away: the outer layer goes on with no view of its own, and the frame ends
KGERenderMgr.clearRenderStack ()
local outer = windowLayer ()
local innerViewport = KGEViewport.new ()
innerViewport:setSize ( WINDOW_SIZE, WINDOW_SIZE )
innerViewport:setScale ( WINDOW_SIZE, WINDOW_SIZE )
local inner = KGELayer.new ()
inner:setViewport ( innerViewport )
outer:insertProp ( inner )

local viewDeck = KGEScriptDeck.new ()
viewDeck:setRect ( -32, -32, 32, 32 )
local viewProp = KGEProp.new ()
viewProp:setDeck ( viewDeck )
inner:insertProp ( viewProp )
local taken = false
armed = false
viewDeck:setDrawCallback ( function ()
	KGEGfxDevice.setPenColor ( 0, 0, 1, 1 )
	KGEDraw.fillRect ( -32, -32, 32, 32 )
	if not armed then return end
	outer:setViewport ( KGECamera.new ())
	taken = true
end )

frames ( 1 )
armed = true
frame = grab ()
assert ( taken, 'the inner layer did not draw' )
expectColor ( frame, 32, 32, 0, 0, 255, 'the inner layer' )
