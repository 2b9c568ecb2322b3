-- A layer that draws into a frame buffer, and a later layer that shows the
-- frame buffer as the texture of a sprite over the whole window.

local red = solidImage ( 1, 0, 0 )

-- 32 x 32 pixels, cleared to green; a red square in its upper right quarter
local buffer = KGEFrameBuffer.new ()
buffer:init ( 32, 32 )
buffer:setClearColor ( 0, 1, 0, 1 )

local viewport = KGEViewport.new ()
viewport:setSize ( 32, 32 )
viewport:setScale ( 32, 32 )
local offscreen = KGELayer.new ()
offscreen:setViewport ( viewport )
offscreen:setFrameBuffer ( buffer )
-- the viewport is used as it is: moving the layer does not move it
offscreen:setLoc ( 100, 100 )
sprite ( offscreen, red, 8, 8, 16 )
KGERenderMgr.pushRenderPass ( offscreen )

local shown = windowLayer ()
local _, screen = sprite ( shown, buffer, 0, 0, 64 )
-- a frame buffer's rows run from the bottom
screen:setUVRect ( 0, 0, 1, 1 )

frames ( 1 )
local frame = grab ()
expectColor ( frame, 48, 16, 255, 0, 0, 'red quarter' )
expectColor ( frame, 16, 16, 0, 255, 0, 'upper left' )
expectColor ( frame, 16, 48, 0, 255, 0, 'lower left' )
expectColor ( frame, 48, 48, 0, 255, 0, 'lower right' )

-- a frame buffer that renders every other frame keeps what it drew
buffer:setRenderFrequency ( 2 )
for i = 1, 3 do
	expectColor ( grab (), 48, 16, 255, 0, 0, 'kept frame ' .. i )
end
