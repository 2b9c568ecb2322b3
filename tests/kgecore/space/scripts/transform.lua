-- Transforms from scripts: scheduled builds, parents, world values, moves,
-- seeks and bad arguments.

-- the expected values first, then the three numbers a method returned
local function close ( ex, ey, ez, x, y, z )
	return near ( x, ex, 1e-4 ) and near ( y, ey, 1e-4 ) and near ( z, ez, 1e-4 )
end

-- setters schedule the build: the matrices change at the pass, or at once
-- with forceUpdate
local transform = KGETransform.new ()
assert ( transform:getClassName () == 'KGETransform' )
assert ( transform:getWorldRot () == 90 )
transform:setLoc ( 1, 2, 3 )
assert ( close ( 0, 0, 0, transform:getWorldLoc () ))
step ( 0 )
assert ( close ( 1, 2, 3, transform:getWorldLoc () ))
transform:setRot ( 0, 0, 30 )
transform:forceUpdate ()
assert ( near ( transform:getWorldRot (), 60, 1e-4 ))          -- 90 - θ
transform:setRot ( 0, 0, 90 )
transform:forceUpdate ()
assert ( close ( 0, 1, 0, transform:getWorldDir () ))
assert ( close ( 1, 3, 3, transform:modelToWorld ( 1, 0, 0 ) ))
assert ( close ( 1, 0, 0, transform:worldToModel ( 1, 3, 3 ) ))
transform:setRot ( 0, 0, -90 )
transform:forceUpdate ()
assert ( select ( 3, transform:getRot ()) == 270 )

-- a pivot of (1, 0, 0) moves the model one unit towards -x
local pivoted = KGETransform.new ()
pivoted:setPiv ( 1, 0, 0 )
pivoted:forceUpdate ()
assert ( close ( -1, 0, 0, pivoted:modelToWorld ( 0, 0, 0 ) ))

-- a zero scale: no direction, and the inverse is a copy
local flat = KGETransform.new ()
flat:setScl ( 0 )
flat:setLoc ( 1, 1, 0 )
flat:forceUpdate ()
assert ( close ( 0, 0, 0, flat:getWorldDir () ))
assert ( close ( 0, 0, 0, flat:getWorldScl () ))
assert ( close ( 1, 1, 0, flat:worldToModel ( 5, 5, 5 ) ))

-- parents compose; a change of the parent reaches the child in the same pass
local root, arm, hand = KGETransform.new (), KGETransform.new (), KGETransform.new ()
arm:setParent ( root )
hand:setParent ( arm )
root:setLoc ( 10, 0, 0 )
root:setRot ( 0, 0, 90 )
arm:setLoc ( 5, 0, 0 )
hand:setLoc ( 1, 0, 0 )
hand:setScl ( 2 )
step ( 0 )
assert ( close ( 10, 6, 0, hand:getWorldLoc () ))
assert ( close ( 2, 2, 2, hand:getWorldScl () ))
root:addLoc ( 0, 1, 0 )
step ( 0 )
assert ( close ( 10, 7, 0, hand:getWorldLoc () ))
assert ( hand:getAttrLink ( KGETransform.INHERIT_TRANSFORM ) == arm )
hand:setParent ( nil )
assert ( hand:getAttrLink ( KGETransform.INHERIT_TRANSFORM ) == nil )
step ( 0 )
assert ( close ( 1, 0, 0, hand:getWorldLoc () ))

-- the add and set forms and their defaults
transform = KGETransform.new ()
transform:addScl ( 1 )
assert ( close ( 2, 2, 1, transform:getScl () ))
transform:setScl ( 3 )
assert ( close ( 3, 3, 3, transform:getScl () ))
transform:addRot ( 0, 0, 45 )
transform:addPiv ( 1 )
transform:setShearByX ( 1 )
transform:forceUpdate ()
assert ( close ( 1, 0, 0, transform:getPiv () ) and close ( 0, 0, 45, transform:getRot () ))

-- immediate moves and seeks; seeks default the scale to 1
transform:move ( 1, 2, 3, 0, 0, 45, 1, 1, 1 )
assert ( close ( 1, 2, 3, transform:getLoc () ) and close ( 0, 0, 90, transform:getRot () ) and close ( 4, 4, 4, transform:getScl () ))
transform:seek ()
assert ( close ( 0, 0, 0, transform:getLoc () ) and close ( 0, 0, 0, transform:getRot () ) and close ( 1, 1, 1, transform:getScl () ))
transform:setScl ( 5 )
transform:seekScl ()
assert ( close ( 1, 1, 1, transform:getScl () ))
transform:movePiv ( -1 )
transform:seekRot ( 0, 0, 10 )
assert ( close ( 0, 0, 0, transform:getPiv () ) and close ( 0, 0, 10, transform:getRot () ))

