-- The sample game: grows with the engine.
--
-- Live reload ("-e") runs this file again each time it is saved. What must
-- exist once (the window, the scene, the coroutines, the callbacks) is made
-- in the guarded set-up at the end; the functions in `sample` above it are
-- what a reload replaces, and the set-up calls them through the table.
sample = sample or {}

local ESCAPE = 27

function sample.keyName ( key )
	for name, code in pairs ( KGEKeyboardSensor ) do
		if code == key and type ( name ) == "string" and name:match ( "^%u[%u%d_]*$" ) then
			return name
		end
	end
	if key > 32 and key < 127 then
		return string.format ( "'%c'", key )
	end
	return tostring ( key )
end

function sample.onKey ( key, down )
	print ( string.format ( "key %s %s", sample.keyName ( key ), down and "down" or "up" ))
	if key == ESCAPE and down then
		print ( GAME_TITLE .. ": bye" )
		KGESim.exit ()
	end
end

function sample.onButton ( name, down )
	if down then
		local x, y = KGEInputMgr.device.pointer:getLoc ()
		print ( string.format ( "%s at %d, %d", name, x, y ))
		if sample.soundOn then KGEFmodEventMgr.playEvent2D ( "sample/ui/click" ) end
	end
end

if sample.started then return end
sample.started = true

print ( GAME_TITLE .. ": engine started" )

KGESim.openWindow ( GAME_TITLE, WINDOW_WIDTH, WINDOW_HEIGHT )
print ( string.format ( "%s: window %dx%d, %d steps a second",
	GAME_TITLE,
	KGEEnvironment.horizontalResolution or 0,
	KGEEnvironment.verticalResolution or 0,
	math.floor ( 1 / KGESim.getStep () + 0.5 )))
print ( GAME_TITLE .. ": press keys or click in the window; Escape quits" )

----------------------------------------------------------------
-- the scene: one layer seen through a camera, sprites from the game's own
-- textures (Data/Textures, written by make_textures.py) moving under actions
KGEGfxDevice.setClearColor ( 0.45, 0.7, 0.95, 1 )

local viewport = KGEViewport.new ()
viewport:setSize ( WINDOW_WIDTH, WINDOW_HEIGHT )
viewport:setScale ( WINDOW_WIDTH, WINDOW_HEIGHT )

local camera = KGECamera2D.new ()
local layer = KGELayer2D.new ()
layer:setViewport ( viewport )
layer:setCamera ( camera )
KGERenderMgr.pushRenderPass ( layer )

local function quad ( texture, width, height )
	local deck = KGEGfxQuad2D.new ()
	deck:setTexture ( "Data/Textures/" .. texture )
	deck:setRect ( -width / 2, -height / 2, width / 2, height / 2 )
	return deck
end

-- higher priorities draw later, on top
local function sprite ( deck, x, y, priority )
	local prop = KGEProp2D.new ()
	prop:setDeck ( deck )
	prop:setLoc ( x, y )
	prop:setPriority ( priority )
	layer:insertProp ( prop )
	return prop
end

local sun = sprite ( quad ( "sun.png", 112, 112 ), 200, 140, 1 )
sun:moveRot ( -360, 20, KGEEaseType.LINEAR )

local cloudDeck = quad ( "cloud.png", 128, 64 )
for i, at in ipairs {{ -260, 150 }, { 60, 190 }, { 330, 110 }} do
	local cloud = sprite ( cloudDeck, at [ 1 ], at [ 2 ], 2 )
	cloud:moveLoc ( 40 * i, 0, 20, KGEEaseType.LINEAR )
end

-- the ground: a grid of 48 x 48 tiles, wider than the window so the camera
-- never sees its end
local ground = KGEGrid.new ()
ground:initRectGrid ( 24, 2, 48, 48 )
ground:fill ( 1 )
local groundProp = sprite ( quad ( "ground.png", 1, 1 ), -576, -240, 3 )
groundProp:setGrid ( ground )

