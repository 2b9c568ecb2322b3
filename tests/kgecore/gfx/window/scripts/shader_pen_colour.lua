-- Props sharing a shader that colours its pixels by the pen colour alone:
-- each prop shows its own colour, whether the props follow one another in
-- one batch or stand apart, and a pen that does not change draws them all
-- in one call. The world spans -32 to 32 (one unit a pixel, y up).

local shader = penShader ()

-- one deck, so that nothing but the colour sets the props apart
local deck = KGEGfxQuad2D.new ()
deck:setTexture ( solidImage ( 1, 1, 1 ))
deck:setRect ( -4, -4, 4, 4 )

-- Props at the given places and colours (0 to 1 each), in one layer.
local function drawProps ( props )
	local layer = windowLayer ()
	for i, p in ipairs ( props ) do
		local prop = KGEProp.new ()
		prop:setDeck ( deck )
		prop:setShader ( shader )
		prop:setPriority ( i )
		prop:setLoc ( p.x, p.y )
		prop:setColor ( p.r, p.g, p.b, 1 )
		layer:insertProp ( prop )
	end
	frames ( 1 )
	local image = grab ()
	local draws = KGERenderMgr.getPerformanceDrawCount ()
	KGERenderMgr.clearRenderStack ()
	return image, draws
end

-- window pixel of a world point
local function at ( x, y ) return x + 32, 32 - y end

local image = drawProps {
	{ x = -16, y = 0, r = 1, g = 0, b = 0 },
	{ x = 16, y = 0, r = 0, g = 0, b = 1 },
}
local x, y = at ( -16, 0 )
expectColor ( image, x, y, 255, 0, 0, 'the red prop before the blue one' )
x, y = at ( 16, 0 )
expectColor ( image, x, y, 0, 0, 255, 'the blue prop after the red one' )

-- three props, the middle one's colour differing: each keeps its own
image = drawProps {
	{ x = -20, y = 16, r = 0, g = 1, b = 0 },
	{ x = 0, y = 16, r = 1, g = 1, b = 0 },
	{ x = 20, y = 16, r = 0, g = 1, b = 0 },
}
for _, p in ipairs {{ -20, 0, 255, 0 }, { 0, 255, 255, 0 }, { 20, 0, 255, 0 }} do
	x, y = at ( p [ 1 ], 16 )
	expectColor ( image, x, y, p [ 2 ], p [ 3 ], p [ 4 ], 'prop at ' .. p [ 1 ])
end

-- props of one colour share one draw
local draws
image, draws = drawProps {
	{ x = -20, y = -16, r = 1, g = 0, b = 1 },
	{ x = 0, y = -16, r = 1, g = 0, b = 1 },
	{ x = 20, y = -16, r = 1, g = 0, b = 1 },
}
x, y = at ( 20, -16 )
expectColor ( image, x, y, 255, 0, 255, 'the last of three props of one colour' )
if draws ~= 1 then
	error ( string.format ( 'three props of one colour took %d draws', draws ))
end
