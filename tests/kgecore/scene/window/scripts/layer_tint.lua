-- Colours a layer gives what it draws: its own colour tints its props, the
-- device's tint colour only where the layer asks for it, and debug lines
-- are drawn untinted after the props.

local white = solidImage ( 1, 1, 1 )
local layer = windowLayer ()
local prop = sprite ( layer, white, 0, 0, 32 )

frames ( 1 )
expectColor ( grab (), 32, 32, 255, 255, 255, 'untinted' )

layer:setColor ( 0, 1, 0, 1 )
frames ( 1 )
expectColor ( grab (), 32, 32, 0, 255, 0, 'layer colour' )

-- the device's tint applies only to layers that enable it
KGEGfxDevice.setTintColor ( 0, 0, 1, 1 )
expectColor ( grab (), 32, 32, 0, 255, 0, 'tint not enabled' )
layer:setColor ( 1, 1, 1, 1 )
layer:enableGlobalTintColor ()
frames ( 1 )
expectColor ( grab (), 32, 32, 0, 0, 255, 'tint enabled' )
layer:enableGlobalTintColor ( false )
KGEGfxDevice.setTintColor ( 1, 1, 1, 1 )

-- world bounds in red, drawn after the props and not tinted by the layer
layer:setColor ( 0, 1, 0, 1 )
KGEDebugLines.setStyle ( KGEDebugLines.PROP_WORLD_BOUNDS, 1, 1, 0, 0, 1 )
layer:showDebugLines ()
frames ( 1 )
local frame = grab ()
expectColor ( frame, 32, 32, 0, 255, 0, 'inside the outline' )
local edge = 0
for x = 14, 18 do
	local r, g = pixel ( frame, x, 32 )
	if r > 200 and g < 60 then edge = edge + 1 end
end
assert ( edge > 0, 'no red outline at the left edge of the sprite' )
layer:showDebugLines ( false )
frame = grab ()
local r = pixel ( frame, 16, 32 )
assert ( r < 60, 'an outline without debug lines' )
