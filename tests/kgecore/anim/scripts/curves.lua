-- Curve values at and between keys under every wrap mode, rotation and
-- vector curves, and the answers of curves without keys.

local LINEAR, FLAT = KGEEaseType.LINEAR, KGEEaseType.FLAT

local function near ( a, b ) return math.abs ( a - b ) < 1e-4 end

-- keys ( 0, 0 ) and ( 1, 10 )
local curve = KGEAnimCurve.new ()
curve:reserveKeys ( 2 )
curve:setKey ( 1, 0, 0, LINEAR )
curve:setKey ( 2, 1, 10, LINEAR )

local expected = {
	[ KGEAnimCurve.CLAMP ]  = { { 0, 0 }, { 0.5, 5 }, { 1, 10 }, { -3, 0 }, { 7, 10 } },
	[ KGEAnimCurve.WRAP ]   = { { 2.5, 5 }, { -0.25, 7.5 }, { 1, 0 } },
	[ KGEAnimCurve.MIRROR ] = { { 1.5, 5 }, { -0.25, 2.5 }, { 2.25, 2.5 } },
	[ KGEAnimCurve.APPEND ] = { { 1.5, 15 }, { -0.5, -5 }, { 2.25, 22.5 } },
	[ 9 ]                   = { { 0.5, 0 }, { 3, 0 } },
}
for mode, cases in pairs ( expected ) do
	curve:setWrapMode ( mode )
	for _, case in ipairs ( cases ) do
		local value = curve:getValueAtTime ( case [ 1 ])
		assert ( near ( value, case [ 2 ]), 'mode ' .. mode .. ' at ' .. case [ 1 ] .. ': ' .. value )
	end
end

-- a NaN time answers at once, as a time outside the keys does
curve:setWrapMode ( KGEAnimCurve.CLAMP )
assert ( curve:getValueAtTime ( 0 / 0 ) == 10 )

-- a FLAT key holds until the next key
local steps = KGEAnimCurve.new ()
steps:setCurve ( FLAT, { { 0, 1 }, { 1, 2 }, { 2, 3 } } )
assert ( steps:getValueAtTime ( 0.99 ) == 1 and steps:getValueAtTime ( 1 ) == 2 and steps:getLength () == 2 )

-- a quarter turn about z, halfway
local turn = KGEAnimCurveQuat.new ()
turn:reserveKeys ( 2 )
turn:setKey ( 1, 0, 0, 0, 0, LINEAR )
turn:setKey ( 2, 1, 0, 0, 90, LINEAR )
local x, y, z = turn:getValueAtTime ( 0.5 )
assert ( near ( x, 0 ) and near ( y, 0 ) and near ( z, 45 ), x .. ' ' .. y .. ' ' .. z )

-- vectors blend component by component and append whole ranges
local path = KGEAnimCurveVec.new ()
path:reserveKeys ( 2 )
path:setKey ( 1, 0, 0, 10, -2, LINEAR )
path:setKey ( 2, 2, 4, 20, 2, LINEAR )
x, y, z = path:getValueAtTime ( 1 )
assert ( x == 2 and y == 15 and z == 0 )
path:setWrapMode ( KGEAnimCurveVec.APPEND )
x, y, z = path:getValueAtTime ( 5 )
assert ( x == 10 and y == 35 and z == 8 )

-- no keys: the zero of each type
assert ( KGEAnimCurve.new ():getValueAtTime ( 1 ) == 0 )
x, y, z = KGEAnimCurveVec.new ():getValueAtTime ( 1 )
assert ( x == 0 and y == 0 and z == 0 )
x, y, z = KGEAnimCurveQuat.new ():getValueAtTime ( 1 )
assert ( x == 0 and y == 0 and z == 0 )

done = true

function check ()
	return done == true, 'the script stopped early'
end
