-- Grids in a layer: a grid that does not repeat draws only the cells the
-- view can reach (with the deck's margin), a repeating one fills the view.

local green = solidImage ( 0, 1, 0 )
local red = solidImage ( 1, 0, 0 )
local layer = windowLayer ()

-- a quad of one unit, scaled to each 8 x 8 tile
local deck = KGEGfxQuad2D.new ()
deck:setTexture ( green )
deck:setRect ( -0.5, -0.5, 0.5, 0.5 )

-- 10 x 10 tiles from the world origin: the view sees 4 x 4 of them, in
-- the window's upper right quarter
local grid = KGEGrid.new ()
grid:initRectGrid ( 10, 10, 8, 8 )
grid:fill ( 1 )
local map = KGEProp.new ()
map:setDeck ( deck )
map:setGrid ( grid )
layer:insertProp ( map )

frames ( 1 )
drawnTriangles ()
local frame = grab ()
local triangles = drawnTriangles ()
assert ( triangles >= 2 * 4 * 4 and triangles <= 2 * 6 * 6, 'triangles of the reachable cells: ' .. triangles )
expectColor ( frame, 48, 16, 0, 255, 0, 'upper right' )
expectColor ( frame, 62, 1, 0, 255, 0, 'upper right corner' )
expectColor ( frame, 16, 16, 0, 0, 0, 'upper left' )
expectColor ( frame, 16, 48, 0, 0, 0, 'lower left' )

-- repeating, the grid covers the whole view, over a sprite drawn first
local under = sprite ( layer, red, -16, -16, 16 )
under:setPriority ( -1 )
grid:setRepeat ( true )
map:setLoc ( 0, 0 )
frames ( 1 )
frame = grab ()
for _, at in ipairs {{ 1, 1 }, { 62, 1 }, { 1, 62 }, { 62, 62 }, { 16, 48 }} do
	expectColor ( frame, at [ 1 ], at [ 2 ], 0, 255, 0, 'repeated at ' .. at [ 1 ] .. ', ' .. at [ 2 ])
end

-- an orthographic camera at z 1 with the default near plane, 1: the view's
-- near face lies on the props' plane, where a grid draws as a sprite does
layer:removeProp ( map )
layer:removeProp ( under )
local camera = KGECamera.new ()
camera:setOrtho ( true )
camera:setLoc ( 0, 0, 1 )
layer:setCamera ( camera )
grid = KGEGrid.new ()
grid:initRectGrid ( 2, 2, 8, 8 )
grid:fill ( 1 )
map = KGEProp.new ()
map:setDeck ( deck )
map:setGrid ( grid )
map:setLoc ( -24, -8 )
layer:insertProp ( map )
sprite ( layer, red, 16, 0, 16 )
frames ( 1 )
frame = grab ()
expectColor ( frame, 16, 32, 0, 255, 0, 'grid on the near face' )
expectColor ( frame, 48, 32, 255, 0, 0, 'sprite on the near face' )
