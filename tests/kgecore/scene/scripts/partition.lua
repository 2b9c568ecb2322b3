-- Partitions: props filed by extent, wrapped cells, queries and their
-- orders, masks, priorities and refused levels.

local function count ( ... )
	return select ( '#', ... )
end

-- the names of the props, in order
local function names ( ... )
	local parts = {}
	for i = 1, select ( '#', ... ) do
		parts [ i ] = select ( i, ... ).name
	end
	return table.concat ( parts, ' ' )
end

local function expect ( wanted, got )
	if wanted ~= got then
		error ( string.format ( "wanted '%s', got '%s'", wanted, got ), 2 )
	end
end

-- a prop with a quad deck of the given extent centred at (x, y)
local function square ( partition, name, x, y, size )
	local deck = KGEGfxQuad2D.new ()
	deck:setRect ( -size / 2, -size / 2, size / 2, size / 2 )
	local prop = KGEProp.new ()
	prop.name = name
	prop:setDeck ( deck )
	prop:setLoc ( x, y )
	partition:insertProp ( prop )
	return prop
end

-- a prop with the given model bounds
local function boxed ( partition, name, ... )
	local prop = KGEProp.new ()
	prop.name = name
	prop:setBounds ( ... )
	partition:insertProp ( prop )
	return prop
end

-- without levels every prop with bounds is oversized and still found
flat = KGEPartition.new ()
assert ( flat:getClassName () == 'KGEPartition' )
big = square ( flat, 'big', 0, 0, 10 )
expect ( '', names ( flat:propListForRect ( 20, 20, 30, 30 )))
step ( 0 )
expect ( 'big', names ( flat:propListForRect ( 4, 4, 6, 6 )))
expect ( '', names ( flat:propListForRect ( 6, 6, 8, 8 )))
expect ( 0, big:getPriority ())
expect ( 6, count ( big:getWorldBounds ()))

-- levels: 8 x 8 cells of 16; the prop at x = 300 sits in wrapped column 2
leveled = KGEPartition.new ()
leveled:reserveLevels ( 1 )
leveled:setLevel ( 1, 16, 8, 8 )
a = square ( leveled, 'a', 0, 0, 10 )
local b = square ( leveled, 'b', 300, 0, 10 )
c = square ( leveled, 'c', 40, 40, 20 )
step ( 0 )
expect ( 'a', names ( leveled:propListForRect ( -1, -1, 1, 1 )))
expect ( 'b', names ( leveled:propListForRect ( 299, -1, 301, 1 )))
expect ( 'c', names ( leveled:propListForRect ( 45, 45, 46, 46 )))
expect ( 'a b c', names ( leveled:propListForRect ( 0, 0, 1000, 1000 )))
expect ( 'b', names ( leveled:propListForPoint ( 304, 4 )))
expect ( 'b', names ( leveled:propForPoint ( 305, -5 )))

-- point queries: every hit by priority, the best one by default
local stack = KGEPartition.new ()
stack:reserveLevels ( 2 )
stack:setLevel ( 1, 64, 4, 4 )
stack:setLevel ( 2, 16, 4, 4 )
local low = square ( stack, 'low', 0, 0, 8 )
local high = square ( stack, 'high', 1, 1, 8 )
local wide = square ( stack, 'wide', 2, 2, 40 )
step ( 0 )
expect ( 'low high wide', names ( stack:propListForPoint ( 2, 2, 0, 2 )))
expect ( 'wide high low', names ( stack:propListForPoint ( 2, 2, 0, 2 + 0x80000000 )))
expect ( 'wide', names ( stack:propForPoint ( 2, 2 )))
low:setPriority ( 100 )
expect ( 'low', names ( stack:propForPoint ( 2, 2 )))
expect ( 'high wide low', names ( stack:propListForPoint ( 2, 2, 0, 2 )))
-- by x, the vector of the locations
expect ( 'low high wide', names ( stack:propListForRect ( -1, -1, 1, 1, 3 )))
expect ( 'wide high low', names ( stack:propListForRect ( -1, -1, 1, 1, 6, -1, 0, 0, 0 )))
expect ( 'low wide high', names ( stack:propListForRect ( -1, -1, 1, 1, 6, 0, 0, 0, -1 )))

-- priorities: given in insertion order, or the next free one at once
local fresh = square ( stack, 'fresh', 100, 100, 1 )
expect ( 3, fresh:getPriority ())
fresh:setPriority ()
expect ( 4, fresh:getPriority ())
local loose = KGEProp.new ()
loose:setPriority ()
expect ( 0, count ( loose:getPriority ()))
stack:insertProp ( loose )
expect ( 5, loose:getPriority ())

