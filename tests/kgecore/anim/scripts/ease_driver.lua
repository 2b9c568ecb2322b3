-- Ease drivers: adding differences, several drivers at once, timer modes,
-- moving goals, weak targets and bad arguments.

local X = KGETransform.ATTR_X_LOC

local function x ( transform ) return ( transform:getLoc ()) end

-- the additions of each step of a move of +10 over 1 s in steps of 0.25
local function additions ( easeType )
	local transform = KGETransform.new ()
	local driver = transform:moveLoc ( 10, 0, 0, 1, easeType )
	local list, last = {}, 0
	step ( 0 )
	while driver:isActive () do
		step ( 0.25 )
		list [ #list + 1 ] = x ( transform ) - last
		last = x ( transform )
	end
	return list, last
end

local list, total = additions ( KGEEaseType.LINEAR )
assert ( #list == 4 and total == 10 )
for i = 1, 4 do assert ( list [ i ] == 2.5 ) end

list, total = additions ( KGEEaseType.SMOOTH )
assert ( total == 10 )
local smooth = { 0.3125, 4.6875, 4.6875, 0.3125 }
for i = 1, 4 do assert ( near ( list [ i ], smooth [ i ]), list [ i ]) end

-- every curve's additions sum to the move
for easeType = 0, 15 do
	list, total = additions ( easeType )
	assert ( near ( total, 10, 1e-4 ), easeType .. ': ' .. total )
end

-- a type beyond the curves is taken silently, and never moves its target,
-- however the driver is made, through the span's end and in every mode
local continuing = KGEEaseDriver.new ()
for _, case in ipairs {
	{ 'moveLoc', function ( t ) return t:moveLoc ( 10, 0, 0, 1, 16 ) end },
	{ 'seekLoc', function ( t ) return t:seekLoc ( 10, 0, 0, 1, 99 ) end },
	{ 'moveAttr', function ( t ) return t:moveAttr ( X, 10, 1, -1 ) end },
	{ 'setLink', function ( t )
		local driver = KGEEaseDriver.new ()
		driver:reserveLinks ( 1 )
		driver:setLink ( 1, t, X, 10, 99 )
		driver:setSpan ( 1 )
		driver:start ()
		return driver
	end },
	{ 'setLink from a source', function ( t )
		local goal = KGETransform.new ()
		goal:setLoc ( 10, 0 )
		goal:forceUpdate ()
		local driver = KGEEaseDriver.new ()
		driver:reserveLinks ( 1 )
		driver:setLink ( 1, t, X, goal, X, 99 )
		driver:setSpan ( 1 )
		driver:start ()
		return driver
	end },
	{ 'CONTINUE', function ( t )
		continuing:reserveLinks ( 1 )
		continuing:setLink ( 1, t, X, 10, 99 )
		continuing:setSpan ( 0.5 )
		continuing:setMode ( KGETimer.CONTINUE )
		continuing:start ()
		return continuing
	end },
} do
	local name, make = unpack ( case )
	local transform = KGETransform.new ()
	clearLog ()
	local driver = make ( transform )
	assert ( driver and driver:isActive () and not logged ( 'ease' ), name )
	step ( 0 )
	for i = 1, 5 do step ( 0.25 ) end
	assert ( x ( transform ) == 0, name .. ': ' .. x ( transform ))
	driver:stop ()
end

-- a seek lands on its goal; drivers of opposite moves cancel
local transform = KGETransform.new ()
transform:setLoc ( 3, 4, 0 )
transform:seekLoc ( -7, 4, 0, 0.5, KGEEaseType.EASE_IN )
transform:moveLoc ( 0, 10, 0, 1, KGEEaseType.EASE_OUT )
transform:moveLoc ( 0, -10, 0, 1, KGEEaseType.EASE_OUT )
step ( 0 )
for i = 1, 8 do step ( 0.125 ) end
local lx, ly = transform:getLoc ()
assert ( lx == -7 and near ( ly, 4 ), lx .. ' ' .. ly )

-- a driver on a loop moves through the change each span and back at the
-- wrap; on CONTINUE every span adds the change once more
local function loopDriver ( mode )
	local node = KGETransform.new ()
	local driver = KGEEaseDriver.new ()
	driver:reserveLinks ( 1 )
	driver:setLink ( 1, node, X, 10, KGEEaseType.LINEAR )
	driver:setSpan ( 1 )
	driver:setMode ( mode )
	driver:start ()
	step ( 0 )
	return node, driver
end

local node, driver = loopDriver ( KGETimer.LOOP )
step ( 0.75 )
assert ( x ( node ) == 7.5 )
step ( 0.5 )
assert ( x ( node ) == 2.5 )
driver:stop ()

node, driver = loopDriver ( KGETimer.CONTINUE )
step ( 0.75 )
step ( 0.5 )
assert ( x ( node ) == 12.5 )
step ( 1 )
assert ( x ( node ) == 22.5 )
driver:stop ()

-- a source link follows a moving goal and arrives at its value
local follower, leader = KGETransform.new (), KGETransform.new ()
follower:setLoc ( 2, 0, 0 )
leader:setLoc ( 10, 0, 0 )
driver = KGEEaseDriver.new ()
driver:reserveLinks ( 1 )
driver:setLink ( 1, follower, X, leader, X, KGEEaseType.LINEAR )
driver:setSpan ( 1 )
driver:start ()
step ( 0 )
step ( 0.5 )
assert ( x ( follower ) == 6 )
leader:setLoc ( 20, 0, 0 )
step ( 0.5 )
assert ( x ( follower ) == 20 and not driver:isActive ())

-- a link whose source died eases on to the goal it saw last
follower:setLoc ( 2, 0, 0 )
leader:setLoc ( 10, 0, 0 )
driver:setLink ( 1, follower, X, leader, X, KGEEaseType.LINEAR )
driver:start ()
step ( 0 )
step ( 0.5 )
local heldLeader = setmetatable ({ leader }, { __mode = 'v' })
leader = nil
collectgarbage ( 'collect' )
assert ( heldLeader [ 1 ] == nil and x ( follower ) == 6 )
step ( 0.25 )
assert ( x ( follower ) == 8 )
step ( 0.25 )
assert ( x ( follower ) == 10 and not driver:isActive ())

-- a driver outlives the nodes it moves
node, driver = loopDriver ( KGETimer.NORMAL )
local held = setmetatable ({ node }, { __mode = 'v' })
node = nil
collectgarbage ( 'collect' )
step ( 0.25 )
collectgarbage ( 'collect' )
step ( 0.25 )
assert ( held [ 1 ] == nil and driver:isActive ())
step ( 0.5 )
assert ( not driver:isActive ())

-- moveAttr and seekAttr drive one attribute of any node
transform = KGETransform.new ()
transform:setLoc ( 1, 0, 0 )
local seek = transform:seekAttr ( X, 5, 1, KGEEaseType.SOFT_SMOOTH )
transform:moveAttr ( KGETransform.ATTR_Z_ROT, 90, 0.5 )
step ( 0 )
for i = 1, 4 do step ( 0.25 ) end
assert ( x ( transform ) == 5 and select ( 3, transform:getRot ()) == 90 )
assert ( not seek:isActive ())

-- moves of nothing make no links and start nothing
transform = KGETransform.new ()
driver = transform:move ( 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 )
assert ( driver and not driver:isActive ())

-- bad arguments are reported and change nothing
clearLog ()
assert ( transform:moveAttr ( KGEColor.ATTR_R_COL, 1, 1 ) == nil )
assert ( logged ( 'No such attribute' ))
driver = KGEEaseDriver.new ()
clearLog ()
driver:reserveLinks ( -1 )
assert ( logged ( 'out of the range' ))
driver:reserveLinks ( 1 )
clearLog ()
driver:setLink ( 0, transform, X, 1 )
assert ( logged ( 'Index 0 is out of acceptable range [1, 1]' ))
clearLog ()
driver:setLink ( 1, transform, X, 0 / 0 )
assert ( logged ( 'not a finite number' ))
driver:setSpan ( 1 )
driver:start ()
step ( 0 )
step ( 1 )
assert ( x ( transform ) == 0 )
