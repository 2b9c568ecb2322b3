-- Oxygen spreading over small grids, steps counted through a generator on
-- the border (border cells only receive, so it holds one rate a step), and
-- a saved grid read back.
local failures = {}
local function expect ( ok, what )
	if not ok then failures [ #failures + 1 ] = what end
end

local INDOORS, OCCLUDE = QNOxygenGrid.TILE_INDOORS, QNOxygenGrid.TILE_OCCLUDE

local function newGrid ( width, height, tile )
	local grid = QNOxygenGrid.new ()
	grid:setSize ( width, height )
	grid:fill ( tile or INDOORS )
	return grid
end

local function near ( a, b )
	return math.abs ( a - b ) < 0.001
end

expect ( QNOxygenGrid.OXYGEN_TILE_MAX == 1000, "OXYGEN_TILE_MAX" )

-- A 3 x 3 room has one inner cell (2, 2); its neighbours in an odd row are
-- (2, 1), (2, 3), (3, 1) and (3, 3). A full cell keeps 400 and hands 150 to
-- each; the four flows cancel.
local room = newGrid ( 3, 3 )
room:setOxygen ( 2, 2, 1000 )
room:tick ( 0.15 )
local expected = { 0, 150, 150, 0, 400, 0, 0, 150, 150 }
for y = 1, 3 do
	for x = 1, 3 do
		local oxygen, wall, indoors = room:getOxygen ( x, y )
		expect ( near ( oxygen, expected [ x + ( y - 1 ) * 3 ]), ( "cell %d,%d holds %g" ):format ( x, y, oxygen ))
		expect ( not wall and indoors, "flags of " .. x .. "," .. y )
	end
end
local dx, dy, strength = room:getVacuum ( 2, 2 )
expect ( dx == 0 and dy == 0 and strength == 0, "the flows cancel" )
expect ( near ( room:getTotalOxygen ({ [ 5 ] = true }), 400 ), "cell number 5 is the centre" )
expect ( near ( room:getTotalOxygen ({ [ 2 ] = 'x', [ 5 ] = false, [ 10 ] = true, [ 0 ] = true, name = 1 }), 550 ), "cell numbers are keys" )
for _, cell in ipairs {{ 1, 1 }, { 3, 2 }, { 2, 3 }, { 0, 0 }} do
	local a, b, c = room:getVacuum ( cell [ 1 ], cell [ 2 ])
	expect ( a == 0 and b == 0 and c == 0, "no draft on the border: " .. cell [ 1 ] .. "," .. cell [ 2 ])
end

-- A wall is left out of the average and gets nothing: 1000 over four
-- leaves 250 a cell, of which the three open neighbours get 200 each.
local walled = newGrid ( 3, 3 )
walled:setTile ( 2, 1, INDOORS + OCCLUDE )
walled:setOxygen ( 2, 2, 1000 )
walled:tick ( 0.15 )
expect ( near ( walled:getOxygen ( 2, 1 ), 0 ), "the wall takes nothing" )
expect ( select ( 2, walled:getOxygen ( 2, 1 )), "the wall reads as a wall" )
expect ( near ( walled:getOxygen ( 3, 1 ), 200 ) and near ( walled:getOxygen ( 2, 2 ), 400 ), "three share" )
-- a cell fuller than 800 weighs its flows negatively: the three moves of
-- 200 lean its draft towards the wall
local wx, wy, draft = walled:getVacuum ( 2, 2 )
expect ( near ( draft, 37.5 * math.sqrt ( 2 )) and near ( wx, -math.sqrt ( 0.5 )) and near ( wy, wx ), "the draft leans to the wall" )

-- Outdoors a cell of 150 loses it all and passes nothing on.
local outside = newGrid ( 3, 3, 0 )
outside:setOxygen ( 2, 2, 150 )
outside:tick ( 0.15 )
expect ( outside:getTotalOxygen ({ 1, 1, 1, 1, 1, 1, 1, 1, 1 }) == 0, "outdoors loses its air" )

-- setOxygen is not clamped, addOxygen is.
outside:setOxygen ( 1, 1, 1500 )
expect ( outside:getOxygen ( 1, 1 ) == 1500, "set as given" )
outside:addOxygen ( 1, 1, 1 )
expect ( outside:getOxygen ( 1, 1 ) == 1000, "added up to the most" )
outside:addOxygen ( 1, 1, -2000 )
expect ( outside:getOxygen ( 1, 1 ) == 0, "taken down to none" )
outside:setOxygen ( 4, 1, 5 )
outside:addOxygen ( 1, 0, 5 )
expect ( select ( '#', outside:getOxygen ( 0, 9 )) == 3 and outside:getOxygen ( 0, 9 ) == 0, "outside the grid" )

-- Steps: the time left over carries to the next tick, and one tick takes
-- at most 1.6 s.
local function steps ( ... )
	local grid = newGrid ( 4, 4 )
	grid:setGenerator ( 1, 1, 1 )
	for _, dt in ipairs { ... } do grid:tick ( dt ) end
	return grid:getOxygen ( 1, 1 )
end
expect ( steps ( 0.25 ) == 2, "0.25 s is two steps" )
expect ( steps ( 0.25, 0.06 ) == 3, "what was left carries over" )
expect ( steps ( 10 ) == steps ( 1.6 ), "10 s runs as 1.6 s: " .. steps ( 10 ) .. " and " .. steps ( 1.6 ))
expect ( steps ( 1.6 ) >= 15 and steps ( 1.6, 1.6 ) > steps ( 1.6 ), "1.6 s is a tick's worth" )
expect ( steps ( 0, 0 ) == 0, "no time, no step" )

-- Generators: one a cell, with the last rate; a rate of 0 removes it.
local generated = newGrid ( 4, 4 )
generated:setGenerator ( 1, 1, 2 )
generated:setGenerator ( 1, 1, 3 )
generated:setGenerator ( 4, 4, 7 )
generated:setGenerator ( 4, 4, 0 )
generated:setGenerator ( 9, 9, 7 )
generated:tick ( 0.15 )
expect ( generated:getOxygen ( 1, 1 ) == 3, "the last rate counts once" )
expect ( generated:getOxygen ( 4, 4 ) == 0, "a rate of 0 removes the generator" )
generated:clearGenerators ()
generated:tick ( 0.1 )
expect ( generated:getOxygen ( 1, 1 ) == 3, "cleared generators add nothing" )

-- A saved grid: tiles, oxygen, generators and the time left come back.
local saved = newGrid ( 20, 18 )
saved:setTile ( 5, 5, INDOORS + OCCLUDE )
saved:setTile ( 9, 3, 0 )
for i = 1, 18 do saved:setOxygen ( i, i, i * 50 ) end
saved:setGenerator ( 1, 1, 4 )
saved:setGenerator ( 20, 2, 9 )
saved:tick ( 0.35 )
local text = KGESerializer.serializeToString ( saved )
expect ( text:find ( '"mOxygenValues"' ) and text:find ( '"cellAddr"' ), "the keys are saved" )
local copy = assert ( loadstring ( text )) ()
local function same ()
	for y = 1, 18 do
		for x = 1, 20 do
			local a, wallA, indoorsA = saved:getOxygen ( x, y )
			local b, wallB, indoorsB = copy:getOxygen ( x, y )
			if a ~= b or wallA ~= wallB or indoorsA ~= indoorsB then return false end
		end
	end
	return true
end
expect ( copy ~= saved and copy:getClassName () == 'QNOxygenGrid', "a new grid" )
expect ( same (), "the oxygen is read back" )
saved:tick ( 0.07 )
copy:tick ( 0.07 )
expect ( same (), "generators and the time left are read back" )
expect ( saved:getOxygen ( 20, 2 ) > 0, "the second generator works" )

-- Debug colours: red for no air through green for full, clear outdoors.
local painted = newGrid ( 3, 3 )
painted:setTile ( 1, 1, 0 )
painted:setOxygen ( 2, 3, 1000 )
painted:setDebugColorsEnabled ( true )
painted:tick ( 0 )
local r, g = painted:getTileColor ( 2, 3 )
expect ( r < 0.01 and g > 0.99, "full is green" )
r, g = painted:getTileColor ( 3, 3 )
expect ( r > 0.99 and g == 0, "empty is red" )
expect ( painted:getTileColorRaw ( 1, 1 ) == 0, "outdoors is clear" )

function check ()
	return #failures == 0, table.concat ( failures, "; " )
end
