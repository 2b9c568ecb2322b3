-- Searches over grids: a path through a maze, searches spread over calls,
-- no path, a cell to itself, a finder without init, stopping next to the
-- target, and the graph a finder holds.

local NO_DIAGONALS = KGEGridPathGraph.NO_DIAGONALS
local STOP_AT_NEIGHBOR = KGEGridPathGraph.STOP_AT_NEIGHBOR

-- a corridor with one way through
local maze = makeGrid {
	'.....',
	'####.',
	'.....',
	'.####',
	'.....',
}
local MAZE_PATH = '1,1 2,1 3,1 4,1 5,1 5,2 5,3 4,3 3,3 2,3 1,3 1,4 1,5 2,5 3,5 4,5 5,5'

local finder = KGEPathFinder.new ()
finder:setGraph ( maze )
finder:setFlags ( NO_DIAGONALS )
assert ( search ( finder, maze, 1, 1, 5, 5 ) == false )
assert ( finder:getPathSize () == 17 )
assert ( pathText ( finder, maze ) == MAZE_PATH, pathText ( finder, maze ))

-- finished: further calls answer false and keep the path
assert ( finder:findPath () == false and finder:findPath ( 1 ) == false )
assert ( pathText ( finder, maze ) == MAZE_PATH )

-- a corridor has no branches, so each call of findPath ( 1 ) expands one
-- cell of the path: 16 unfinished calls, then the target
finder:init ( maze:getCellAddr ( 1, 1 ), maze:getCellAddr ( 5, 5 ))
local calls = 0
while finder:findPath ( 1 ) do
	calls = calls + 1
	assert ( finder:getPathSize () == 0 )
end
assert ( calls == 16 and pathText ( finder, maze ) == MAZE_PATH )

-- no count, 0 and negative counts all run to the end; a count larger than
-- needed too
for _, iterations in ipairs {{}, { 0 }, { -5 }, { 1000 }} do
	finder:init ( maze:getCellAddr ( 1, 1 ), maze:getCellAddr ( 5, 5 ))
	assert ( finder:findPath ( unpack ( iterations )) == false )
	assert ( pathText ( finder, maze ) == MAZE_PATH )
end

-- with diagonal steps the path may cut corners, never walls
finder:setFlags ()
assert ( search ( finder, maze, 1, 1, 5, 5 ) == false )
local size = finder:getPathSize ()
assert ( size > 1 and size <= 17 )
local px, py = 1, 1
for i = 1, size do
	local x, y = maze:cellAddrToCoord ( finder:getPathEntry ( i ))
	assert ( math.abs ( x - px ) <= 1 and math.abs ( y - py ) <= 1 and maze:getTile ( x, y ) == 1 )
	px, py = x, y
end
assert ( px == 5 and py == 5 )

-- no path: false, an empty path, and false from then on
local walled = makeGrid {
	'..#..',
	'..#..',
	'..#..',
}
finder:setGraph ( walled )
assert ( search ( finder, walled, 1, 1, 5, 3 ) == false )
assert ( finder:getPathSize () == 0 and count ( finder:getPathEntry ( 1 )) == 0 )
assert ( finder:findPath () == false and finder:findPath ( 1 ) == false and finder:getPathSize () == 0 )

-- a cell to itself: the path holds that one cell, even a blocked one
for _, cell in ipairs {{ 1, 1 }, { 3, 2 }} do
	assert ( search ( finder, walled, cell [ 1 ], cell [ 2 ], cell [ 1 ], cell [ 2 ]) == false )
	assert ( finder:getPathSize () == 1 and finder:getPathEntry ( 1 ) == walled:getCellAddr ( cell [ 1 ], cell [ 2 ]))
end

-- the start's own tile is never tested
assert ( search ( finder, walled, 3, 1, 5, 1 ) == false and pathText ( finder, walled ) == '3,1 4,1 5,1' )

-- a finder without init searches from its first cell to itself
local fresh = KGEPathFinder.new ()
fresh:setGraph ( walled )
assert ( fresh:findPath () == false )
assert ( fresh:getPathSize () == 1 and fresh:getPathEntry ( 1 ) == 1 )

-- indexes outside the path give nothing, and nothing is logged: a script
-- may read entries until nil
clearLog ()
assert ( count ( fresh:getPathEntry ( 0 )) == 0 and count ( fresh:getPathEntry ( 2 )) == 0 and count ( fresh:getPathEntry ( 2 ^ 40 )) == 0 )
local read = {}
for i = 1, 10 do
	local node = fresh:getPathEntry ( i )
	if not node then break end
	read [ i ] = node
