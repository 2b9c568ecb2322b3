-- A skinned mesh of the rig at RIG_PATH (written by the test) in a window
-- layer, one unit a pixel, y up: world (x, y) is pixel (32 + x, 32 - y).
-- Joint 1 "root" at the origin, joint 2 "arm" under it at the origin; the
-- mesh has subset 1 "body", a square from (-20, -8) to (-4, 8) on skin
-- joint 1, and subset 2 "arm", a square from (4, -8) to (20, 8) on skin
-- joint 2. The rig at MANY_PATH has 51 joints, more than a shader's
-- palette holds, and the same squares on skin joints 2 and 51. The clip at
-- CLIP_PATH shows subset 2 of mesh 1 until t = 0.5, then hides it. The test then
-- counts the draw calls of the meshes it finds in the globals drawn (one
-- batch) and split (two), and the lighting uniforms of meshShader.

local VERTEX = [[
attribute vec4 position;
attribute vec2 uv;
attribute vec2 joints;
attribute vec2 weights;
uniform mat4 transform;
uniform vec4 ucolor;
uniform mat4 bones [ 50 ];
uniform vec4 g_vGradientLightColorTopWidth;
uniform vec3 g_vRimLightColor;
varying vec4 colorVarying;
varying vec2 uvVarying;
void main () {
	vec4 p = vec4 ( position.xyz, 1.0 );
	vec3 skinned = weights.x * ( bones [ int ( joints.x )] * p ).xyz + weights.y * ( bones [ int ( joints.y )] * p ).xyz;
	gl_Position = vec4 ( skinned, 1.0 ) * transform;
	uvVarying = uv;
	colorVarying = ucolor + 0.0 * ( g_vGradientLightColorTopWidth + vec4 ( g_vRimLightColor, 0.0 ));
}
]]

local FRAGMENT = [[
uniform sampler2D sampler;
varying vec4 colorVarying;
varying vec2 uvVarying;
void main () {
	gl_FragColor = texture2D ( sampler, uvVarying ) * colorVarying;
}
]]

local function skinShader ()
	local shader = KGEShader.new ()
	shader:load ( VERTEX, FRAGMENT )
	shader:setVertexAttribute ( 1, 'position' )
	shader:setVertexAttribute ( 2, 'uv' )
	shader:setVertexAttribute ( 3, 'joints' )
	shader:setVertexAttribute ( 4, 'weights' )
	shader:reserveUniforms ( 5 )
	shader:declareUniform ( 1, 'transform', KGEShader.UNIFORM_WORLD_VIEW_PROJ )
	shader:declareUniform ( 2, 'ucolor', KGEShader.UNIFORM_PEN_COLOR )
	shader:declareUniform ( 3, 'bones', KGEShader.UNIFORM_BONES )
	shader:declareUniform ( 4, 'g_vGradientLightColorTopWidth', KGEShader.UNIFORM_VEC4 )
	shader:declareUniform ( 5, 'g_vRimLightColor', KGEShader.UNIFORM_VEC3 )
	return shader
end

meshShader = skinShader ()
local shader = meshShader
local function material ()
	local m = KGEMaterial.new ()
	m:setShader ( shader )
	return m
end

local function texture ( image )
	local t = KGETexture.new ()
	t:load ( image )
	return t
end
local white = texture ( solidImage ( 1, 1, 1 ))
local red = texture ( solidImage ( 1, 0, 0 ))
local layer = windowLayer ()

local rig = QNRigData.new ()
rig:load ( RIG_PATH )

-- a mesh of the rig posed by its own controller, in the layer
local function newMesh ( subsetLooks, meshRig )
	local rig = meshRig or rig
	local controller = QNAnimController.new ()
	controller:initJointHierarchy ( rig )
	controller:reserveLayers ( 1 )
	controller:initRestPose ( 0 )
	controller:start ()
	local mesh = QNDynamicMesh.new ()
	mesh:setAnimController ( controller )
	mesh:setRigData ( rig )
	mesh:setSubsetAppearance ( subsetLooks )
	mesh:start ()
	layer:insertProp ( mesh )
	return mesh, controller
end

local shared = material ()
drawn, controller = newMesh {{ white, shared }, { white, shared }}
frames ( 2 )

-- subsets: 0-based indexes and names, 1-based visibility and info
assert ( drawn:getSubsetIndex ( 'body' ) == 0, 'body is subset 0' )
assert ( drawn:getSubsetIndex ( 'arm' ) == 1, 'arm is subset 1' )
assert ( drawn:getSubsetIndex ( 'leg' ) == nil, 'no leg' )
assert ( drawn:getSubsetName ( 0 ) == 'body' and drawn:getSubsetName ( 1 ) == 'arm', 'names by 0-based index' )
assert ( drawn:getSubsetName ( 2 ) == nil, 'no third name' )
assert ( drawn:isSubsetVisible ( 1 ) and drawn:isSubsetVisible ( 2 ), 'both shown' )
assert ( not drawn:isSubsetVisible ( 3 ), 'no third subset' )
local visible, x0, y0, z0, x1, y1, z1, name = drawn:getSubsetInfo ( 2 )
assert ( visible and name == 'arm', 'info names the arm' )
assert ( x0 == 4 and y0 == -8 and x1 == 20 and y1 == 8, 'arm bounds at rest' )
assert ( drawn:getSubsetInfo ( 3 ) == nil, 'no info past the subsets' )

local frame = grab ()
expectColor ( frame, 20, 32, 255, 255, 255, 'body drawn' )
expectColor ( frame, 44, 32, 255, 255, 255, 'arm drawn' )
expectColor ( frame, 32, 32, 0, 0, 0, 'gap between them' )
expectColor ( frame, 44, 16, 0, 0, 0, 'above the arm' )

