-- A script node's attributes, and its callback once per update while
-- something schedules it.

FRAMES = 5

local node = KGEScriptNode.new ()
node:reserveAttrs ( 3 )
node:setAttr ( 2, 5 )
assert ( node:getAttr ( 2 ) == 5 and node:getAttr ( 0 ) == 0 )
node:reserveAttrs ( 3 )
assert ( node:getAttr ( 2 ) == 0 )

-- a source node counts up its attribute 0 for three steps; the listener
-- pulls it through a link
calls = {}
local source = KGEScriptNode.new ()
source:reserveAttrs ( 1 )
node:setAttrLink ( 1, source, 0 )
node:setCallback ( function ( self )
	calls [ #calls + 1 ] = self:getAttr ( 1 )
end )

local thread = KGECoroutine.new ()
thread:run ( function ()
	for i = 1, 3 do
		source:setAttr ( 0, i )
		coroutine.yield ()
	end
end )

function check ()
	local text = table.concat ( calls, ',' )
	return text == '1,2,3', text
end