-- balls bouncing on the ground, each at its own pace and colour
local ballDeck = quad ( "ball.png", 40, 40 )
local colors = {{ 1, 0.3, 0.3 }, { 1, 0.8, 0.2 }, { 0.3, 0.9, 0.4 }, { 0.3, 0.6, 1 }, { 0.8, 0.4, 1 }, { 1, 0.55, 0.1 }}
for i, color in ipairs ( colors ) do
	local x = -300 + ( i - 1 ) * 120
	local ball = sprite ( ballDeck, x, -124, 4 )
	ball:setColor ( color [ 1 ], color [ 2 ], color [ 3 ], 1 )
	local rise = 0.4 + 0.1 * i
	KGECoroutine.new ():run ( function ()
		while true do
			KGECoroutine.blockOnAction ( ball:seekLoc ( x, -124 + 60 + 25 * i, rise, KGEEaseType.EASE_OUT ))
			KGECoroutine.blockOnAction ( ball:seekLoc ( x, -124, rise, KGEEaseType.EASE_IN ))
		end
	end )
end

local look = dofile ( "Data/Scripts/look.lua" )

-- a fire between the balls: a particle effect (QNEffects) whose sparks rise
-- from one point, turning from yellow to red as they fade and shrink. Its
-- particles are drawn by the shader in Data/Shaders, which spreads each
-- particle over a soft dot of its size; distances of the effect are in
-- particle units, a 300th of the layer's.
local line = look.line

local sparkMaterial = look.sparkMaterial ()

local P = QNParticleSystemData
local fire = P.new ()
fire:setDebugName ( "sample fire" )
fire:setValue ( P.EMITTER_DURATION, P.kDURATION_Infinite )
fire:setValue ( P.EMITTER_TYPE, P.kEMITTER_Point )
fire:setValue ( P.DURATION, 1 )
fire:setValue ( P.RATE, line ( 40, 40 ))
fire:setValue ( P.LIFETIME, line ( 1.5, 1.5 ))
fire:setValue ( P.GLOBAL_FORCE_Y, line ( 0.4, 0.4 ))
fire:setValue ( P.ROTATION_SPEED, line ( 90, 90 ))
fire:setValue ( P.SIZE, line ( 36 / 300, 8 / 300 ))
fire:setValue ( P.Y_SCALE_FACTOR, line ( 1, 1 ))
fire:setValue ( P.COLOR_R, line ( 1, 1 ))
fire:setValue ( P.COLOR_G, line ( 0.9, 0.2 ))
fire:setValue ( P.COLOR_B, line ( 0.3, 0 ))
fire:setValue ( P.ALPHA, line ( 0.6, 0 ))
fire:setValue ( P.MATERIAL, sparkMaterial )

local fireProp = QNParticleSystem.new ()
fireProp:initParticleSystem ( fire )
fireProp:setLoc ( 0, -130 )
fireProp:setPriority ( 5 )
layer:insertProp ( fireProp )
fireProp:start ()

-- the camera pans to the right and back
KGECoroutine.new ():run ( function ()
	while true do
		KGECoroutine.blockOnAction ( camera:seekLoc ( 120, 0, 6, KGEEaseType.SMOOTH ))
		KGECoroutine.blockOnAction ( camera:seekLoc ( -120, 0, 6, KGEEaseType.SMOOTH ))
	end
end )

----------------------------------------------------------------
-- text: a box of styled text in the game's pixel font (Data/Fonts, written
-- by make_font.py), spooled a page at a time. It sits in a layer of its own
-- without a camera, drawn after the scene, so it stays put while the scene
-- pans. The layer's y grows upward and text lays out downward, so the box is
-- drawn flipped.
local textLayer = KGELayer2D.new ()
textLayer:setViewport ( viewport )
KGERenderMgr.pushRenderPass ( textLayer )

local textStyle = look.textStyle

local textBox = KGETextBox.new ()
textBox:setStyle ( textStyle ( 16, 1, 1, 1 ))
textBox:setStyle ( "title", textStyle ( 24, 1, 0.85, 0.2 ))
textBox:setRect ( -300, 110, 140, 230 )
textBox:setYFlip ( true )
textBox:setLineSpacing ( 4 )
textBox:setDropShadow ( 2, -2, 0, 0, 0, 0.6 )
textBox:setPriority ( 5 )
textLayer:insertProp ( textBox )
textBox:setString ( "<title>Kavo sample</>\n"
	.. "Text boxes lay out <c:f80>styled</> text in a <c:6cf>frame</>, "
	.. "one page at a time, and reveal it character by character. "
	.. "Every page waits two seconds before the next; after the last "
	.. "the first comes round again." )
textBox:setHighlight ( 7, 6, 0.4, 1, 0.4 )