-- eased: the seek arrives exactly
local driver = transform:seek ( 4, 5, 6, 0, 0, 30, 2, 2, 2, 1, KGEEaseType.SHARP_SMOOTH )
step ( 0 )
for i = 1, 3 do step ( 1 / 3 ) end
assert ( not driver:isActive ())
assert ( close ( 4, 5, 6, transform:getLoc () ) and close ( 0, 0, 30, transform:getRot () ) and close ( 2, 2, 2, transform:getScl () ))
assert ( close ( 4, 5, 6, transform:getWorldLoc () ))

-- every way of writing scale, rotation or shear reaches a transform that
-- was built before: it maps points exactly as one never built before
local function sameMatrix ( a, b )
	for _, p in ipairs ({{ 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }}) do
		local ax, ay, az = a:modelToWorld ( p [ 1 ], p [ 2 ], p [ 3 ])
		local bx, by, bz = b:modelToWorld ( p [ 1 ], p [ 2 ], p [ 3 ])
		if ax ~= bx or ay ~= by or az ~= bz then return false end
	end
	return true
end
local source = KGETransform.new ()
source:setLoc ( 7 )
source:forceUpdate ()
local writes = {
	{ 'setRot', function ( t ) t:setRot ( 10, 20, 30 ) end },
	{ 'addRot', function ( t ) t:addRot ( 0, 0, 15 ) end },
	{ 'setScl', function ( t ) t:setScl ( 2, 3, 4 ) end },
	{ 'addScl', function ( t ) t:addScl ( 1 ) end },
	{ 'setShearByX', function ( t ) t:setShearByX ( 0.5, 0.25 ) end },
	{ 'setShearByY', function ( t ) t:setShearByY ( 0.5 ) end },
	{ 'setShearByZ', function ( t ) t:setShearByZ ( 0, 0.5 ) end },
	{ 'moveRot at once', function ( t ) t:moveRot ( 0, 0, 15 ) end },
	{ 'seekScl at once', function ( t ) t:seekScl ( 2, 1, 1 ) end },
	{ 'move at once', function ( t ) t:move ( 0, 0, 0, 5, 0, 0, 1, 0, 0 ) end },
	{ 'setAttr', function ( t ) t:setAttr ( KGETransform.ATTR_Y_SCL, 3 ) end },
	{ 'eased', function ( t ) t:moveRot ( 0, 0, 40, 0.5 ) step ( 0 ) step ( 0.25 ) step ( 0.25 ) end },
	{ 'linked', function ( t ) t:setAttrLink ( KGETransform.ATTR_Z_ROT, source, KGETransform.ATTR_X_LOC ) end },
}
for _, write in ipairs ( writes ) do
	local built, fresh = KGETransform.new (), KGETransform.new ()
	built:forceUpdate ()
	for _, t in ipairs ({ built, fresh }) do
		write [ 2 ]( t )
		t:forceUpdate ()
	end
	assert ( sameMatrix ( built, fresh ), write [ 1 ])
end

-- a rotation wrapped to 360 wraps again at the next build, to 0
local wrapped, upright = KGETransform.new (), KGETransform.new ()
wrapped:setRot ( 0, 0, -1e-6 )
wrapped:forceUpdate ()
assert ( select ( 3, wrapped:getRot ()) == 360 )
wrapped:forceUpdate ()
upright:forceUpdate ()
assert ( select ( 3, wrapped:getRot ()) == 0 and sameMatrix ( wrapped, upright ))

-- a location that is no number is not stored, and is reported
clearLog ()
transform:setLoc ( 'a' )
assert ( logged ( "expected a 'number' but got a 'string'" ))
transform:setLoc ( 7, 0 / 0 )
assert ( logged ( 'not a finite number' ))
transform:moveLoc ( 1 / 0, 0, 0, 1 )
transform:seekScl ( 1, 1, 1, 0 / 0 )
assert ( close ( 4, 5, 6, transform:getLoc () ) and close ( 2, 2, 2, transform:getScl () ))
clearLog ()
assert ( transform.setLoc ( KGEColor.new (), 1, 2, 3 ) == nil )
assert ( logged ( 'KGEColor' ))
