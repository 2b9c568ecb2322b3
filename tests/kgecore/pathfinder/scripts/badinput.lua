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

-- start or target outside the grid, or below its first cell
finder:setGraph ( grid )
local outside = {
	-- start, target, what is logged, path size
	{ 11, 1, 'start node 11 is not', 0 },
	{ 0, 1, 'start node 0 is not', 0 },
	{ -3, 2, 'start node -3 is not', 0 },
	{ 1, 11, 'target node 11 is not', 0 },
	{ 1, -1, 'target node -1 is not', 0 },
	{ 12, 12, 'start node 12 is not', 1 },
}
for _, case in ipairs ( outside ) do
	finder:init ( case [ 1 ], case [ 2 ])
	expectLogged ( case [ 3 ], function ()
		assert ( finder:findPath () == false and finder:getPathSize () == case [ 4 ])
	end )
end

-- node ids beyond 32 bits are refused, not wrapped onto a cell
finder:init ( 1, 3 )
expectLogged ( 'node id 1099511627776 is out of range', function ()
	finder:init ( 2 ^ 40, 1 )
end )
assert ( finder:findPath () == false and finder:getPathSize () == 3 )

-- huge iteration counts run to the end; counts that are no number are refused
for _, iterations in ipairs { 2 ^ 32 + 1, 2 ^ 31, 2 ^ 40, -2 ^ 40 } do
	finder:init ( 1, 5 )
	assert ( finder:findPath ( iterations ) == false and finder:getPathSize () == 5, tostring ( iterations ))
end
for _, iterations in ipairs { 1 / 0, -1 / 0, 0 / 0, 1e300 } do
	finder:init ( 1, 5 )
	expectLogged ( 'not a finite number', function ()
		assert ( count ( finder:findPath ( iterations )) == 0 )
	end )
	assert ( finder:findPath ( 1 ) == true )
end

-- tile codes 0 or beyond the deck
local deck = KGEPathTerrainDeck.new ()
deck:reserve ( 4, 2 )
for _, code in ipairs { 0, 5, -1, 2 ^ 40 } do
	expectLogged ( 'out of acceptable range', function ()
		assert ( count ( deck:getMask ( code )) == 0 and count ( deck:getTerrainVec ( code )) == 0 )
	end )
	expectLogged ( 'out of acceptable range', function ()
		deck:setMask ( code, 0 )
		deck:setTerrainVec ( code, 5, 5 )
	end )
end
for code = 1, 4 do
	assert ( deck:getMask ( code ) == 4294967295 and table.concat ({ deck:getTerrainVec ( code )}, ' ' ) == '0 0' )
end
expectLogged ( 'Nothing reserved', function ()
	assert ( count ( KGEPathTerrainDeck.new ():getMask ( 1 )) == 0 )
end )

-- values that are not finite are refused whole
expectLogged ( 'not a finite number', function ()
	deck:setTerrainVec ( 1, 3, 0 / 0 )
end )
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

-- terrain indexes beyond the weights
expectLogged ( 'Nothing reserved', function ()
	finder:setTerrainScale ( 1, 1, 1 )
end )
finder:reserveTerrainWeights ( 2 )
for _, index in ipairs { 0, 3, 2 ^ 40 } do
	expectLogged ( 'out of acceptable range', function ()
		finder:setTerrainScale ( index, 1, 1 )
	end )
end
for _, weights in ipairs {{ 2 ^ 40 }, { -1 }, { 0 / 0 }} do
	expectLogged ( 'nothing reserved', function ()
		finder:reserveTerrainWeights ( unpack ( weights ))
	end )
end

-- weights that are no finite number are refused
expectLogged ( 'not a finite number', function ()
	finder:setWeight ( 0 / 0, 1 )
end )
expectLogged ( 'not a finite number', function ()
	finder:setWeight ( 1, 1 / 0 )
end )
finder:init ( 1, 5 )
assert ( finder:findPath () == false and finder:getPathSize () == 5 )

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
