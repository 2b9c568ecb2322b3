-- Grids: tile words, flags, colours, fills, matching tiles and saving.

local X_FLIP, Y_FLIP, HIDE, DIM = KGEGrid.TILE_X_FLIP, KGEGrid.TILE_Y_FLIP, KGEGrid.TILE_HIDE, KGEGrid.TILE_DIM
local WHITE = 4294967295

local function count ( ... )
	return select ( '#', ... )
end

-- missing arguments take their defaults once type checks are off
local function unchecked ( f )
	KGELogMgr.setTypeCheckLuaParams ( false )
	f ()
	KGELogMgr.setTypeCheckLuaParams ( true )
end

-- every cell's word, row by row, as text
local function tiles ( grid )
	local width, height = grid:getSize ()
	local words = {}
	for y = 1, height do
		for x = 1, width do
			words [ #words + 1 ] = grid:getTile ( x, y )
		end
	end
	return table.concat ( words, ' ' )
end

-- a new grid is empty; a resize clears codes to 0 and colours to white
local grid = KGEGrid.new ()
assert ( grid:getClassName () == 'KGEGrid' and grid:getTile ( 1, 1 ) == 0 and grid:getTileColorRaw ( 1, 1 ) == 0 )
grid:setSize ( 3, 2 )
assert ( tiles ( grid ) == '0 0 0 0 0 0' )
for y = 1, 2 do
	for x = 1, 3 do
		assert ( grid:getTileColorRaw ( x, y ) == WHITE )
	end
end

-- words, codes and flags
grid:setTile ( 1, 1, X_FLIP + 5 )
grid:setTileValue ( 1, 1, 7 )
assert ( grid:getTile ( 1, 1 ) == X_FLIP + 7 and grid:getTileValue ( 1, 1 ) == 7 )
assert ( grid:getTileFlags ( 1, 1, KGEGrid.TILE_FLIP_MASK ) == X_FLIP )
local edits = {
	-- method, operand, word before, word after
	{ 'setTile', HIDE + 3, 9, HIDE + 3 },
	{ 'setTileValue', 2 ^ 28 + 4, Y_FLIP + 9, Y_FLIP + 4 },
	{ 'setTileFlags', X_FLIP + DIM, Y_FLIP + 1, X_FLIP + Y_FLIP + DIM + 1 },
	{ 'clearTileFlags', Y_FLIP + HIDE, HIDE + Y_FLIP + X_FLIP + 2, X_FLIP + 2 },
	{ 'toggleTileFlags', X_FLIP + Y_FLIP, X_FLIP + 6, Y_FLIP + 6 },
	{ 'toggleTileFlags', 4294967295, 0, 4294967295 },
}
for _, case in ipairs ( edits ) do
	grid:setTile ( 2, 2, case [ 3 ])
	grid [ case [ 1 ]]( grid, 2, 2, case [ 2 ])
	assert ( grid:getTile ( 2, 2 ) == case [ 4 ], case [ 1 ] .. ' ' .. tostring ( case [ 2 ]))
end
grid:setTile ( 2, 2, HIDE + 5 )
assert ( grid:checkTileFlag ( 2, 2, HIDE ) == true and grid:checkTileFlag ( 2, 2, DIM ) == false )
assert ( grid:checkTileFlag ( 2, 2, 4 ) == true and grid:checkTileFlag ( 2, 2, 0 ) == false )
assert ( grid:getTileFlags ( 2, 2, KGEGrid.TILE_FLAGS_MASK ) == HIDE )

-- cells outside the grid read 0 and ignore writes
local before = tiles ( grid )
for _, cell in ipairs ({{ 0, 1 }, { 4, 1 }, { 1, 0 }, { 1, 3 }, { -2147483648, 1 }, { 2147483647, 2 }}) do
	assert ( grid:getTile ( cell [ 1 ], cell [ 2 ]) == 0 and grid:getTileColorRaw ( cell [ 1 ], cell [ 2 ]) == 0 )
	grid:setTile ( cell [ 1 ], cell [ 2 ], 1 )
	grid:setTileFlags ( cell [ 1 ], cell [ 2 ], HIDE )
	grid:setTileColorRaw ( cell [ 1 ], cell [ 2 ], 5 )
end
assert ( tiles ( grid ) == before )

-- fills: bounds are 0-based with exclusive ends, held to the grid
local fills = {
	{ { 9 }, '9 9 9 9 9 9' },
	{ { 9, 1, 0, 2 }, '1 9 1 1 9 1' },
	{ { 9, 1, 1 }, '1 1 1 1 9 9' },
	{ { 9, 2, 0, 1 }, '1 1 1 1 1 1' },
	{ { 9, 0, 0, 2 ^ 32 - 1, 2 ^ 31 }, '9 9 9 9 9 9' },
	{ { 9, -1 }, '1 1 1 1 1 1' },
	{ {}, '0 0 0 0 0 0' },
}
for _, case in ipairs ( fills ) do
	grid:fill ( 1 )
	unchecked ( function () grid:fill ( unpack ( case [ 1 ])) end )
	assert ( tiles ( grid ) == case [ 2 ], table.concat ( case [ 1 ], ', ' ) .. ': ' .. tiles ( grid ))
end

-- rows: words beyond the width are ignored, rows outside the grid too
grid:setRow ( 2, 5, 6, 7, 8 )
grid:setRow ( 1, 1 )
grid:setRow ( 3, 4, 4, 4 )
assert ( tiles ( grid ) == '1 0 0 5 6 7' )

-- colours: packed with red in the low byte, each channel x 255 truncated
grid:setTileColor ( 1, 1, 1, 0, 0, 1 )
assert ( grid:getTileColorRaw ( 1, 1 ) == 4278190335 )
local r, g, b, a = grid:getTileColor ( 1, 1 )
assert ( r == 1 and g == 0 and b == 0 and a == 1 )
unchecked ( function () grid:setTileColor ( 2, 1, 0.5 ) end )
assert ( grid:getTileColorRaw ( 2, 1 ) == 4294967167 )
grid:setTileColorRaw ( 3, 1, 0x01020304 )
r, g, b, a = grid:getTileColor ( 3, 1 )
assert ( near ( r, 4 / 255 ) and near ( g, 3 / 255 ) and near ( b, 2 / 255 ) and near ( a, 1 / 255 ))
unchecked ( function () grid:setTileColorRaw ( 3, 1 ) end )
assert ( grid:getTileColorRaw ( 3, 1 ) == WHITE )
grid:fillColor ( 0, 1, 0, 0.5 )
for y = 1, 2 do
	for x = 1, 3 do
		assert ( grid:getTileColorRaw ( x, y ) == 2130771712 )
	end
end
unchecked ( function () grid:fillColor () end )
assert ( grid:getTileColorRaw ( 2, 2 ) == WHITE )

-- matching tiles: the window column by column, dimmed cells never match
local square = KGEGrid.new ()
square:setSize ( 3, 3 )
local function matches ( ... )
	return table.concat ({ square:getMatchingTiles ( ... )}, ' ' )
end
square:setTile ( 2, 2, 4 )
assert ( matches ( 2, 2, 1, 1, 4 ) == '5' )
square:setTileFlags ( 2, 2, DIM )
assert ( matches ( 2, 2, 1, 1, 4 ) == '' )
square:setTile ( 2, 2, 5 )
assert ( matches ( 2, 2, 1, 1, 4 ) == '' )
square:setTile ( 2, 2, X_FLIP + HIDE + 4 )
assert ( matches ( 2, 2, 1, 1, 4 ) == '5' )
square:fill ( 0 )
square:setTile ( 1, 1, 4 )
square:setTile ( 1, 3, 6 )
square:setTile ( 3, 1, 4 )
local windows = {
	{ { 2, 2, 1, 1, 4, 6 }, '1 7 3' },
	{ { 2, 2, 1, 1, 6, 4 }, '1 7 3' },
	{ { 2, 2, 1, 1 }, '' },
	{ { 2, 2, 0, 0, 0 }, '5' },
	{ { 1, 1, 0, 1, 4 }, '1' },
	{ { 1, 1, 1, 1, 0 }, '4 2 5' },                          -- the window is held to the grid
	{ { 2, 2, 4294967295, 4294967295, 4 }, '1 3' },
	{ { 3, 3, 1, 0, 0 }, '8 9' },
	{ { 9, 9, 2, 2, 0 }, '' },
	{ { 2, 2, 1, 1, 4 - 2 ^ 32 }, '1 3' },                   -- codes are read as signed 32-bit numbers
	{ { 2, 2, 1, 1, -4 }, '' },
}
for _, case in ipairs ( windows ) do
	assert ( matches ( unpack ( case [ 1 ])) == case [ 2 ], table.concat ( case [ 1 ], ', ' ) .. ': ' .. matches ( unpack ( case [ 1 ])))
end
local wide = KGEGrid.new ()
wide:setSize ( 100, 100 )
clearLog ()
assert ( select ( '#', wide:getMatchingTiles ( 50, 50, 100, 100, 0 )) == 0 )
assert ( logged ( 'KGEGrid:getMatchingTiles: 10000 results are more than a call can return' ))
assert ( count ( wide:getMatchingTiles ( 50, 50, 20, 20, 0 )) == 41 * 41 )

-- tiles stream as little-endian words; a short stream replaces the words it holds
grid:setRow ( 1, 1, 2, 0x01020304 )
grid:setRow ( 2, 4, 5, 6 )
local stream = KGEMemStream.new ()
assert ( stream:open ())
assert ( grid:streamTilesOut ( stream ) == 24 and stream:getLength () == 24 )
stream:seek ( 8 )
assert ( stream:readU8 () == 4 and stream:readU8 () == 3 )
local copy = KGEGrid.new ()
copy:setSize ( 3, 2 )
stream:seek ( 0 )
assert ( copy:streamTilesIn ( stream ) == 24 and tiles ( copy ) == tiles ( grid ))
local short = KGEMemStream.new ()
assert ( short:open ())
short:writeU32 ( 7 )
short:writeU32 ( 8 )
short:seek ( 0 )
assert ( copy:streamTilesIn ( short ) == 8 and tiles ( copy ) == '7 8 ' .. 0x01020304 .. ' 4 5 6' )
assert ( copy:streamTilesIn ( KGEMemStream.new ()) == 0 and tiles ( copy ) == '7 8 ' .. 0x01020304 .. ' 4 5 6' )
clearLog ()
assert ( count ( copy:streamTilesIn ( KGEColor.new ())) == 0 and logged ( "unexpected 'KGEColor'" ))

-- changing the shape keeps the codes; a set-up of the same size clears them
grid:fill ( 3 )
grid:setShape ( KGEGrid.HEX_SHAPE )
grid:setRepeat ( true )
assert ( tiles ( grid ) == '3 3 3 3 3 3' )
grid:setSize ( 3, 2 )
assert ( tiles ( grid ) == '0 0 0 0 0 0' )

-- a grid refused its size keeps its size and cells; one without cells ignores everything
clearLog ()
grid:fill ( 2 )
grid:setSize ( 5000, 5000 )
assert ( logged ( 'refused' ) and tiles ( grid ) == '2 2 2 2 2 2' )
grid:initRectGrid ( 0, 7 )
assert ( count ( grid:getMatchingTiles ( 1, 1, 9, 9, 0 )) == 0 )
grid:fill ( 1 )
grid:setRow ( 1, 1, 2 )
grid:fillColor ( 1, 0, 0, 1 )
assert ( grid:getTile ( 1, 1 ) == 0 and grid:getTileColorRaw ( 1, 1 ) == 0 )
