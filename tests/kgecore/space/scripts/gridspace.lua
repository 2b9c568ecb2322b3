-- Grid geometry: set-ups, addresses, locations to cells and tile points.

local function pair ( ex, ey, x, y, tolerance )
	return near ( x, ex, tolerance ) and near ( y, ey, tolerance )
end

local function count ( ... )
	return select ( '#', ... )
end

-- missing arguments take their defaults once type checks are off
local function unchecked ( f )
	KGELogMgr.setTypeCheckLuaParams ( false )
	f ()
	KGELogMgr.setTypeCheckLuaParams ( true )
end

-- the constants reach Lua with their unsigned values, on both classes
for _, class in ipairs ({ KGEGridSpace, KGEGrid }) do
	assert ( class.DIAMOND_SHAPE == 2147483649 and class.HEX_SHAPE == 2147483651 )
	assert ( class.RECT_SHAPE == 0 and class.OBLIQUE_SHAPE == 2 )
	assert ( class.TILE_HIDE == 2147483648 and class.TILE_FLAGS_MASK == 4026531840 )
	assert ( class.TILE_XY_FLIP == class.TILE_X_FLIP + class.TILE_Y_FLIP and class.TILE_FLIP_MASK == class.TILE_XY_FLIP )
	assert ( class.TILE_CODE_MASK == 268435455 and class.TILE_DIM == 268435456 )
	assert ( class.TILE_LEFT_TOP == 0 and class.TILE_BOTTOM_CENTER == 7 and class.TILE_CENTER == 8 )
end

-- the set-up methods: size, cell size, offset, tile size and shape
local setups = {
	{ 'initRectGrid', { 10, 10, 32, 32, 2, 2 }, 10, 10, 32, 32, 1, 1, 30, 30, KGEGridSpace.RECT_SHAPE },
	{ 'initRectGrid', {}, 0, 0, 1, 1, 0, 0, 1, 1, KGEGridSpace.RECT_SHAPE },
	{ 'initObliqueGrid', { 4, 3, 10, 8, 2, 2 }, 4, 3, 10, 8, 1, 1, 18, 6, KGEGridSpace.OBLIQUE_SHAPE },
	{ 'initDiamondGrid', { 4, 3, 10, 8, 2, 4 }, 4, 3, 10, 4, 1, 2, 8, 4, KGEGridSpace.DIAMOND_SHAPE },
	{ 'initHexGrid', { 4, 4, 1 }, 4, 4, 3, 0.8660254, 0.5, -0.4330127, 2, 1.7320508, KGEGridSpace.HEX_SHAPE },
	{ 'initHexGrid', { 2, 1, 2, 0.5, 0.25 }, 2, 1, 6, 1.7320508, 1.25, -0.7410254, 3.5, 3.2141016, KGEGridSpace.HEX_SHAPE },
	{ 'setSize', { 3, 2, 2, 4, 0.5, 0.25 }, 3, 2, 2, 4, 0.5, 0.25, 2, 4, KGEGridSpace.HEX_SHAPE },
	{ 'setSize', { 3, 2, 2, 4, 0, 0, 1, 3 }, 3, 2, 2, 4, 0, 0, 1, 3, KGEGridSpace.HEX_SHAPE },
}
local space = KGEGridSpace.new ()
assert ( space:getClassName () == 'KGEGridSpace' )
assert ( pair ( 0, 0, space:getSize ()) and pair ( 1, 1, space:getCellSize ()) and pair ( 0, 0, space:getTileSize ()))
space:setShape ( KGEGridSpace.HEX_SHAPE )
for _, case in ipairs ( setups ) do
	local name, args = case [ 1 ], case [ 2 ]
	unchecked ( function () space [ name ]( space, unpack ( args )) end )
	local message = name .. ' ' .. table.concat ( args, ', ' )
	assert ( pair ( case [ 3 ], case [ 4 ], space:getSize ()), message )
	assert ( pair ( case [ 5 ], case [ 6 ], space:getCellSize ()), message )
	assert ( pair ( case [ 7 ], case [ 8 ], space:getOffset ()), message )
	assert ( pair ( case [ 9 ], case [ 10 ], space:getTileSize ()), message )
	assert ( space:getShape () == case [ 11 ], message )
