-- Colour nodes: set, inherited and added colours, clamping and moves.

local function same ( er, eg, eb, ea, r, g, b, a )
	return near ( r, er ) and near ( g, eg ) and near ( b, eb ) and near ( a, ea )
end

-- the final colour changes at the node's update
local color = KGEColor.new ()
assert ( color:getClassName () == 'KGEColor' )
assert ( same ( 1, 1, 1, 1, color:getColor ()))
color:setColor ( 0.5, 0.5, 0.5 )
assert ( same ( 1, 1, 1, 1, color:getColor ()))
step ( 0 )
assert ( same ( 0.5, 0.5, 0.5, 1, color:getColor ()))

-- a parent multiplies, an additive colour adds; nothing clamps the result
local parent, child, glow = KGEColor.new (), KGEColor.new (), KGEColor.new ()
child:setParent ( parent )                 -- takes effect at the child's next update
parent:setColor ( 1, 0, 0, 0.5 )           -- which the parent's change brings
step ( 0 )
assert ( same ( 1, 0, 0, 0.5, child:getColor ()))
parent:setColor ( 0.5, 1, 1, 1 )
glow:setColor ( 0.5, 0.5, 0.5, 0 )
child:setAttrLink ( KGEColor.ADD_COLOR, glow, KGEColor.COLOR_TRAIT )
step ( 0 )
assert ( same ( 1, 1.5, 1.5, 1, child:getColor ()))
child:setParent ( nil )
assert ( child:getAttrLink ( KGEColor.INHERIT_COLOR ) == nil )
step ( 0 )
assert ( same ( 1.5, 1.5, 1.5, 1, child:getColor ()))
-- without links the set colour is final; a link made later applies again
child:clearAttrLink ( KGEColor.ADD_COLOR )
step ( 0 )
assert ( same ( 1, 1, 1, 1, child:getColor ()))
child:setAttrLink ( KGEColor.ADD_COLOR, glow, KGEColor.COLOR_TRAIT )
step ( 0 )
assert ( same ( 1.5, 1.5, 1.5, 1, child:getColor ()))

-- set values are kept as given; the attributes clamp them, a read too
color:setColor ( 2, 0, 0 )
step ( 0 )
assert ( same ( 2, 0, 0, 1, color:getColor ()))
assert ( color:getAttr ( KGEColor.ATTR_R_COL ) == 2 )
assert ( color:getAttr ( KGEColor.ATTR_R_COL ) == 1 )
color:setAttr ( KGEColor.ATTR_G_COL, -3 )
assert ( color:getAttr ( KGEColor.ATTR_G_COL ) == 0 )

-- immediate and eased moves; eased values arrive through the clamping attributes
color:setColor ( 0.25, 0.25, 0.25, 1 )
color:moveColor ( 0.5, 0, 0, 0, 0 )
color:seekColor ( 0.75, 0.25, 1, 1, 0 )
step ( 0 )
assert ( same ( 0.75, 0.25, 1, 1, color:getColor ()))
local driver = color:seekColor ( 0, 1, 1, 0, 0.5, KGEEaseType.LINEAR )
step ( 0 )
step ( 0.25 )
assert ( same ( 0.375, 0.625, 1, 0.5, color:getColor ()))
step ( 0.25 )
assert ( same ( 0, 1, 1, 0, color:getColor ()) and not driver:isActive ())
color:moveColor ( 1, 0, 0, 0, 1, KGEEaseType.LINEAR )
color:moveColor ( 1, 0, 0, 0, 1, KGEEaseType.LINEAR )
step ( 0 )
step ( 1 )
assert ( same ( 1, 1, 1, 0, color:getColor ()))

-- bad arguments change nothing
clearLog ()
color:setColor ( 'red', 0, 0 )
assert ( logged ( "expected a 'number' but got a 'string'" ))
clearLog ()
color:setColor ( 0 / 0, 0, 0 )
assert ( logged ( 'not a finite number' ))
-- an ease type of no curve is kept, and its links never move their targets
assert ( color:moveColor ( 1, 0, 0, 0, 1, 16 ) ~= nil )
step ( 1 )
assert ( same ( 1, 1, 1, 0, color:getColor ()))
