-- A character walks to a lamp along a path found on a grid of walls, one
-- cell a step, the walk waiting on each step's move. The character is the
-- figure of Data/Meshes posed by a controller with two layers over its rest
-- pose: its waving clip, and a "carry" layer whose subset track hides the
-- arm while it walks. A light probe over the lamp's cell tints it warm once
-- it stands there, and a reflection layer draws its mirror image on the
-- floor below its feet.
dofile ( "tests/scenarios/lib/game.lua" )

local CELL = 16
local MAP = {           -- row 1 is the bottom row; '#' a wall
	"..#...",
	"..#.#.",
	"..#.#.",
	"....#.",
}
local START, LAMP = { 1, 1 }, { 6, 1 }
local BODY, ARM = { 0.2, 0.4, 1 }, { 1, 1, 1 }
local WARM = { 1, 0.5, 0.25 }

-- a colour of 0 to 1 channels as the pixel it gives, 0 to 255
local function shade ( a, b )
	b = b or { 1, 1, 1 }
	return { a [ 1 ] * b [ 1 ] * 255, a [ 2 ] * b [ 2 ] * 255, a [ 3 ] * b [ 3 ] * 255 }
end

game.play ( "walk_path", function ()

	local grid = KGEGrid.new ()
	grid:setSize ( #MAP [ 1 ], #MAP, CELL, CELL, -48, -48 )
	local layer = game.layer ()
	for y, row in ipairs ( MAP ) do
		for x = 1, #row do
			local wall = row:sub ( x, x ) == "#"
			grid:setTile ( x, y, wall and 0 or 1 )
			if wall then
				local block = game.block ( CELL, 0.5, 0.5, 0.5 )
				block:setLoc ( grid:getTileLoc ( x, y, KGEGrid.TILE_CENTER ))
				layer:insertProp ( block )
			end
		end
	end

	-- the path: whole steps between free cells, start to lamp
	local finder = KGEPathFinder.new ()
	finder:setGraph ( grid )
	finder:setFlags ( KGEGridPathGraph.NO_DIAGONALS )
	finder:init ( grid:getCellAddr ( START [ 1 ], START [ 2 ]), grid:getCellAddr ( LAMP [ 1 ], LAMP [ 2 ]))
	game.check ( finder:findPath () == false, "the search ends in one call" )
	local size = finder:getPathSize ()
	game.check ( size == 12, "a path of 12 cells, not %d", size )
	local px, py = START [ 1 ], START [ 2 ]
	for i = 1, size do
		local x, y = grid:cellAddrToCoord ( finder:getPathEntry ( i ))
		game.check ( math.abs ( x - px ) + math.abs ( y - py ) <= 1 and grid:getTile ( x, y ) == 1, "step %d to the free cell %d, %d", i, x, y )
		px, py = x, y
	end
	game.check ( px == LAMP [ 1 ] and py == LAMP [ 2 ], "the path ends at the lamp" )

	-- the lamp: a probe lighting the disc of its transform, one cell wide
	local lamp = KGETransform.new ()
	lamp:setLoc ( grid:getTileLoc ( LAMP [ 1 ], LAMP [ 2 ], KGEGrid.TILE_CENTER ))
	lamp:setScl ( CELL / 2, CELL / 2, 1 )
	lamp:forceUpdate ()
	local probe = QNLightProbe.new ()
	probe:setTransform ( lamp )
	local state = { false, false, false, false, false, false, false, false, false, false }
	state [ QNLightProbe.VAT_GRADIENT_COLOR_TOP + 1 ] = { WARM [ 1 ], WARM [ 2 ], WARM [ 3 ], 1 }
	probe:setState ( state )
	probe:addToEnvironment ( "lamps", true )

	-- the character, a quarter of its size, standing on the start cell
	local feet = KGETransform.new ()
	feet:setScl ( 0.25, 0.25, 1 )
	local sx, sy = grid:getTileLoc ( START [ 1 ], START [ 2 ], KGEGrid.TILE_CENTER )
	feet:setLoc ( sx, sy - CELL / 2 + 1 )
	feet:forceUpdate ()
	local figure, controller = game.figure ( feet, 3, BODY, ARM )
	local wave = QNAnimData.new ()
	wave:load ( "Data/Meshes/wave.anm" )
	game.check ( controller:addLayerAndTracks {{ "wave", wave, 2, 0, QNAnimController.PRIORITY_NORMAL, false }} ~= 0, "the waving layer" )
	game.check ( controller:addLayerAndTracks {
		{ "carry", false, 0, 1, QNAnimController.PRIORITY_OVERLAY, false },
		{ 0, QNAnimController.TARGET_SUBSET_VISIBILITY, figure, 1, -1 },
	} ~= 0, "the carrying layer" )
	figure:setLightLayerName ( "lamps" )
	figure:setReflectable ( true )
	layer:insertProp ( figure )

	local reflection = game.layer ( QNReflectionLayer )
	reflection:reserveSourceLayers ( 1 )
	reflection:setSourceLayer ( 1, layer )
	KGERenderMgr.setRenderTable ({ layer, reflection })

	local function cellOf ( i )
		local cx, cy = grid:cellAddrToCoord ( finder:getPathEntry ( i ))
		return cx, cy, KGEGrid.TILE_CENTER
	end

	-- the walk: each step's move waited on (the first step is the cell the
	-- character stands on, a move with nothing to do)
	local steps = 0
	for i = 1, size do
		local x, y = grid:getTileLoc ( cellOf ( i ))
		figure:setEntityPivot ( x, y )
		KGECoroutine.blockOnAction ( feet:seekLoc ( x, y - CELL / 2 + 1, 0, 0.1, KGEEaseType.LINEAR ))
		steps = steps + 1
		local fx, fy = feet:getLoc ()
		game.check ( math.abs ( fx - x ) < 0.01 and math.abs ( fy - ( y - CELL / 2 + 1 )) < 0.01, "step %d: the feet at %g, %g, not %g, %g", i, fx, fy, x, y - CELL / 2 + 1 )
		if i == 2 then
			local frame = game.grab ()
			game.check ( not figure:isSubsetVisible ( 2 ), "the arm hidden while carrying" )
			game.expectColor ( frame, x, y, shade ( BODY ), "the walking body, unlit" )
		end
	end
	game.check ( steps == size, "every step taken" )

	-- at the lamp: the body lit warm, the arm hidden, the mirror image below
	game.frames ( 2 )
	local frame = game.grab ()
	local x, y = grid:getTileLoc ( LAMP [ 1 ], LAMP [ 2 ], KGEGrid.TILE_CENTER )
	local litBody, litArm = shade ( BODY, WARM ), shade ( ARM, WARM )
	game.expectColor ( frame, x, y, litBody, "the body under the lamp" )
	game.expectColor ( frame, x, y - CELL, litBody, "the body's reflection" )
	game.check ( game.countColor ( frame, x - 16, y - 24, x + 16, y + 24, litArm ) == 0, "no arm while carrying" )

	-- put down: the carrying layer goes and the waving arm shows
	game.check ( controller:removeLayer ( "carry" ), "the carrying layer goes" )
	game.frames ( 2 )
	frame = game.grab ()
	game.check ( figure:isSubsetVisible ( 2 ), "the arm shown again" )
	game.check ( game.countColor ( frame, x - 16, y - 24, x + 16, y + 24, litArm ) > 4, "the waving arm under the lamp" )
end )
