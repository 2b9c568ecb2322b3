-- The "IO Thread" cannot start (the test has the platform refuse threads):
-- a save and a load fail, each named in a line of its own (the test reads
-- them), and their callbacks still run in a later frame. The save writes
-- nothing; the load leaves the buffer's bytes.

FRAMES = 3

local called = {}

local lost = KGEDataBuffer.new ()
lost:setString ( "never written" )
lost:saveAsync ( "lost.bin" ):setCallback ( function () called.save = true end )

local kept = KGEDataBuffer.new ()
kept:setString ( "earlier" )
kept:loadAsync ( "text.txt" ):setCallback ( function ( buffer ) called.load = buffer:getString () end )

function check ()
	if not called.save then return false, "the failed save did not call back" end
	if called.load ~= "earlier" then return false, "the failed load: " .. tostring ( called.load ) end
	if io.open ( "lost.bin" ) then return false, "the failed save wrote its file" end
	return true
end
