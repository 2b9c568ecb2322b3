----------------------------------------------------------------
-- What the scenario scripts share. A scenario is a small moment of a game,
-- run by the game program from the repository's root: it opens a window,
-- plays its moment in a coroutine one simulation step a frame, checks what
-- the player would see (grabbed frames) or hear, prints "NAME: passed" and
-- ends the game. A failed check prints "FAIL: ..." and ends the program with
-- status 1.
--
-- The window is SIZE x SIZE pixels; a window layer's world has its origin
-- in the middle, one unit a pixel, y up: world (x, y) is pixel
-- (SIZE / 2 + x, SIZE / 2 - y), pixel rows counted from the top.
----------------------------------------------------------------

game = {}
game.SIZE = 128

local ffi = require "ffi"
local look = dofile ( "Data/Scripts/look.lua" )

function game.fail ( what, ... )
	print ( "FAIL: " .. string.format ( what, ... ))
	os.exit ( 1 )
end

function game.check ( ok, what, ... )
	if not ok then game.fail ( what, ... ) end
end

----------------------------------------------------------------
-- the frame loop

-- Opens the window with fixed loop flags (one step a frame) and runs the
-- moment in a coroutine; an error in it fails the scenario, its end passes it.
function game.play ( name, moment )
	KGESim.openWindow ( name, game.SIZE, game.SIZE )
	KGESim.clearLoopFlags ()
	KGESim.setLoopFlags ( KGESim.LOOP_FLAGS_FIXED )
	KGEGfxDevice.setClearColor ( 0, 0, 0, 1 )
	-- the game's own logic runs as an interface action under a root of that
	-- type, which a pause of the gameplay leaves running
	KGEActionMgr.getRoot ():setType ( KGEAction.ACTIONTYPE_UI )
	local director = KGECoroutine.new ()
	director:setType ( KGEAction.ACTIONTYPE_UI )
	director:run ( function ()
		local ok, err = xpcall ( moment, debug.traceback )
		if not ok then game.fail ( "%s: %s", name, tostring ( err )) end
		print ( name .. ": passed" )
		KGESim.exit ()
	end )
end

function game.frames ( count )
	for _ = 1, count or 1 do
		coroutine.yield ()
	end
end

-- Frames until the condition holds; more than the limit fails.
function game.waitFor ( condition, limit, what )
	for _ = 1, limit do
		if condition () then return end
		coroutine.yield ()
	end
	if not condition () then game.fail ( "%s: not after %d frames", what, limit ) end
end

----------------------------------------------------------------
-- layers and frames

function game.viewport ()
	local viewport = KGEViewport.new ()
	viewport:setSize ( game.SIZE, game.SIZE )
	viewport:setScale ( game.SIZE, game.SIZE )
	return viewport
end

-- A layer over the window (of the class given, KGELayer by default).
function game.layer ( class )
	local layer = ( class or KGELayer ).new ()
	layer:setViewport ( game.viewport ())
	return layer
end

-- The next frame drawn, grabbed.
function game.grab ()
	local image, taken = KGEImage.new (), false
	KGERenderMgr.grabNextFrame ( image, function () taken = true end )
	game.waitFor ( function () return taken end, 10, "the frame grab" )
	return image
end

-- The pixel at world (x, y) as integers 0 to 255.
function game.pixel ( image, x, y )
	local r, g, b = image:getRGBA ( game.SIZE / 2 + x, game.SIZE / 2 - y )
	return math.floor ( r * 255 + 0.5 ), math.floor ( g * 255 + 0.5 ), math.floor ( b * 255 + 0.5 )
end

local function near ( r, g, b, want, tolerance )
	return math.abs ( r - want [ 1 ]) <= tolerance and math.abs ( g - want [ 2 ]) <= tolerance and math.abs ( b - want [ 3 ]) <= tolerance
end

