-- Two animations drive one transform over a few steps: absolutely on x,
-- relatively on y. A script node linked to the transform's world location
-- records it after every update of the transform.

FRAMES = 7

local function linear ( last )
	local curve = KGEAnimCurve.new ()
	curve:reserveKeys ( 2 )
	curve:setKey ( 1, 0, 0, KGEEaseType.LINEAR )
	curve:setKey ( 2, 1, last, KGEEaseType.LINEAR )
	return curve
end

local function animate ( curve, attr, relative )
	local anim = KGEAnim.new ()
	anim:reserveLinks ( 1 )
	anim:setLink ( 1, curve, transform, attr, relative )
	anim:setSpeed ( 15 )       -- a quarter of the curve per step
	anim:start ()
	return anim
end

transform = KGETransform.new ()
transform:setLoc ( 100, 100, 0 )
absolute = animate ( linear ( 10 ), KGETransform.ATTR_X_LOC, false )
relative = animate ( linear ( -4 ), KGETransform.ATTR_Y_LOC, true )

seen = {}
watcher = KGEScriptNode.new ()
watcher:reserveAttrs ( 2 )
watcher:setAttrLink ( 0, transform, KGETransform.ATTR_WORLD_X_LOC )
watcher:setAttrLink ( 1, transform, KGETransform.ATTR_WORLD_Y_LOC )
watcher:setCallback ( function ( node )
	seen [ #seen + 1 ] = node:getAttr ( 0 ) .. '/' .. node:getAttr ( 1 )
end )

function check ()
	local text = table.concat ( seen, ' ' )
	local ok = text == '0/100 2.5/99 5/98 7.5/97 10/96'
	return ok and not absolute:isActive () and not relative:isActive (), text
end