KGECoroutine.new ():run ( function ()
	while true do
		KGECoroutine.blockOnAction ( textBox:spool ())
		for step = 1, math.floor ( 2 / KGESim.getStep () + 0.5 ) do
			coroutine.yield ()
		end
		textBox:nextPage ( false )
	end
end )

----------------------------------------------------------------
-- an animated figure: a rig and a clip of the game's own (Data/Meshes,
-- written by make_meshes.py), posed by an animation controller and drawn
-- by a dynamic mesh with the skinning shader of Data/Shaders
local figureRig = QNRigData.new ()
figureRig:load ( "Data/Meshes/figure.rig" )
local wave = QNAnimData.new ()
wave:load ( "Data/Meshes/wave.anm" )

local figureShader = KGEShader.new ()
figureShader:load ( "Data/Shaders/skinned.vsh", "Data/Shaders/skinned.fsh", true )
for i, attribute in ipairs { "position", "uv", "joints", "weights" } do
	figureShader:setVertexAttribute ( i, attribute )
end
figureShader:reserveUniforms ( 3 )
figureShader:declareUniform ( 1, "transform", KGEShader.UNIFORM_WORLD_VIEW_PROJ )
figureShader:declareUniform ( 2, "ucolor", KGEShader.UNIFORM_PEN_COLOR )
figureShader:declareUniform ( 3, "bones", KGEShader.UNIFORM_BONES )

local function figureMaterial ( r, g, b )
	local material = KGEMaterial.new ()
	material:setShader ( figureShader )
	material:setColor ( r, g, b, 1 )
	return material
end

local figureTexture = KGETexture.new ()
figureTexture:load ( "Data/Textures/ball.png" )

-- the controller holds its root transform weakly: the sample table keeps it
sample.figureFeet = sample.figureFeet or KGETransform.new ()
local feet = sample.figureFeet
feet:setLoc ( -120, -144 )
feet:forceUpdate ()
local figureController = QNAnimController.new ()
figureController:initJointHierarchy ( figureRig )
figureController:reserveLayers ( 2 )
figureController:initRestPose ( 0 )

local figure = QNDynamicMesh.new ()
figure:setName ( "figure" )
figure:setAnimController ( figureController )
figure:setRigData ( figureRig )
-- the pose when the rig is bound is the bind pose: the root moves and the
-- clip plays after it
figureController:setRootTransform ( feet )
figureController:addLayerAndTracks {{ "wave", wave, 2, 0, QNAnimController.PRIORITY_NORMAL, false }}
figureController:start ()
figure:setSubsetAppearance {{ figureTexture, figureMaterial ( 0.25, 0.35, 0.8 )}, { figureTexture, figureMaterial ( 0.95, 0.7, 0.3 )}}
figure:setPriority ( 5 )
figure:start ()
layer:insertProp ( figure )

----------------------------------------------------------------
-- sound: the sample project's chime at start, a click for every mouse click
sample.soundOn = KGEFmodEventMgr.init {} and KGEFmodEventMgr.loadProject ( "Data/Audio/sample.json" )
if sample.soundOn then
	local chime = KGEFmodEventMgr.playEvent2D ( "sample/ui/chime" )
	print ( string.format ( "%s: sound on, %s playing for %.1f s", GAME_TITLE,
		chime and chime:getName () or "nothing", KGEFmodEventMgr.getEventDuration ( "sample/ui/chime" )))
else
	print ( GAME_TITLE .. ": sound not available" )
end

----------------------------------------------------------------
-- input echo
local device = KGEInputMgr.device
device.keyboard:setCallback ( function ( key, down ) sample.onKey ( key, down ) end )
for _, name in ipairs { "mouseLeft", "mouseMiddle", "mouseRight", "mouseScrollUp", "mouseScrollDown" } do
	device [ name ]:setCallback ( function ( down ) sample.onButton ( name, down ) end )
end

----------------------------------------------------------------
-- a heartbeat, so a run without input still shows the frames going by
KGECoroutine.new ():run ( function ()
	local seconds = 0
	while true do
		for step = 1, math.floor ( 1 / KGESim.getStep () + 0.5 ) do
			coroutine.yield ()
		end
		seconds = seconds + 1
		print ( string.format ( "%s: %d s, %d frames", GAME_TITLE, seconds, KGESim.getElapsedFrames ()))
		if EXIT_AFTER_SECONDS and seconds >= EXIT_AFTER_SECONDS then
			KGESim.exit ()
		end
	end
end )
