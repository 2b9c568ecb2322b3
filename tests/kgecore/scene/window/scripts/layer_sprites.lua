-- Sprites of layers in the 64 x 64 window: a layer without a viewport
-- draws nothing, sort modes choose which of two overlapping sprites is on
-- top, each sprite is two triangles, and a billboard turns with the camera.

local red = solidImage ( 1, 0, 0 )
local blue = solidImage ( 0, 0, 1 )

-- a layer without a viewport draws nothing
local bare = KGELayer.new ()
KGERenderMgr.pushRenderPass ( bare )
sprite ( bare, red, 0, 0, 64 )
frames ( 1 )
local frame = grab ()
expectColor ( frame, 32, 32, 0, 0, 0, 'no viewport' )
KGERenderMgr.clearRenderStack ()

-- red left of centre, blue right of it, overlapping in the middle
local layer = windowLayer ()
local left = sprite ( layer, red, -4, 0, 24 )
local right = sprite ( layer, blue, 4, 0, 24 )
frames ( 1 )
frame = grab ()
expectColor ( frame, 22, 32, 255, 0, 0, 'left sprite' )
expectColor ( frame, 42, 32, 0, 0, 255, 'right sprite' )
expectColor ( frame, 32, 32, 0, 0, 255, 'inserted last on top' )
expectColor ( frame, 2, 2, 0, 0, 0, 'background' )

local onTop = {
	{ KGELayer.SORT_PRIORITY_DESCENDING, 255, 0, 0 },
	{ KGELayer.SORT_X_ASCENDING, 0, 0, 255 },
	{ KGELayer.SORT_X_DESCENDING, 255, 0, 0 },
	{ KGELayer.SORT_NONE, 0, 0, 255 },
}
for _, case in ipairs ( onTop ) do
	layer:setSortMode ( case [ 1 ])
	expectColor ( grab (), 32, 32, case [ 2 ], case [ 3 ], case [ 4 ], 'sort mode ' .. case [ 1 ])
end
layer:setSortMode ()
drawnTriangles ()
grab ()
assert ( drawnTriangles () == 4 )
KGERenderMgr.clearRenderStack ()

-- a bar along x under a camera turned by 90 degrees stands upright on the
-- screen; as a billboard it turns with the camera and stays along x
local turned = windowLayer ()
local camera = KGECamera2D.new ()
camera:setRot ( 90 )
turned:setCamera ( camera )
local bar = sprite ( turned, red, 0, 0, 1 )
bar:setScl ( 40, 8 )
frames ( 1 )
frame = grab ()
expectColor ( frame, 32, 14, 255, 0, 0, 'turned bar, top' )
expectColor ( frame, 14, 32, 0, 0, 0, 'turned bar, left' )
bar:setBillboard ( true )
frame = grab ()
expectColor ( frame, 14, 32, 255, 0, 0, 'billboard, left' )
expectColor ( frame, 32, 14, 0, 0, 0, 'billboard, top' )
KGERenderMgr.clearRenderStack ()
