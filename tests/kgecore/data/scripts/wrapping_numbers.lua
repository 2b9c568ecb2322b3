-- Indices and sizes that bindings read as 32-bit integers: a number outside
-- their range, or NaN, is refused with a log line, never wrapped onto a
-- value in range.

local function count ( ... ) return select ( '#', ... ) end

local image = KGEImage.new ()
image:init ( 4, 4 )
image:setRGBA ( 2 ^ 40, 0, 1, 0, 0, 1 )
image:setRGBA ( 2 ^ 32, 0, 1, 0, 0, 1 )
image:setColor32 ( 0, 2 ^ 32, 0xffffffff )
image:setRGBA ( 0 / 0, 0, 1, 0, 0, 1 )
assert ( image:getColor32 ( 0, 0 ) == 0 )
assert ( image:getColor32 ( 2 ^ 32, 0 ) == 0 and image:getColor32 ( -1, 0 ) == 0 )   -- read as outside the image
assert ( select ( 4, image:getRGBA ( 2 ^ 32, 0 )) == 0 )
image:setRGBA ( 1, 0, 1, 0, 0, 1 )                              -- in range: written
assert ( image:getColor32 ( 1, 0 ) ~= 0 )

local grid = KGEGrid.new ()
grid:setSize ( 4, 4 )
grid:setTile ( 2 ^ 32 + 1, 2 ^ 32 + 1, 7 )
grid:setTile ( 0 / 0, 1, 7 )
assert ( grid:getTile ( 1, 1 ) == 0 and count ( grid:getTile ( 2 ^ 32 + 1, 1 )) == 0 )
grid:setTile ( 1, 1, 7 )
assert ( grid:getTile ( 1, 1 ) == 7 )

local stream = KGEMemStream.new ()
stream:open ()
stream:write ( "0123456789" )
stream:seek ( 2 )
stream:seek ( 2 ^ 32 + 3 )
stream:seek ( 0 / 0 )
stream:seek ( 5, 2 ^ 32 )
assert ( stream:getCursor () == 2 )
stream:seek ( -1, 1 )                                           -- a negative offset still moves back
assert ( stream:getCursor () == 1 )
stream:seek ( 2 ^ 32 - 1, 1 )                                   -- and so does its 32-bit pattern
assert ( stream:getCursor () == 0 )
