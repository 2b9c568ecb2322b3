-- Bad input: each case is logged and leaves the finder, deck and graph
-- usable; none raises an error.

local function expectLogged ( text, f )
	clearLog ()
	f ()
	assert ( logged ( text ), 'not logged: ' .. text )
end

local grid = makeGrid {
	'.....',
	'.....',
}
local finder = KGEPathFinder.new ()

-- no graph: the search ends at its start
finder:init ( 1, 2 )
expectLogged ( 'no graph', function ()
	assert ( finder:findPath () == false and finder:getPathSize () == 0 )
end )

-- a grid without cells has no nodes
local empty = KGEGrid.new ()
finder:setGraph ( empty )
finder:init ( 1, 2 )
expectLogged ( 'start node 1 is not a node of the graph', function ()
	assert ( finder:findPath () == false and finder:getPathSize () == 0 )
end )
assert ( logged ( 'target node 2 is not a node of the graph' ))

-- every id names a cell, silently: ids beyond the cells wrap onto them, so
-- such a start is searched from and such a target, unless it is the start,
-- is never reached; ids below the first cell name cells off the grid's left
-- edge (node 0 the cell left of node 1), from which a search steps onto the
-- grid when they touch it, and which it never reaches
finder:setGraph ( grid )
local function path ()
	local entries = {}
	for i = 1, finder:getPathSize () do entries [ i ] = finder:getPathEntry ( i ) end
	return table.concat ( entries, ' ' )
end
local outside = {
	-- start, target, path
	{ 0, 5, '0 1 2 3 4 5' },
	{ 0, 1, '0 1' },
	{ -3, 2, '' },
	{ 1, -1, '' },
	{ 0, 0, '0' },
	{ 11, 1, '11 6 1' },
	{ 1, 11, '' },
	{ 12, 12, '12' },
}
for _, case in ipairs ( outside ) do
	finder:init ( case [ 1 ], case [ 2 ])
	clearLog ()
	assert ( finder:findPath () == false and path () == case [ 3 ], case [ 1 ] .. ' to ' .. case [ 2 ] .. ': ' .. path ())
	assert ( not logged ( 'not a node' ), case [ 1 ] .. ' to ' .. case [ 2 ] .. ' logged' )
end

-- node ids beyond 32 bits are refused, not wrapped onto a cell
finder:init ( 1, 3 )
expectLogged ( 'node id 1099511627776 is out of range', function ()
	finder:init ( 2 ^ 40, 1 )
end )
assert ( finder:findPath () == false and finder:getPathSize () == 3 )

-- huge iteration counts run to the end, and so do counts that are no
-- finite number (the default, -1)
clearLog ()
for _, iterations in ipairs { 2 ^ 32 + 1, 2 ^ 31, 2 ^ 40, -2 ^ 40, 1e300, 1 / 0, -1 / 0, 0 / 0, 'x', {} } do
	finder:init ( 1, 5 )
	assert ( finder:findPath ( iterations ) == false and finder:getPathSize () == 5, tostring ( iterations ))
end
assert ( not logged ( 'finite' ))

-- start and target that are no finite number read as 1
finder:init ( 0 / 0, 1 / 0 )
assert ( finder:findPath () == false and finder:getPathSize () == 1 and finder:getPathEntry ( 1 ) == 1 )

-- tile codes 0 or beyond the deck are ignored, silently
local deck = KGEPathTerrainDeck.new ()
deck:reserve ( 4, 2 )
clearLog ()
for _, code in ipairs { 0, 5, -1, 2 ^ 40, 0 / 0, 1 / 0 } do
	assert ( count ( deck:getMask ( code )) == 0 and count ( deck:getTerrainVec ( code )) == 0, tostring ( code ))
	deck:setMask ( code, 0 )
	deck:setTerrainVec ( code, 5, 5 )
end
for code = 1, 4 do
	assert ( deck:getMask ( code ) == 4294967295 and table.concat ({ deck:getTerrainVec ( code )}, ' ' ) == '0 0' )
end
assert ( count ( KGEPathTerrainDeck.new ():getMask ( 1 )) == 0 )
assert ( not logged ( 'range' ) and not logged ( 'eserved' ) and not logged ( 'finite' ), 'logged' )

-- values that are no finite number give 0
deck:setTerrainVec ( 1, 3, 0 / 0 )
assert ( table.concat ({ deck:getTerrainVec ( 1 )}, ' ' ) == '3 0' )
deck:setTerrainVec ( 1, 'x', 1 / 0 )
assert ( table.concat ({ deck:getTerrainVec ( 1 )}, ' ' ) == '0 0' )

-- sizes beyond the limits are refused and keep the deck
for _, sizes in ipairs {{ 2 ^ 40 }, { -1 }, { 4, 2 ^ 40 }, { 2 ^ 20, 2 ^ 10 }} do
	expectLogged ( 'nothing reserved', function ()
		deck:reserve ( unpack ( sizes ))
	end )
	assert ( deck:getMask ( 4 ) == 4294967295 and count ( deck:getTerrainVec ( 4 )) == 2 )
end

-- more components than a call can return
local wide = KGEPathTerrainDeck.new ()
wide:reserve ( 1, 65536 )
expectLogged ( 'more than a call can return', function ()
	assert ( count ( wide:getTerrainVec ( 1 )) == 0 )
end )
wide:setTerrainVec ( 1, 1, 2, 3 )

-- terrain indexes beyond the weights are ignored, silently
clearLog ()
finder:setTerrainScale ( 1, 1, 1 )
finder:reserveTerrainWeights ( 2 )
for _, index in ipairs { 0, 3, 2 ^ 40, 0 / 0 } do
	finder:setTerrainScale ( index, 1, 1 )
end
assert ( not logged ( 'range' ) and not logged ( 'eserved' ) and not logged ( 'finite' ), 'logged' )
for _, weights in ipairs {{ 2 ^ 40 }, { -1 }, { 0 / 0 }} do
	expectLogged ( 'nothing reserved', function ()
		finder:reserveTerrainWeights ( unpack ( weights ))
	end )
end

-- weights, scales, flags and heuristics that are no finite number read as
-- their defaults: the search is the plain one
finder:setWeight ( 0 / 0, 'x' )
finder:setTerrainScale ( 1, 1 / 0, 0 / 0 )
finder:setFlags ( 'x' )
finder:setHeuristic ( 0 / 0 )
finder:init ( 1, 5 )
assert ( finder:findPath () == false and finder:getPathSize () == 5 )
assert ( not logged ( 'finite' ))

-- objects of another class
expectLogged ( "unexpected 'KGEPathTerrainDeck'", function ()
	assert ( count ( KGEPathFinder.getInterfaceTable ().findPath ( deck )) == 0 )
end )
expectLogged ( "unexpected 'KGEPathFinder'", function ()
	assert ( count ( KGEPathTerrainDeck.getInterfaceTable ().getMask ( finder, 1 )) == 0 )
end )
local graph = KGEGridPathGraph.new ()
graph:setGrid ( grid )
expectLogged ( "unexpected 'KGEPathFinder'", function ()
	graph:setGrid ( finder )
end )
expectLogged ( "unexpected 'KGEPathFinder'", function ()
	finder:setTerrainDeck ( finder )
end )
finder:setGraph ( graph )
finder:init ( 1, 5 )
assert ( finder:findPath () == false and finder:getPathSize () == 0 )