end

-- addresses wrap on both axes; coordinates and addresses count from 1
space:setSize ( 4, 3 )
local addresses = {
	{ 1, 1, 1 }, { 0, 0, 12 }, { 5, 1, 1 }, { 4, 3, 12 }, { 2, 2, 6 }, { -3, 5, 5 }, { 9, -1, 5 },
}
for _, case in ipairs ( addresses ) do
	assert ( space:getCellAddr ( case [ 1 ], case [ 2 ]) == case [ 3 ], case [ 1 ] .. ', ' .. case [ 2 ])
end
unchecked ( function () assert ( space:getCellAddr () == 1 ) end )
local coords = {
	{ 1, 1, 1 }, { 5, 1, 2 }, { 12, 4, 3 }, { 13, 1, 1 }, { 0, 0, 1 },
}
for _, case in ipairs ( coords ) do
	assert ( pair ( case [ 2 ], case [ 3 ], space:cellAddrToCoord ( case [ 1 ])), case [ 1 ])
end
local wraps = {
	{ 1, 1, 1, 1 }, { 0, 0, 4, 3 }, { 5, 4, 1, 1 }, { -4, -3, 4, 3 }, { 2147483647, -2147483648, 3, 2 },
}
for _, case in ipairs ( wraps ) do
	assert ( pair ( case [ 3 ], case [ 4 ], space:wrapCoord ( case [ 1 ], case [ 2 ])), case [ 1 ] .. ', ' .. case [ 2 ])
end

-- locations to cells, by shape; offsets play no part
local function locCases ( setup, cases )
	for _, case in ipairs ( cases ) do
		setup ()
		local message = case [ 1 ] .. ', ' .. case [ 2 ] .. ' on shape ' .. space:getShape ()
		assert ( pair ( case [ 3 ], case [ 4 ], space:locToCoord ( case [ 1 ], case [ 2 ])), message )
	end
end
locCases ( function () space:setShape ( KGEGridSpace.RECT_SHAPE ) space:setSize ( 4, 3, 2, 2, 5, 5 ) end, {
	{ 0, 0, 1, 1 }, { 1.9, 1.9, 1, 1 }, { -0.1, -0.1, 0, 0 }, { 2, 4.5, 2, 3 }, { 1e30, -1e30, 2 ^ 30 + 1, -2 ^ 30 + 1 },
})
assert ( space:locToCellAddr ( 2, 4.5 ) == 10 and space:locToCellAddr ( -0.1, -0.1 ) == 12 )
unchecked ( function () assert ( space:locToCellAddr () == 1 ) end )
locCases ( function () space:initObliqueGrid ( 4, 4 ) end, {
	{ 0.7, 0.2, 1, 1 }, { 0.2, 0.7, 0, 1 }, { 2.5, 1.25, 3, 2 }, { 2.25, 1.5, 2, 2 },
})
locCases ( function () space:initDiamondGrid ( 4, 4, 4, 2 ) end, {
	{ 2, 0.5, 1, 1 },           -- the middle of a cell
	{ 0.2, 0.1, 0, 0 },         -- its four corners belong to the rows above and below
	{ 0.2, 0.9, 0, 2 },
	{ 3.8, 0.1, 1, 0 },
	{ 3.8, 0.9, 1, 2 },
	{ 4, 1.5, 1, 2 },           -- an odd row is shifted half a cell along x
	{ 2.2, 1.1, 1, 1 },
	{ 5.8, 1.1, 2, 1 },
})
locCases ( function () space:initHexGrid ( 4, 4, 1 ) end, {
	{ 1.5, 0.43, 1, 1 },
	{ 0.1, 0.05, 0, 0 },
	{ 2.9, 0.8, 1, 2 },
	{ 3, 1.3, 1, 2 },
})
locCases ( function () space:setShape ( 7 ) end, {
	{ 5, 5, 1, 1 }, { -5, 100, 1, 1 },
})

