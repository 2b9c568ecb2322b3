-- Timers: spans, times, modes, the time attribute and bad arguments.

-- setSpan with one number is 0 ... length; with two, start ... end
local timer = startTimer ( KGETimer.NORMAL, 0, 1, {})
timer:setSpan ( 2, 5 )
timer:setTime ( 1 )
assert ( timer:getTime () == 2 )
timer:setSpan ( 5 )
timer:setTime ( 4.5 )
step ( 1 )
assert ( timer:getTime () == 5 and not timer:isActive ())
assert ( events () == 'BEGIN0 END0 STOP' )

-- a started timer begins at the start, or at the end when running backward
timer = KGETimer.new ()
timer:setSpan ( 2, 5 )
timer:setMode ( KGETimer.REVERSE )
timer:start ()
assert ( timer:getTime () == 5 )

-- setTime places the time by the mode, without events
timer = startTimer ( KGETimer.LOOP, 0, 1, {})
timer:setTime ( 2.3 )
assert ( near ( timer:getTime (), 0.3 ))
timer:setTime ( 0.5 )
assert ( timer:getTime () == 0.5 )          -- inside the span: exactly as given
timer:setTime ( -0.25 )
assert ( timer:getTime () == 0.75 )
timer:setMode ( KGETimer.CONTINUE )
timer:setTime ( 2.3 )
assert ( near ( timer:getTime (), 2.3 ))
timer:setMode ( KGETimer.NORMAL )
timer:setTime ( 7 )
assert ( timer:getTime () == 1 )
timer:setMode ( KGETimer.PING_PONG )
timer:setTime ( 1.25 )                      -- an odd span: the same place, moving down
assert ( timer:getTime () == 0.25, timer:getTime ())
step ( 0.125 )
assert ( timer:getTime () == 0.125 )
assert ( events () == 'BEGIN0' )     -- only the start's
timer:stop ()

-- setMode turns a running timer round at once and keeps its time
timer = startTimer ( KGETimer.NORMAL, 0, 1, {})
step ( 0.5 )
timer:setMode ( KGETimer.LOOP_REVERSE )
assert ( timer:getTime () == 0.5 )
step ( 0.25 )
assert ( timer:getTime () == 0.25, timer:getTime ())
timer:stop ()

-- ATTR_TIME reads the time and can't be written; linked nodes follow it in
-- the same step
timer = startTimer ( KGETimer.CONTINUE, 0, 1, {})
local follower = KGETransform.new ()
follower:setAttrLink ( KGETransform.ATTR_X_LOC, timer, KGETimer.ATTR_TIME )
step ( 1.5 )
assert ( timer:getAttr ( KGETimer.ATTR_TIME ) == 1.5 )
assert ( follower:getLoc () == 1.5 )
timer:setAttr ( KGETimer.ATTR_TIME, 9 )
assert ( timer:getTime () == 1.5 )
timer:stop ()

-- a mode beyond the seven is taken as it is, silently: the time runs on
-- forward, past the span's end, without events and never done, and setTime
-- leaves it where it is
for _, mode in ipairs { 7, 9, -1 } do
	timer = startTimer ( KGETimer.REVERSE, 0, 1, {})
	events ()
	clearLog ()
	timer:setMode ( mode )
	assert ( not logged ( 'mode' ), mode )
	for i = 1, 3 do step ( 0.5 ) end
	timer:setTime ( 0.25 )
	assert ( timer:getTime () == 2.5 and timer:isActive () and events () == '', mode .. ': ' .. timer:getTime ())
	timer:stop ()
	events ()
end

-- bad arguments change nothing and are reported
timer = startTimer ( KGETimer.NORMAL, 0, 1, {})
step ( 0.5 )
for _, bad in ipairs {
	{ function () timer:setTime ( 0 / 0 ) end, 'not a finite number' },
	{ function () timer:setSpeed ( 1 / 0 ) end, 'not a finite number' },
	{ function () timer:setSpan ( 0 / 0, 1 ) end, 'not a finite number' },
	{ function () timer:setSpan ( 0, 1e300 ) end, 'Argument 3 is out of range: 1e+300 does not fit a float' },
	{ function () timer:setMode ( 0 / 0 ) end, 'not a finite number' },
} do
	clearLog ()
	bad [ 1 ]()
	assert ( logged ( bad [ 2 ]), bad [ 2 ])
end
clearLog ()
timer:setTime ( 'a' )
assert ( logged ( "expected a 'number' but got a 'string'" ))
step ( 0.25 )
assert ( timer:getTime () == 0.75 )
timer:setCurve ( follower )                 -- no curve: the timer keeps none
timer:setCurve ( nil )
assert ( timer.getTime ( follower ) == nil )