-- The pixel at world (x, y) is the colour { r, g, b } (0 to 255, within 8).
function game.expectColor ( image, x, y, want, what )
	local r, g, b = game.pixel ( image, x, y )
	game.check ( near ( r, g, b, want, 8 ), "%s: pixel at (%d, %d) is %d %d %d, wanted %d %d %d", what, x, y, r, g, b, want [ 1 ], want [ 2 ], want [ 3 ])
end

-- How many pixels of the world rectangle (corners included) are the colour
-- { r, g, b } within the tolerance (8 when not given).
function game.countColor ( image, x0, y0, x1, y1, want, tolerance )
	local count = 0
	for y = y0, y1 do
		for x = x0, x1 do
			local r, g, b = game.pixel ( image, x, y )
			if near ( r, g, b, want, tolerance or 8 ) then count = count + 1 end
		end
	end
	return count
end

-- A texture of one colour (0 to 1 each).
function game.solidTexture ( r, g, b )
	local image = KGEImage.new ()
	image:init ( 4, 4 )
	image:fillRect ( 0, 0, 4, 4, r, g, b, 1 )
	local texture = KGETexture.new ()
	texture:load ( image )
	return texture
end

-- A prop showing a square of the given size and colour (0 to 1 each).
function game.block ( size, r, g, b )
	local deck = KGEGfxQuad2D.new ()
	deck:setTexture ( game.solidTexture ( r, g, b ))
	deck:setRect ( -size / 2, -size / 2, size / 2, size / 2 )
	local prop = KGEProp.new ()
	prop:setDeck ( deck )
	return prop
end

----------------------------------------------------------------
-- the game's own assets (Data/)

-- A text style in the game's pixel font.
game.textStyle = look.textStyle

-- A text box in a window layer (y up, so drawn flipped) over the world
-- rectangle, in the default style given.
function game.textBox ( left, top, right, bottom, style )
	local box = KGETextBox.new ()
	box:setStyle ( style )
	box:setRect ( left, top, right, bottom )
	box:setYFlip ( true )
	return box
end

-- The figure of Data/Meshes: a rig of a body on its root joint and an arm
-- on its shoulder joint, posed by a controller of the given number of layer
-- slots over its rest pose, drawn in one flat colour a subset by a shader
-- that takes the light state's top gradient colour as a tint. Answers the
-- mesh and its controller; the root transform is the caller's to keep.
local rig, shader
function game.figure ( root, layers, bodyColor, armColor )
	if not rig then
		rig = QNRigData.new ()
		rig:load ( "Data/Meshes/figure.rig" )
		shader = KGEShader.new ()
		shader:load ( [[
attribute vec4 position;
attribute vec2 uv;
attribute vec2 joints;
attribute vec2 weights;
uniform mat4 transform;
uniform vec4 ucolor;
uniform mat4 bones [ 50 ];
uniform vec4 g_vGradientLightColorTopWidth;
varying vec4 colorVarying;
void main () {
	vec4 p = vec4 ( position.xyz, 1.0 );
	vec3 skinned = weights.x * ( bones [ int ( joints.x )] * p ).xyz + weights.y * ( bones [ int ( joints.y )] * p ).xyz;
	gl_Position = vec4 ( skinned, 1.0 ) * transform;
	colorVarying = vec4 ( ucolor.rgb * g_vGradientLightColorTopWidth.rgb, 1.0 );
}
]], [[
varying vec4 colorVarying;
void main () {
	gl_FragColor = colorVarying;
}
]] )
		for i, attribute in ipairs { "position", "uv", "joints", "weights" } do
			shader:setVertexAttribute ( i, attribute )
		end
		shader:reserveUniforms ( 4 )
		shader:declareUniform ( 1, "transform", KGEShader.UNIFORM_WORLD_VIEW_PROJ )
		shader:declareUniform ( 2, "ucolor", KGEShader.UNIFORM_PEN_COLOR )
		shader:declareUniform ( 3, "bones", KGEShader.UNIFORM_BONES )
		shader:declareUniform ( 4, "g_vGradientLightColorTopWidth", KGEShader.UNIFORM_VEC4 )
	end
	local function material ( color )
		local m = KGEMaterial.new ()
		m:setShader ( shader )
		m:setColor ( color [ 1 ], color [ 2 ], color [ 3 ], 1 )
		return m
	end
	local white = game.solidTexture ( 1, 1, 1 )
	local controller = QNAnimController.new ()
	controller:initJointHierarchy ( rig )
	controller:reserveLayers ( layers )
	local mesh = QNDynamicMesh.new ()
	mesh:setAnimController ( controller )
	mesh:setRigData ( rig )
	controller:setRootTransform ( root )
	controller:initRestPose ( 1, mesh )
	mesh:setSubsetAppearance {{ white, material ( bodyColor )}, { white, material ( armColor )}}
	controller:start ()
	mesh:start ()
	return mesh, controller