-- tile points: the tile at its place in the cell, by position code
space:setSize ( 2, 2, 10, 10 )
assert ( pair ( 5, 5, space:getTileLoc ( 1, 1 )))
space:setSize ( 2, 2, 10, 10, 1, 2, 6, 4 )
local points = {
	{ KGEGridSpace.TILE_LEFT_TOP, 11, 2 },
	{ KGEGridSpace.TILE_RIGHT_TOP, 17, 2 },
	{ KGEGridSpace.TILE_LEFT_BOTTOM, 11, 6 },
	{ KGEGridSpace.TILE_RIGHT_BOTTOM, 17, 6 },
	{ KGEGridSpace.TILE_LEFT_CENTER, 11, 4 },
	{ KGEGridSpace.TILE_RIGHT_CENTER, 17, 4 },
	{ KGEGridSpace.TILE_TOP_CENTER, 14, 2 },
	{ KGEGridSpace.TILE_BOTTOM_CENTER, 14, 6 },
	{ KGEGridSpace.TILE_CENTER, 14, 4 },
	{ 99, 14, 4 },
}
for _, case in ipairs ( points ) do
	assert ( pair ( case [ 2 ], case [ 3 ], space:getTileLoc ( 2, 1, case [ 1 ])), case [ 1 ])
end
space:initHexGrid ( 4, 4, 1 )
local x1, y1 = space:getTileLoc ( 1, 1 )
local x2, y2 = space:getTileLoc ( 1, 2 )
assert ( near ( x2 - x1, 1.5 ) and near ( y2 - y1, 0.8660254 ))
local x3 = space:getTileLoc ( 1, 3 )
assert ( near ( x3, x1 ))

-- a grid without cells answers addresses 1 and no coordinates
space:setSize ( 0, 3 )
assert ( space:getCellAddr ( 2, 2 ) == 1 and space:locToCellAddr ( 1, 1 ) == 1 )
assert ( count ( space:cellAddrToCoord ( 3 )) == 0 and count ( space:wrapCoord ( 2, 2 )) == 0 )

-- sizes beyond the cap, negative sizes and numbers that are none change nothing
space:setSize ( 4, 3, 2, 2 )
local refused = {
	{ 'setSize', { -1, 2 }, 'refused' },
	{ 'setSize', { 4097, 4096 }, 'refused' },
	{ 'initRectGrid', { 2, 2 ^ 32 }, 'refused' },
	{ 'initHexGrid', { 2 ^ 24 + 1, 0 }, 'refused' },
	{ 'initDiamondGrid', { 2, 2, 0 / 0 }, 'not a finite number' },
	{ 'setSize', { 2, 2, 1, 1, 1, 1, 1, 1 / 0 }, 'not a finite number' },
	{ 'initObliqueGrid', { 'two', 2 }, "expected a 'number' but got a 'string'" },
}
for _, case in ipairs ( refused ) do
	clearLog ()
	space [ case [ 1 ]]( space, unpack ( case [ 2 ]))
	assert ( logged ( case [ 3 ]), case [ 1 ] .. ' ' .. tostring ( case [ 2 ][ 1 ]))
	assert ( pair ( 4, 3, space:getSize ()) and pair ( 2, 2, space:getCellSize ()))
end
space:setSize ( 2 ^ 24, 1 )
assert ( pair ( 2 ^ 24, 1, space:getSize ()))
assert ( space:getCellAddr ( 0, 1 ) == 2 ^ 24 )

-- methods called on something else answer nothing
local getSize, getTile = space.getSize, KGEGrid.new ().getTile
clearLog ()
assert ( count ( getSize ( {})) == 0 and count ( getSize ( KGEColor.new ())) == 0 )
assert ( logged ( "unexpected 'KGEColor'" ))
assert ( count ( getTile ( space, 1, 1 )) == 0 and logged ( "unexpected 'KGEGridSpace'" ))