-- rays: the nearest first from propForRay, last from the list
stack:removeProp ( wide )
step ( 0 )
local near = boxed ( stack, 'near', 49, -1, -1, 51, 1, 1 )
local far = boxed ( stack, 'far', 79, -1, -1, 81, 1, 1 )
step ( 0 )
expect ( 'far near', names ( stack:propListForRay ( 30, 0.5, 0, 1, 0, 0 )))
expect ( 'near', names ( stack:propForRay ( 30, 0.5, 0, 2, 0, 0 )))
expect ( 0, count ( stack:propForRay ( 0, 0, 0, 0, 0, 0 )))

-- masks: a prop whose deck was cleared is never returned; one that never
-- had a deck is, wherever its bounds say
far:setDeck ( KGEGfxQuad2D.new ())
far:setDeck ()
step ( 0 )
expect ( 6, count ( far:getWorldBounds ()))
expect ( 'near', names ( stack:propListForRect ( 40, -10, 90, 10 )))
local framed = boxed ( stack, 'framed', 60, -1, 0, 62, 1, 0 )
step ( 0 )
expect ( 'near framed', names ( stack:propListForRect ( 40, -10, 90, 10 )))
expect ( '60 -1 0 62 1 0', table.concat ({ framed:getWorldBounds ()}, ' '))

-- flat and empty props are filed as empty: no world bounds, not found
local point = boxed ( stack, 'point', 70, 0, 0, 70, 0, 0 )
step ( 0 )
expect ( 0, count ( point:getWorldBounds ()))
expect ( 'near framed', names ( stack:propListForRect ( 40, -10, 90, 10 )))
local nan = boxed ( stack, 'nan', 0 / 0, 0, 0, 1, 1, 0 )
step ( 0 )
expect ( 0, count ( nan:getWorldBounds ()))
expect ( 'near framed', names ( stack:propListForRect ( 40, -10, 90, 10 )))

-- global props are found by every query wherever it is
local everywhere = KGEProp.new ()
everywhere.name = 'everywhere'
local grid = KGEGrid.new ()
grid:initRectGrid ( 2, 2, 1, 1 )
grid:setRepeat ( true )
everywhere:setGrid ( grid )
stack:insertProp ( everywhere )
step ( 0 )
expect ( 0, count ( everywhere:getWorldBounds ()))
expect ( 'everywhere', names ( stack:propListForRect ( 5000, 5000, 5001, 5001 )))
expect ( 'everywhere', names ( stack:propListForPoint ( -5000, 3 )))

-- the XZ plane: levels and boxes use x and z
side = KGEPartition.new ()
side:reserveLevels ( 1 )
side:setLevel ( 1, 16, 4, 4 )
upright = boxed ( side, 'upright', -1, 10, 0, 1, 30, 0 )
step ( 0 )
expect ( 'upright', names ( side:propListForRect ( -2, 15, 2, 16 )))
side:setPlane ( KGEPartition.PLANE_XZ )
step ( 0 )
expect ( 'upright', names ( side:propListForRect ( -2, 15, 2, 16 )))

-- levels that cannot hold props are refused with a log
for _, args in ipairs ({ { 0, 16, 4, 4 }, { 2, 16, 4, 4 }, { 1, 16, 0, 4 }, { 1, 16, 100000, 100000 } }) do
	clearLog ()
	side:setLevel ( unpack ( args ))
	assert ( logged ( 'KGEPartition' ), table.concat ( args, ' ' ))
end
clearLog ()
side:reserveLevels ( 100000 )
assert ( logged ( 'KGEPartition' ))
step ( 0 )
expect ( 'upright', names ( side:propListForRect ( -2, 15, 2, 16 )))

-- more results than a call can return are logged and give none, not an overflow
crowd = KGEPartition.new ()
for i = 1, 9000 do
	boxed ( crowd, 'crowd', 0, 0, 0, 1, 1, 0 )
end
step ( 0 )
clearLog ()
assert ( select ( '#', crowd:propListForRect ( 0, 0, 1, 1 )) == 0 )
assert ( logged ( 'KGEPartition: 9000 results are more than a call can return' ))
expect ( 'crowd', names ( crowd:propForPoint ( 0.5, 0.5 )))
crowd:clear ()