end

-- The material of the game's particle shader (Data/Shaders), which draws
-- each particle as a soft dot of its colour.
game.sparkMaterial = look.sparkMaterial

local line = look.line

-- Sparks rising from a point, in one colour (0 to 1 each), a particle
-- effect's parameter set.
function game.sparks ( r, g, b )
	local P = QNParticleSystemData
	local data = P.new ()
	data:setValue ( P.EMITTER_DURATION, P.kDURATION_Infinite )
	data:setValue ( P.EMITTER_TYPE, P.kEMITTER_Point )
	data:setValue ( P.DURATION, 1 )
	data:setValue ( P.RATE, line ( 40, 40 ))
	data:setValue ( P.LIFETIME, line ( 0.5, 0.5 ))
	data:setValue ( P.GLOBAL_FORCE_Y, line ( 0.2, 0.2 ))
	data:setValue ( P.SIZE, line ( 8 / 300, 8 / 300 ))
	data:setValue ( P.Y_SCALE_FACTOR, line ( 1, 1 ))
	data:setValue ( P.COLOR_R, line ( r, r ))
	data:setValue ( P.COLOR_G, line ( g, g ))
	data:setValue ( P.COLOR_B, line ( b, b ))
	data:setValue ( P.ALPHA, line ( 1, 1 ))
	data:setValue ( P.MATERIAL, game.sparkMaterial ())
	return data
end

----------------------------------------------------------------
-- input: keys pressed on the display's keyboard (the XTest extension), so
-- that they reach the game as a player's do, through the window

ffi.cdef [[
typedef struct _XDisplay Display;
Display* XOpenDisplay ( const char* name );
int XFlush ( Display* display );
unsigned char XKeysymToKeycode ( Display* display, unsigned long keysym );
int XTestFakeKeyEvent ( Display* display, unsigned int keycode, int isPress, unsigned long delay );
int XTestFakeMotionEvent ( Display* display, int screen, int x, int y, unsigned long delay );
]]

local x11, xtest, display
-- The game's window stands where the host puts it on a display without a
-- window manager, whose keyboard follows the pointer.
local WINDOW_X, WINDOW_Y = 180, 100

-- Presses and lets go of the key of an X key symbol (a character's code for
-- letters, digits and the space).
function game.pressKey ( keysym )
	if not display then
		x11 = ffi.load ( "libX11.so.6" )
		xtest = ffi.load ( "libXtst.so.6" )
		display = x11.XOpenDisplay ( nil )
		game.check ( display ~= nil, "the display for key presses" )
	end
	xtest.XTestFakeMotionEvent ( display, -1, WINDOW_X + game.SIZE / 2, WINDOW_Y + game.SIZE / 2, 0 )
	local code = x11.XKeysymToKeycode ( display, keysym )
	game.check ( code ~= 0, "no key code for key symbol %d", keysym )
	xtest.XTestFakeKeyEvent ( display, code, 1, 0 )
	xtest.XTestFakeKeyEvent ( display, code, 0, 0 )
	x11.XFlush ( display )
end
