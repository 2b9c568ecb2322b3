-- Spooling reveals the page at the speed, 24 characters a second by default.

local box = makeBox ( 'line1\nline2\nline3' )

assert ( box:spool () == box, 'spool answers the box' )
assert ( box:isActive (), 'spooling runs as an action' )
expectEqual ( #drawn ( box ), 0, 'nothing revealed at first' )
assert ( not box:isDone (), 'not done before the page is revealed' )

step ( 0 )      -- a new action's first update
step ( 0.25 )
step ( 0.25 )
expectEqual ( #drawn ( box ), 12, 'half a second at 24 a second' )
assert ( not box:isDone (), 'not done with three glyphs to go' )

-- the throttle scales the speed; the step ends on the page's last glyph
box:throttle ( 0.5 )
step ( 0.25 )
expectEqual ( #drawn ( box ), 15, 'every glyph of the page' )
assert ( box:isDone (), 'done once the page is revealed' )
step ( 0 )
assert ( not box:isActive (), 'a done action leaves the tree' )

-- a spool may start further on, at another speed
box:throttle ( 1 )
box:setSpeed ( 4 )
box:spool ( 10 )
expectEqual ( #drawn ( box ), 10, 'spool from the tenth glyph' )
step ( 0 )
step ( 0.5 )
expectEqual ( #drawn ( box ), 12, 'two more at 4 a second' )
box:stop ()

-- setReveal sets both the reveal and the spool
box:setReveal ( 3 )
expectEqual ( #drawn ( box ), 3, 'three revealed' )
box:start ()
step ( 0 )
step ( 0.25 )
expectEqual ( #drawn ( box ), 4, 'the spool goes on from the reveal' )
box:stop ()

-- without their counts, setReveal and setSpeed keep what they had, with
-- the argument check on
box:setReveal ( 5 )
box:setSpeed ( 8 )
box:setReveal ()
box:setSpeed ()
expectEqual ( #drawn ( box ), 5, 'the reveal kept' )
box:start ()
step ( 0 )
step ( 0.25 )
expectEqual ( #drawn ( box ), 7, 'the speed kept' )
box:stop ()
