-- The start-up script's render-pass helpers on real layers: passes pushed
-- draw in order, pop and remove take them out, the simulation's names do
-- the same, and the 2-D layer draws like its base.

local red = solidImage ( 1, 0, 0 )
local blue = solidImage ( 0, 0, 1 )

local function layerOf ( texture, class )
	local viewport = KGEViewport.new ()
	viewport:setSize ( WINDOW_SIZE, WINDOW_SIZE )
	viewport:setScale ( WINDOW_SIZE, WINDOW_SIZE )
	local layer = ( class or KGELayer ).new ()
	layer:setViewport ( viewport )
	sprite ( layer, texture, 0, 0, 32 )
	return layer
end

local below = layerOf ( red )
local above = layerOf ( blue, KGELayer2D )
assert ( above:getClassName () == 'KGELayer2D' )

KGERenderMgr.pushRenderPass ( below )
KGERenderMgr.pushRenderPass ( above )
frames ( 1 )
expectColor ( grab (), 32, 32, 0, 0, 255, 'the pass pushed last on top' )
assert ( #KGERenderMgr.getRenderTable () == 2 )

KGERenderMgr.popRenderPass ()
expectColor ( grab (), 32, 32, 255, 0, 0, 'after pop' )

KGESim.pushRenderPass ( above )
KGESim.removeRenderPass ( below )
expectColor ( grab (), 32, 32, 0, 0, 255, 'after remove' )
assert ( #KGERenderMgr.getRenderTable () == 1 )

-- the 2-D layer's window and world in two values
local x, y = above:wndToWorld ( 32, 32 )
assert ( x == 0 and y == 0 and select ( '#', above:wndToWorld ( 32, 32 )) == 2 )
above:setSortScale ( 1, 2, 3 )
assert ( table.concat ({ above:getSortScale ()}, ' ' ) == '1 2 3' )

KGESim.clearRenderStack ()
assert ( KGERenderMgr.getRenderTable () == nil )
expectColor ( grab (), 32, 32, 0, 0, 0, 'no passes' )
