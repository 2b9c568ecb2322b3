-- Highlights colour exactly the glyphs of their bytes, mark-up included,
-- and are taken off again, without a new layout.

local box = makeBox ( 'Hello world' )
expectEqual ( colors ( box ), 'wwwwwwwwww', 'no highlight' )

box:setHighlight ( 3, 5, 1, 0, 0 )
expectEqual ( colors ( box ), 'wwrrrrwwww', 'bytes 3 to 7: llo, space, w' )

box:setHighlight ( 3, 5 )
expectEqual ( colors ( box ), 'wwwwwwwwww', 'removed at once' )

-- a cut out of the middle splits a range; touching ranges of one colour
-- join, so one removal takes both
box:setHighlight ( 1, 11, 1, 0, 0 )
box:setHighlight ( 3, 2 )
expectEqual ( colors ( box ), 'rrwwrrrrrr', 'a split range' )
box:setHighlight ( 3, 2, 1, 0, 0 )
box:setHighlight ( 1, 11 )
expectEqual ( colors ( box ), 'wwwwwwwwww', 'the joined range removed' )

-- another colour over part of a range; clearHighlights takes all
box:setHighlight ( 1, 5, 1, 0, 0 )
box:setHighlight ( 2, 1, 0, 1, 0 )
expectEqual ( colors ( box ), 'r?rrrwwwww', 'green over red' )
box:clearHighlights ()
step ( 0 )
expectEqual ( colors ( box ), 'wwwwwwwwww', 'cleared' )

-- indices count mark-up bytes; highlights outlast a new layout
box:setStyle ( 'b', makeStyle ())
box:setString ( '<b>ab</b>cd' )
box:setHighlight ( 4, 1, 1, 0, 0 )
box:setHighlight ( 10, 1, 1, 0, 0 )
step ( 0 )
expectEqual ( colors ( box ), 'rwrw', 'a and c by their bytes' )

-- a style's colour shows at the next draw
local style = box:getStyle ()
style:setColor ( 1, 0, 0 )
expectEqual ( colors ( box ), 'rwrr', 'd takes the default style colour' )
