-- The passes of a draw: eight of the outline, the shadow, the shadow of
-- the outline, then the text, each over the revealed glyphs.

local box = makeBox ( 'ab' )
local function passes ()
	return #drawn ( box ) / 2
end

expectEqual ( passes (), 1, 'plain text' )

box:setDropShadow ( 2, -3, 0, 0, 1 )
local quads = drawn ( box )
expectEqual ( #quads, 4, 'shadow and text' )
expectEqual ( quads [ 1 ].color, 0xffff0000, 'the shadow in its colour' )
expectEqual ( quads [ 1 ].x - quads [ 3 ].x, 2, 'shadow x' )
expectEqual ( quads [ 1 ].y - quads [ 3 ].y, -3, 'shadow y' )
expectEqual ( quads [ 3 ].color, WHITE, 'the text in its colour' )

box:setDropShadow ()
box:setOutline ( 4, 1, 0, 0 )
quads = drawn ( box )
expectEqual ( #quads, 18, 'outline and text' )
local offsets = {}
for pass = 1, 8 do
	local quad = quads [ pass * 2 - 1 ]
	expectEqual ( quad.color, RED, 'outline pass ' .. pass )
	offsets [ pass ] = ( quad.x - quads [ 17 ].x ) .. ',' .. ( quad.y - quads [ 17 ].y )
end
expectEqual ( table.concat ( offsets, ' ' ), '-4,0 4,0 0,-4 0,4 -2,-2 -2,2 2,2 2,-2', 'outline offsets: the size and its root' )

box:setDropShadow ( 1, 1 )
expectEqual ( passes (), 11, 'outline, shadow, shadow of the outline and text' )

-- the text's colour is the style's over the prop's
box:setOutline ()
box:setDropShadow ()
box:setColor ( 1, 0, 0, 1 )
step ( 0 )
expectEqual ( drawn ( box ) [ 1 ].color, RED, 'white text on a red prop' )
box:setColor ( 1, 1, 1, 1 )
step ( 0 )

-- a hidden box or one with nothing revealed draws nothing
box:setVisible ( false )
expectEqual ( #drawn ( box ), 0, 'hidden' )
box:setVisible ( true )
box:setReveal ( 0 )
expectEqual ( #drawn ( box ), 0, 'nothing revealed' )
box:setReveal ( 1 )
expectEqual ( #drawn ( box ), 1, 'the first glyph revealed' )
box:revealAll ()

-- y flip: the first line, laid out from the frame's top (yMin) down, is
-- drawn from yMax the other way
box:setRect ( 0, 10, 100, 55 )
step ( 0 )
expectEqual ( drawn ( box ) [ 1 ].y, 10, 'unflipped top' )
box:setYFlip ( true )
step ( 0 )
expectEqual ( drawn ( box ) [ 1 ].y, 43, 'flipped: 65 - 22' )
box:setLoc ( 0, 100 )
step ( 0 )
expectEqual ( drawn ( box ) [ 1 ].y, 143, 'flipped before the location' )
box:setYFlip ( false )
step ( 0 )
expectEqual ( drawn ( box ) [ 1 ].y, 110, 'unflipped again' )

-- the frame is the box's bounds
expectEqual ( rect ( box:getBounds ()), '0 10 0 100 55 0', 'bounds' )
