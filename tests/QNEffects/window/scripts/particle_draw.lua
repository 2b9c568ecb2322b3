-- A particle system in a layer, drawn through a material whose small shader
-- expands each particle into a square of its size in its colour: one draw
-- call paints the centre; the world bounds lie about the emitter; a stop
-- with true kills the instance and the particles are gone.

local D = QNParticleSystemData

local VERTEX = [[
attribute vec4 a_position;
attribute vec4 a_size;
attribute vec4 a_velocity;
attribute vec4 a_color;
attribute vec4 a_curves;
uniform mat4 transform;
uniform vec3 g_vParticleToWorld;
uniform vec3 g_vScale;
varying LOWP vec4 colorVarying;
void main () {
	float c = a_size.w;
	vec2 corner = vec2 ( c > 0.5 && c < 2.5 ? 0.5 : -0.5, c > 1.5 ? 0.5 : -0.5 );
	vec3 world = ( a_position.xyz + g_vParticleToWorld ) * 300.0;
	world.xy += corner * a_size.x * vec2 ( 1.0, a_size.y ) * g_vScale.xy * 300.0;
	gl_Position = vec4 ( world, 1.0 ) * transform;
	colorVarying = a_color;
}
]]

local FRAGMENT = [[
varying LOWP vec4 colorVarying;
void main () {
	gl_FragColor = colorVarying;
}
]]

-- A curve of one value: three equal pieces, no spread.
local function constant ( c )
	return {{{ c, c, c, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, c }, { 0, 0, 0, c }, { 0, 0, 0, 0 }}, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }}
end

local function fail ( what, ... )
	error ( string.format ( what, ... ), 2 )
end

local shader = KGEShader.new ()
shader:load ( VERTEX, FRAGMENT )
for i, name in ipairs { "a_position", "a_size", "a_velocity", "a_color", "a_curves" } do
	shader:setVertexAttribute ( i, name )
end
shader:reserveUniforms ( 3 )
shader:declareUniform ( 1, "transform", KGEShader.UNIFORM_WORLD_VIEW_PROJ )
shader:declareUniform ( 2, "g_vParticleToWorld", KGEShader.UNIFORM_VEC3 )
shader:declareUniform ( 3, "g_vScale", KGEShader.UNIFORM_VEC3 )
local material = KGEMaterial.new ()
material:setShader ( shader )

-- particles that stay where they are born: 20 pixels wide, opaque red
local data = D.new ()
data:setDebugName ( "test" )
data:setValue ( D.EMITTER_DURATION, D.kDURATION_Infinite )
data:setValue ( D.EMITTER_TYPE, D.kEMITTER_Point )
data:setValue ( D.DURATION, 1 )
data:setValue ( D.RATE, constant ( 30 ))
data:setValue ( D.LIFETIME, constant ( 10 ))
data:setValue ( D.SIZE, constant ( 20 / 300 ))
data:setValue ( D.Y_SCALE_FACTOR, constant ( 1 ))
data:setValue ( D.ALPHA, constant ( 1 ))
data:setValue ( D.COLOR_R, constant ( 1 ))
data:setValue ( D.MATERIAL, material )

local layer = windowLayer ()
local system = QNParticleSystem.new ()
system:initParticleSystem ( data )
layer:insertProp ( system )

frames ( 2 )
if system:getWorldBounds () then fail ( "bounds before the start" ) end
expectColor ( grab (), 32, 32, 0, 0, 0, "nothing drawn before the start" )

system:start ()
frames ( 3 )
renderFrame ()
local draws = KGERenderMgr.getPerformanceDrawCount ()
if draws ~= 1 then fail ( "%d draw calls, wanted 1", draws ) end
local image = grab ()
expectColor ( image, 32, 32, 255, 0, 0, "the particles at the centre" )
expectColor ( image, 32, 45, 0, 0, 0, "below the particles" )
expectColor ( image, 4, 4, 0, 0, 0, "a corner" )

local bounds = { system:getWorldBounds () }
if #bounds ~= 6 then fail ( "%d bounds values, wanted 6", #bounds ) end
for axis = 1, 2 do
	if not ( bounds [ axis ] <= 0 and bounds [ axis + 3 ] >= 0 and bounds [ axis + 3 ] - bounds [ axis ] < 41 ) then
		fail ( "bounds on axis %d: %g to %g", axis, bounds [ axis ], bounds [ axis + 3 ])
	end
end
if bounds [ 6 ] > -1 then fail ( "bounds reach z %g, in front of the camera", bounds [ 6 ]) end
if system:isDead () then fail ( "dead while playing" ) end

-- a deck is no business of a particle system: reported, and the particles
-- still draw
system:setDeck ( KGEGfxQuad2D.new ())
frames ( 1 )
expectColor ( grab (), 32, 32, 255, 0, 0, "the particles with a deck given" )

system:stop ( true )
if system:getWorldBounds () then fail ( "bounds after the stop" ) end
frames ( 1 )
if not system:isDead () then fail ( "alive after stop ( true ) and an update" ) end
expectColor ( grab (), 32, 32, 0, 0, 0, "nothing drawn after the stop" )

function check ()
	return true
end
