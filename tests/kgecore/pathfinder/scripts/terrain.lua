-- Terrain decks: masks that block codes, vectors that make steps cost more,
-- and a finder's weights for them.

local deck = KGEPathTerrainDeck.new ()
assert ( count ( deck:getMask ( 1 )) == 0 )

-- after reserve every code passes and every vector is 0
deck:reserve ( 4, 3 )
for code = 1, 4 do
	assert ( deck:getMask ( code ) == 4294967295 )
	local a, b, c = deck:getTerrainVec ( code )
	assert ( count ( deck:getTerrainVec ( code )) == 3 and a == 0 and b == 0 and c == 0 )
end

-- masks are 32-bit words; a negative one reads back as its unsigned value
for _, mask in ipairs {{ 0, 0 }, { -1, 4294967295 }, { 256, 256 }, { 4294967295, 4294967295 }} do
	deck:setMask ( 2, mask [ 1 ])
	assert ( deck:getMask ( 2 ) == mask [ 2 ])
end

-- a vector takes as many values as given, up to its size; what is not a
-- number gives 0
deck:setTerrainVec ( 3, 1, 2, 3 )
deck:setTerrainVec ( 3, 7 )
assert ( table.concat ({ deck:getTerrainVec ( 3 )}, ' ' ) == '7 2 3' )
deck:setTerrainVec ( 3, 'x', 5, 6, 8, 9 )
assert ( table.concat ({ deck:getTerrainVec ( 3 )}, ' ' ) == '0 5 6' )
assert ( table.concat ({ deck:getTerrainVec ( 4 )}, ' ' ) == '0 0 0' )

-- reserve starts again; vectors of no components take no values
deck:reserve ( 2 )
deck:setTerrainVec ( 1, 5 )
assert ( deck:getMask ( 2 ) == 4294967295 and count ( deck:getMask ( 3 )) == 0 and count ( deck:getTerrainVec ( 1 )) == 0 )

-- a field of code 2 between two lanes of code 1
local field = makeGrid {
	'.......',
	'1222221',
	'.......',
}
local function crossesCode2 ( finder )
	for i = 1, finder:getPathSize () do
		local x, y = field:cellAddrToCoord ( finder:getPathEntry ( i ))
		if field:getTile ( x, y ) == 2 then return true end
	end
	return false
end

local finder = KGEPathFinder.new ()
finder:setGraph ( field )
assert ( search ( finder, field, 1, 2, 7, 2 ) == false and crossesCode2 ( finder ))

-- a deck without weights adds no cost ...
local terrain = KGEPathTerrainDeck.new ()
terrain:reserve ( 2, 1 )
terrain:setTerrainVec ( 2, 10 )
finder:setTerrainDeck ( terrain )
assert ( search ( finder, field, 1, 2, 7, 2 ) == false and crossesCode2 ( finder ))

-- ... but its masks block
terrain:setMask ( 2, 0 )
assert ( search ( finder, field, 1, 2, 7, 2 ) == false and finder:getPathSize () > 0 and not crossesCode2 ( finder ))
local wall = makeGrid { '..2..', '..2..' }
finder:setGraph ( wall )
assert ( search ( finder, wall, 1, 1, 5, 2 ) == false and finder:getPathSize () == 0 )
terrain:setMask ( 2, 256 )
assert ( search ( finder, wall, 1, 1, 5, 2 ) == false and finder:getPathSize () == 5 )

-- with a penalty on the vector's component the search goes round code 2
finder:setGraph ( field )
finder:reserveTerrainWeights ( 1 )
finder:setTerrainScale ( 1, 0, 100 )
assert ( search ( finder, field, 1, 2, 7, 2 ) == false and finder:getPathSize () > 0 and not crossesCode2 ( finder ))

-- no deck, no terrain cost
finder:setTerrainDeck ( KGEPathTerrainDeck.new ())
finder:setTerrainDeck ()
finder:setTerrainScale ( 1, 0, 100 )
assert ( search ( finder, field, 1, 2, 7, 2 ) == false and crossesCode2 ( finder ))

-- a code the deck does not describe may not be entered
local unknown = makeGrid { '.3.' }
finder:setGraph ( unknown )
finder:setTerrainDeck ( terrain )
assert ( search ( finder, unknown, 1, 1, 3, 1 ) == false and finder:getPathSize () == 0 )
finder:setTerrainDeck ()
assert ( search ( finder, unknown, 1, 1, 3, 1 ) == false and finder:getPathSize () == 3 )

-- a start id beyond the cells steps from the terrain of the cell it wraps
-- onto: from code 2 (5.5) the step back to code 1 (5) costs less than the
-- target's, so the search expands it before it ends, in four expansions
local strip = makeGrid { '1233' }
local slopes = KGEPathTerrainDeck.new ()
slopes:reserve ( 3, 1 )
slopes:setTerrainVec ( 1, 5 )
slopes:setTerrainVec ( 2, 5.5 )
finder = KGEPathFinder.new ()
finder:setGraph ( strip )
finder:setTerrainDeck ( slopes )
finder:reserveTerrainWeights ( 1 )
finder:setTerrainScale ( 1, 1, 0 )
finder:setWeight ( 1, 0 )
finder:init ( strip:getCellAddr ( 2, 1 ) + 4, strip:getCellAddr ( 4, 1 ))
local expansions = 1
while finder:findPath ( 1 ) do expansions = expansions + 1 end
local entries = {}
for i = 1, finder:getPathSize () do entries [ i ] = finder:getPathEntry ( i ) end
assert ( expansions == 4 and table.concat ( entries, ' ' ) == '6 3 4', expansions .. ': ' .. table.concat ( entries, ' ' ))
