-- Helpers of the animation scripts.

-- Records a timer's events as words: BEGIN0, END0, LOOP1 (with the times
-- executed), K2 (a key, counted from 1) and STOP.
function record ( timer )
	log = {}
	local function add ( word ) log [ #log + 1 ] = word end
	timer:setListener ( KGETimer.EVENT_TIMER_BEGIN_SPAN, function ( t, n ) add ( 'BEGIN' .. n ) end )
	timer:setListener ( KGETimer.EVENT_TIMER_END_SPAN, function ( t, n ) add ( 'END' .. n ) end )
	timer:setListener ( KGETimer.EVENT_TIMER_LOOP, function ( t, n ) add ( 'LOOP' .. n ) end )
	timer:setListener ( KGETimer.EVENT_TIMER_KEYFRAME, function ( t, key, n, time, value )
		assert ( t == timer and value == time * 10 )
		add ( 'K' .. key )
	end )
	timer:setListener ( KGETimer.EVENT_STOP, function () add ( 'STOP' ) end )
end

-- The words recorded since the last call.
function events ()
	local text = table.concat ( log, ' ' )
	log = {}
	return text
end

-- A started timer over a span with keys (none when keys is empty), after
-- its first, zero-length update.
function startTimer ( mode, first, last, keys )
	local timer = KGETimer.new ()
	timer:setSpan ( first, last )
	timer:setMode ( mode )
	if #keys > 0 then
		local curve = TestCurve.new ()
		curve:setKeys ( unpack ( keys ))
		timer:setCurve ( curve )
	end
	record ( timer )
	timer:start ()
	step ( 0 )
	return timer
end

function near ( a, b, tolerance )
	return math.abs ( a - b ) <= ( tolerance or 1e-5 )
end
