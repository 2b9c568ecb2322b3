-- Saved grids: the serializer's text rebuilds a grid; bad saved data is
-- logged and leaves cells cleared.

local X_FLIP, Y_FLIP, HIDE, DIM = KGEGrid.TILE_X_FLIP, KGEGrid.TILE_Y_FLIP, KGEGrid.TILE_HIDE, KGEGrid.TILE_DIM

-- everything a script sees of a grid, as text
local function describe ( grid )
	local parts = { grid:getShape ()}
	for _, getter in ipairs ({ 'getSize', 'getCellSize', 'getOffset', 'getTileSize' }) do
		local a, b = grid [ getter ]( grid )
		parts [ #parts + 1 ] = a .. ',' .. b
	end
	local width, height = grid:getSize ()
	for y = 1, height do
		for x = 1, width do
			parts [ #parts + 1 ] = grid:getTile ( x, y ) .. '/' .. grid:getTileColorRaw ( x, y )
		end
	end
	return table.concat ( parts, ' ' )
end

-- codes and flags that differ from cell to cell
local function pattern ( grid )
	local width, height = grid:getSize ()
	local flags = { 0, X_FLIP, Y_FLIP, HIDE, DIM, X_FLIP + Y_FLIP + HIDE + DIM }
	for y = 1, height do
		for x = 1, width do
			local n = ( x * 7919 ) + ( y * 104729 )
			grid:setTile ( x, y, flags [ n % #flags + 1 ] + ( n % 268435456 ))
			if n % 3 == 0 then
				grid:setTileColor ( x, y, ( n % 256 ) / 255, 0.5, 0.25, ( n % 7 ) / 7 )
			end
		end
	end
end

local function saved ( grid )
	return KGESerializer.serializeToString ( grid )
end

local function field ( text, key )
	return text:match ( '%[ "' .. key .. '" %] = "([^"]*)"' )
end

-- round trips of several sizes and shapes
local builds = {
	function ( grid ) end,
	function ( grid ) grid:setSize ( 1, 1 ) grid:setTile ( 1, 1, X_FLIP + 3 ) grid:setTileColor ( 1, 1, 0.5, 0.25, 1, 0 ) end,
	function ( grid ) grid:initDiamondGrid ( 3, 2, 8, 4, 1, 1 ) pattern ( grid ) end,
	function ( grid ) grid:initHexGrid ( 17, 5, 2, 0.5 ) pattern ( grid ) end,
	function ( grid ) grid:initObliqueGrid ( 64, 64, 3, 2 ) pattern ( grid ) grid:setRepeat ( true, false ) end,
	function ( grid ) grid:setSize ( 256, 200, 0.5, 0.25, 1, 2, 3, 4 ) pattern ( grid ) grid:setShape ( 7 ) end,
	function ( grid ) grid:setSize ( 300, 1 ) grid:fill ( HIDE + 268435455 ) end,
}
for index, build in ipairs ( builds ) do
	local grid = KGEGrid.new ()
	build ( grid )
	local text = saved ( grid )
	local copy = assert ( loadstring ( text )) ()
	assert ( copy ~= grid and copy:getClassName () == 'KGEGrid', index )
	assert ( describe ( copy ) == describe ( grid ), index )
	assert ( saved ( copy ) == text, index )
end

-- bad saved data: the cells it should fill stay cleared, and it is logged
local small = KGEGrid.new ()
small:setSize ( 2, 2 )
small:fill ( 5 )
small:fillColor ( 1, 0, 0, 1 )
local good = saved ( small )
local big = KGEGrid.new ()
big:setSize ( 3, 3 )
big:fill ( 6 )
local tiny = KGEGrid.new ()
tiny:setSize ( 1, 1 )
tiny:setTile ( 1, 1, 9 )
local long = KGEGrid.new ()
long:setSize ( 64, 64 )
pattern ( long )
local truncated = field ( saved ( long ), 'mData' ):sub ( 1, 64 )

local RED, WHITE = 4278190335, 4294967295
local fields = {
	mXOff = 0, mYOff = 0, mCellWidth = 1, mCellHeight = 1, mTileWidth = 1, mTileHeight = 1,
	mWidth = 2, mHeight = 2, mShape = 0, mRepeat = 0,
	mData = field ( good, 'mData' ), mColors = field ( good, 'mColors' ),
}
local cases = {
	-- changed field, its value, size read back, first and last cell read back, logged text
	{ nil, nil, '2,2', '5/' .. RED, '5/' .. RED, nil },
	{ 'mData', nil, '2,2', '0/' .. RED, '0/' .. RED, "no text under 'mData'" },
	{ 'mData', 5, '2,2', '0/' .. RED, '0/' .. RED, "no text under 'mData'" },
	{ 'mColors', {}, '2,2', '5/' .. WHITE, '5/' .. WHITE, "no text under 'mColors'" },
	{ 'mData', '!!!!', '2,2', '0/' .. RED, '0/' .. RED, 'no base64 text of deflated data' },
	{ 'mData', 'AAAAAAAA', '2,2', '0/' .. RED, '0/' .. RED, 'no base64 text of deflated data' },
	{ 'mData', '', '2,2', '0/' .. RED, '0/' .. RED, 'no base64 text of deflated data' },
	{ 'mData', truncated, '2,2', '0/' .. RED, '0/' .. RED, 'no base64 text of deflated data' },
	{ 'mData', field ( saved ( big ), 'mData' ), '2,2', '0/' .. RED, '0/' .. RED, "more than the grid's cells" },
	{ 'mColors', field ( saved ( big ), 'mColors' ), '2,2', '5/' .. WHITE, '5/' .. WHITE, "more than the grid's cells" },
	{ 'mData', field ( saved ( tiny ), 'mData' ), '2,2', '9/' .. RED, '0/' .. RED, nil },
	{ 'mWidth', -1, '0,0', nil, nil, 'refused' },
	{ 'mWidth', 2 ^ 31, '0,0', nil, nil, 'refused' },
	{ 'mHeight', 1e300, '0,0', nil, nil, 'refused' },
	{ 'mWidth', 'wide', '3,2', '5/' .. RED, '0/' .. WHITE, nil },        -- keeps the width it had
}
local reader = KGEDeserializer.new ()
for index, case in ipairs ( cases ) do
	local copy = {}
	for key, value in pairs ( fields ) do copy [ key ] = value end
	if case [ 1 ] then copy [ case [ 1 ]] = case [ 2 ] end

	local grid = KGEGrid.new ()
	grid:setSize ( 3, 2 )
	clearLog ()
	reader:initObject ( grid, nil, copy )

	local width, height = grid:getSize ()
	assert ( width .. ',' .. height == case [ 3 ], index )
	if case [ 4 ] then
		assert ( grid:getTile ( 1, 1 ) .. '/' .. grid:getTileColorRaw ( 1, 1 ) == case [ 4 ], index )
		assert ( grid:getTile ( width, height ) .. '/' .. grid:getTileColorRaw ( width, height ) == case [ 5 ], index )
	end
	assert ( logged ( case [ 6 ] or 'KGEGrid' ) == ( case [ 6 ] ~= nil ), index )
end
