-- The neighbours each grid shape offers, in their order, and the restricted
-- ones that NO_DIAGONALS keeps a search out of.

local NO_DIAGONALS = KGEGridPathGraph.NO_DIAGONALS
local STOP_AT_NEIGHBOR = KGEGridPathGraph.STOP_AT_NEIGHBOR
local NO_DIAGONAL_STOP = KGEGridPathGraph.NO_DIAGONAL_STOP_AT_NEIGHBOR

-- Offsets from a cell, in the order offered, unrestricted ones then
-- restricted ones; for the half-step shapes, from a cell on an even and on
-- an odd row (counted from 0), since odd rows sit half a cell right.
local RECT = {{ -1, 0 }, { 1, 0 }, { 0, 1 }, { 0, -1 }}
local RECT_RESTRICTED = {{ -1, -1 }, { -1, 1 }, { 1, -1 }, { 1, 1 }}
local SHAPES = {
	{ KGEGrid.RECT_SHAPE, RECT, RECT_RESTRICTED, RECT, RECT_RESTRICTED },
	{ KGEGrid.OBLIQUE_SHAPE,
		{{ -1, 0 }, { 1, 0 }, { -1, -1 }, { 1, 1 }}, {{ 0, -1 }, { 0, 1 }, { -2, -1 }, { 2, 1 }},
		{{ -1, 0 }, { 1, 0 }, { -1, -1 }, { 1, 1 }}, {{ 0, -1 }, { 0, 1 }, { -2, -1 }, { 2, 1 }}},
	{ KGEGrid.DIAMOND_SHAPE,
		{{ -1, -1 }, { 0, -1 }, { -1, 1 }, { 0, 1 }}, {{ -1, 0 }, { 1, 0 }, { 0, -2 }, { 0, 2 }},
		{{ 0, -1 }, { 1, -1 }, { 0, 1 }, { 1, 1 }}, {{ -1, 0 }, { 1, 0 }, { 0, -2 }, { 0, 2 }}},
	{ KGEGrid.HEX_SHAPE,
		{{ 0, -2 }, { 0, 2 }, { -1, -1 }, { 0, -1 }, { -1, 1 }, { 0, 1 }}, {},
		{{ 0, -2 }, { 0, 2 }, { 0, -1 }, { 1, -1 }, { 0, 1 }, { 1, 1 }}, {}},
}

-- centres on a 5 x 6 grid: row 3 is row 2 counted from 0 (even), row 4 odd
local CENTERS = {{ 3, 3 }, { 3, 4 }}

local function concat ( a, b )
	local all = {}
	for _, o in ipairs ( a ) do all [ #all + 1 ] = o end
	for _, o in ipairs ( b ) do all [ #all + 1 ] = o end
	return all
end

-- a grid where only the centre and the given neighbours may be entered
local function gridAround ( shape, center, offsets )
	local grid = KGEGrid.new ()
	grid:setSize ( 5, 6, 1, 1 )
	grid:setShape ( shape )
	grid:setTile ( center [ 1 ], center [ 2 ], 1 )
	for _, o in ipairs ( offsets ) do
		grid:setTile ( center [ 1 ] + o [ 1 ], center [ 2 ] + o [ 2 ], 1 )
	end
	return grid
end

local function searchTo ( finder, grid, center, o )
	return search ( finder, grid, center [ 1 ], center [ 2 ], center [ 1 ] + o [ 1 ], center [ 2 ] + o [ 2 ])
end

-- With every score 0 each expansion takes the open list's head, and the
-- list turns round after each, so the neighbours offered first to last,
-- n1 .. nc, are expanded in the order nc, n1, nc - 1, n2 ...
local function offeredAtExpansion ( c )
	local order, low, high, fromHigh = {}, 1, c, true
	while low <= high do
		if fromHigh then
			order [ #order + 1 ] = high
			high = high - 1
		else
			order [ #order + 1 ] = low
			low = low + 1
		end
		fromHigh = not fromHigh
	end
	return order
end

-- the expansion after the centre's at which the search reaches a neighbour
local function expansionsTo ( finder, grid, center, o )
	finder:init ( grid:getCellAddr ( center [ 1 ], center [ 2 ]), grid:getCellAddr ( center [ 1 ] + o [ 1 ], center [ 2 ] + o [ 2 ]))
	local calls = 1
	while finder:findPath ( 1 ) do
		calls = calls + 1
	end
	assert ( finder:getPathSize () == 2 )
	return calls - 1
end

local finder = KGEPathFinder.new ()
finder:setWeight ( 0, 0 )

for _, case in ipairs ( SHAPES ) do
	local shape = case [ 1 ]
	for row, center in ipairs ( CENTERS ) do
		local open, restricted = case [ 2 * row ], case [ 2 * row + 1 ]
		local all = concat ( open, restricted )
		local where = 'shape ' .. shape .. ' row ' .. center [ 2 ]

		-- the order offered
		local grid = gridAround ( shape, center, all )
		finder:setGraph ( grid )
		finder:setFlags ()
		local order = offeredAtExpansion ( #all )
		for index, o in ipairs ( all ) do
			local expansion = expansionsTo ( finder, grid, center, o )
			assert ( order [ expansion ] == index, where .. ': neighbour ' .. index .. ' reached at expansion ' .. expansion )
		end

		-- unrestricted neighbours stay open to NO_DIAGONALS, whatever else is set
		for _, flags in ipairs {{ NO_DIAGONALS }, { NO_DIAGONALS + NO_DIAGONAL_STOP }} do
			finder:setFlags ( unpack ( flags ))
			for _, o in ipairs ( open ) do
				assert ( searchTo ( finder, grid, center, o ) == false and finder:getPathSize () == 2, where )
			end
		end

		-- restricted neighbours alone: the path's size under each set of flags
		local alone = gridAround ( shape, center, restricted )
		finder:setGraph ( alone )
		local sizes = {
			{ 0, 2 },
			{ NO_DIAGONAL_STOP, 2 },
			{ NO_DIAGONALS, 0 },
			{ NO_DIAGONALS + STOP_AT_NEIGHBOR, 1 },
			{ NO_DIAGONALS + STOP_AT_NEIGHBOR + NO_DIAGONAL_STOP, 0 },
		}
		for _, size in ipairs ( sizes ) do
			finder:setFlags ( size [ 1 ])
			for _, o in ipairs ( restricted ) do
				assert ( searchTo ( finder, alone, center, o ) == false, where )
				assert ( finder:getPathSize () == size [ 2 ], where .. ' flags ' .. size [ 1 ] .. ': size ' .. finder:getPathSize ())
			end
		end
	end
end