end
assert ( #read == 1 and read [ 1 ] == 1 )
assert ( not logged ( 'range' ) and not logged ( 'eserved' ) and not logged ( 'finite' ), 'logged' )

-- a node id beyond the grid's cells is the cell ( n mod width, ( n div
-- width ) mod height ): on a 5 x 5 grid node 27 is the cell of node 2
local five = makeGrid {
	'.....',
	'.....',
	'.....',
	'.....',
	'.....',
}
local wrapped = KGEPathFinder.new ()
wrapped:setGraph ( five )
wrapped:init ( 27, 3 )
assert ( wrapped:findPath () == false )
assert ( wrapped:getPathSize () == 2 and wrapped:getPathEntry ( 1 ) == 27 and wrapped:getPathEntry ( 2 ) == 3 )

-- stopping next to the target: from any cell around it, the path is that
-- cell alone, though the target may not be entered
local blocked = makeGrid {
	'...',
	'.#.',
	'...',
}
finder:setGraph ( blocked )
finder:setFlags ( STOP_AT_NEIGHBOR )
for _, cell in ipairs {{ 1, 2 }, { 3, 2 }, { 2, 1 }, { 2, 3 }, { 1, 1 }, { 3, 3 }} do
	assert ( search ( finder, blocked, cell [ 1 ], cell [ 2 ], 2, 2 ) == false )
	assert ( pathText ( finder, blocked ) == cell [ 1 ] .. ',' .. cell [ 2 ])
end
-- further away, the path ends next to the target
local corridor = makeGrid { '.....#' }
finder:setGraph ( corridor )
assert ( search ( finder, corridor, 1, 1, 6, 1 ) == false and pathText ( finder, corridor ) == '1,1 2,1 3,1 4,1 5,1' )
finder:setFlags ()
assert ( search ( finder, corridor, 1, 1, 6, 1 ) == false and finder:getPathSize () == 0 )

-- the grid's edges are never crossed, even on a repeating grid
local ring = makeGrid { '.....' }
ring:setRepeat ( true, true )
finder:setGraph ( ring )
assert ( search ( finder, ring, 1, 1, 5, 1 ) == false and pathText ( finder, ring ) == '1,1 2,1 3,1 4,1 5,1' )

-- setWeight () puts both weights back to 1
local open = makeGrid {
	'......',
	'......',
	'......',
	'......',
}
local function openPath ( ... )
	local f = KGEPathFinder.new ()
	f:setGraph ( open )
	f:setWeight ( ... )
	search ( f, open, 1, 1, 6, 4 )
	return pathText ( f, open )
end
local plain = openPath ()
assert ( openPath ( 1, 1 ) == plain and openPath ( 0, 0 ) ~= plain and openPath ( 1, 0 ) ~= plain )
finder:setGraph ( open )
finder:setWeight ( 0, 0 )
finder:setWeight ()
search ( finder, open, 1, 1, 6, 4 )
assert ( pathText ( finder, open ) == plain )

-- the graph: a grid gets a grid graph of its own; a graph is held itself;
-- anything else leaves none
finder:setGraph ( maze )
local graph = finder:getGraph ()
assert ( graph:getClassName () == 'KGEGridPathGraph' and finder:getGraph () == graph )
local other = KGEGridPathGraph.new ()
other:setGrid ( maze )
finder:setGraph ( other )
assert ( finder:getGraph () == other )
finder:setFlags ( NO_DIAGONALS )
assert ( search ( finder, maze, 1, 1, 5, 5 ) == false and pathText ( finder, maze ) == MAZE_PATH )
for _, value in ipairs {{}, { 5 }, { {} }, { KGEPathTerrainDeck.new ()}} do
	finder:setGraph ( unpack ( value ))
	assert ( count ( finder:getGraph ()) == 0 )
end

-- a graph whose grid goes finds nothing beyond its start
other:setGrid ()
finder:setGraph ( other )
assert ( search ( finder, maze, 1, 1, 2, 1 ) == false and finder:getPathSize () == 0 )
other:setGrid ( maze )
assert ( search ( finder, maze, 1, 1, 2, 1 ) == false and finder:getPathSize () == 2 )

-- the finder keeps its graph, and the graph its grid, alive
local kept = KGEPathFinder.new ()
kept:setGraph ( makeGrid { '...' })
collectgarbage ()
collectgarbage ()
assert ( kept:getGraph ():getClassName () == 'KGEGridPathGraph' )
kept:init ( 1, 3 )
assert ( kept:findPath () == false and kept:getPathSize () == 3 )