-- the arm joint lifted by 10: the arm's vertices and bounds follow it
controller:setJointLoc ( nil, 2, 0, 10, 0 )
frames ( 1 )
frame = grab ()
expectColor ( frame, 44, 16, 255, 255, 255, 'lifted arm drawn' )
expectColor ( frame, 44, 38, 0, 0, 0, 'under the lifted arm' )
expectColor ( frame, 20, 32, 255, 255, 255, 'body stays' )
visible, x0, y0, z0, x1, y1 = drawn:getSubsetInfo ( 2 )
assert ( y0 == 2 and y1 == 18, 'arm bounds carried by its dominant joint' )
x0, y0, z0, x1, y1 = drawn:getBounds ()
assert ( x0 == -20 and y0 == -8 and x1 == 20 and y1 == 18, 'mesh bounds' )

-- hiding a subset: no pixels, no bounds
drawn:showSubset ( 1, false )
assert ( not drawn:isSubsetVisible ( 1 ), 'body hidden' )
assert ( drawn:getSubsetInfo ( 1 ) == false, 'hidden info' )
frames ( 1 )
frame = grab ()
expectColor ( frame, 20, 32, 0, 0, 0, 'hidden body' )
expectColor ( frame, 44, 16, 255, 255, 255, 'arm still drawn' )
x0 = drawn:getBounds ()
assert ( x0 == 4, 'bounds without the body' )
drawn:showSubset ( 1 )

-- a mesh whose subsets differ in texture draws in two batches
split = newMesh {{ white, shared }, { red, shared }}
layer:removeProp ( drawn )
frames ( 1 )
frame = grab ()
expectColor ( frame, 20, 32, 255, 255, 255, 'split body white' )
expectColor ( frame, 44, 32, 255, 0, 0, 'split arm red' )

-- adoption: a mesh 20 higher is drawn by its owner, not by itself
local adopted, adoptedController = newMesh {{ red, shared }, { red, shared }}
adoptedController:setJointLoc ( nil, 1, 0, 20, 0 )
frames ( 1 )
frame = grab ()
expectColor ( frame, 20, 12, 255, 0, 0, 'the raised mesh draws by itself' )
split:addExternalMesh ( adopted )
frames ( 1 )
frame = grab ()
assert ( adopted:getBounds () == nil, 'an adopted mesh has no bounds of its own' )
x0, y0, z0, x1, y1 = split:getBounds ()
assert ( y0 == -8 and y1 == 28, 'the owner bounds what it adopted' )
expectColor ( frame, 20, 12, 255, 0, 0, 'the adopted mesh drawn by its owner' )
split:setVisible ( false )
frames ( 1 )
frame = grab ()
expectColor ( frame, 20, 12, 0, 0, 0, 'a hidden owner draws neither' )
split:setVisible ( true )

-- 51 skin joints: drawn through the remapped copy of the vertices
layer:removeProp ( split )
layer:removeProp ( adopted )
local manyRig = QNRigData.new ()
manyRig:load ( MANY_PATH )
local manyController
many, manyController = newMesh ({{ white, shared }, { white, shared }}, manyRig )
manyController:setJointLoc ( nil, 51, 0, 10, 0 )
frames ( 1 )
frame = grab ()
expectColor ( frame, 20, 32, 255, 255, 255, 'the square on joint 2' )
expectColor ( frame, 44, 16, 255, 255, 255, 'the square on joint 51, lifted' )
expectColor ( frame, 44, 38, 0, 0, 0, 'under the lifted square' )
layer:removeProp ( many )

-- a clip's subset curve hides the arm at t = 0.5; an extra subset track
-- makes the body copy the arm; removing the layer brings the rest pose back
local clip = QNAnimData.new ()
clip:load ( CLIP_PATH )
local animator = QNAnimController.new ()
animator:initJointHierarchy ( rig )
animator:reserveLayers ( 2 )
local animated = QNDynamicMesh.new ()
animated:setAnimController ( animator )
animated:setRigData ( rig )
animated:setSubsetAppearance {{ white, shared }, { white, shared }}
animated:start ()
layer:insertProp ( animated )
animator:initRestPose ( 1, animated )
local blink = animator:addLayerAndTracks {
	{ 'blink', clip, 0, 1, QNAnimController.PRIORITY_NORMAL, false },
	{ 0, QNAnimController.TARGET_SUBSET_VISIBILITY, animated, 0, 1 },
}
assert ( blink ~= 0, 'the blinking layer' )
animator:start ()
frames ( 10 )
frame = grab ()
expectColor ( frame, 44, 32, 255, 255, 255, 'the arm before t = 0.5' )
expectColor ( frame, 20, 32, 255, 255, 255, 'the body before t = 0.5' )
frames ( 30 )
frame = grab ()
assert ( not animated:isSubsetVisible ( 2 ) and not animated:isSubsetVisible ( 1 ), 'both hidden after t = 0.5' )
expectColor ( frame, 44, 32, 0, 0, 0, 'the arm hidden by the clip' )
expectColor ( frame, 20, 32, 0, 0, 0, 'the body copying the arm' )
assert ( animator:removeLayer ( 'blink' ), 'the layer goes' )
frames ( 1 )
frame = grab ()
expectColor ( frame, 44, 32, 255, 255, 255, 'the arm at rest again' )
expectColor ( frame, 20, 32, 255, 255, 255, 'the body at rest again' )
layer:removeProp ( animated )

split:removeExternalMesh ( adopted )
layer:insertProp ( split )
layer:insertProp ( drawn )
frames ( 1 )

function check ()
	return true
end
