-- A scene doing in each frame what a game's frames do, for the engine's
-- allocations failed on purpose (allocation_failures.sh): props in a layer,
-- eased and drawn, one following a transform through its parent link that a
-- coroutine turns, and a timer's listener setting a text box's text and
-- asking a save every frame. One step a frame, as fast as frames come; the
-- game leaves by itself, with status 0, at frame LAST. DATA is the sample game's folder,
-- whose font the text box uses; TITLE the window's title.
KGESim.openWindow ( TITLE, 96, 64 )
KGESim.setStep ( 1 / 500 )
KGESim.clearLoopFlags ()
KGESim.setLoopFlags ( KGESim.LOOP_FLAGS_FIXED )

local viewport = KGEViewport.new ()
viewport:setSize ( 96, 64 )
viewport:setScale ( 96, 64 )
local layer = KGELayer2D.new ()
layer:setViewport ( viewport )
KGESim.pushRenderPass ( layer )

local deck = KGEGfxQuad2D.new ()
deck:setRect ( -2, -2, 2, 2 )
local props = {}
for i = 1, 16 do
	local prop = KGEProp2D.new ()
	prop:setDeck ( deck )
	prop:setLoc ( i * 5 - 40, 0 )
	layer:insertProp ( prop )
	props [ i ] = prop
end
local anchor = KGETransform2D.new ()
props [ 1 ]:setParent ( anchor )

local font = KGEFont.new ()
font:loadFromBMFont ( DATA .. "/Fonts/pixel5x7.fnt" )
local style = KGETextStyle.new ()
style:setFont ( font )
style:setSize ( 7 )
local box = KGETextBox.new ()
box:setStyle ( style )
box:setRect ( -40, 10, 40, 30 )
layer:insertProp ( box )

local save = KGEDataBuffer.new ()
save:setString ( string.rep ( "S", 1024 ))

-- The frame's work, in a timer's listener: a failure ends one call, and
-- the next frame's runs again. Each save asked is said once the call
-- returned, so the run's check knows it was asked: it must then be
-- written, or named.
local frame = 0
local timer = KGETimer.new ()
timer:setSpan ( 1 / 500 )
timer:setMode ( KGETimer.LOOP )
timer:setListener ( KGETimer.EVENT_TIMER_LOOP, function ()
	frame = frame + 1
	if frame >= LAST then
		print ( "frames went on" )
		KGESim.exit ()
	end
	box:setString ( "frame " .. frame )
	props [ frame % #props + 1 ]:moveLoc ( 1, 1, 0.02 )
	if frame < LAST - 10 then
		local name = "saved_" .. frame .. ".bin"
		save:saveAsync ( name )
		io.stdout:write ( "save asked ", name, "\n" )
	end
end )
timer:start ()

-- A coroutine turning the transform the first prop follows; it ends, as
-- any, when its step fails.
KGECoroutine.new ():run ( function ()
	while true do
		anchor:moveRot ( 5, 0.02 )
		coroutine.yield ()
	end
end )
