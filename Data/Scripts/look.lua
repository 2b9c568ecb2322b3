-- What the game's scenes share of their look: text styles in the pixel font
-- (Data/Fonts, written by make_font.py), the material of the particle shader
-- (Data/Shaders), which draws each particle as a soft dot of its colour, and
-- the parameter curves effects are built from. Run with dofile; it answers a
-- table of the three.

local look = {}

local font

-- A text style in the pixel font; the font is loaded by the first call.
function look.textStyle ( points, r, g, b )
	if not font then
		local page = KGETexture.new ()
		page:load ( "Data/Fonts/pixel5x7.png" )
		page:setFilter ( KGETexture.GL_NEAREST )
		font = KGEFont.new ()
		font:loadFromBMFont ( "Data/Fonts/pixel5x7.fnt", { page })
	end
	local style = KGETextStyle.new ()
	style:setFont ( font )
	style:setSize ( points )
	style:setColor ( r, g, b, 1 )
	return style
end

-- A new material of the particle shader.
function look.sparkMaterial ()
	local shader = KGEShader.new ()
	shader:load ( "Data/Shaders/particle.vsh", "Data/Shaders/particle.fsh", true )
	for i, name in ipairs { "a_position", "a_size", "a_velocity", "a_color", "a_curves" } do
		shader:setVertexAttribute ( i, name )
	end
	shader:reserveUniforms ( 3 )
	shader:declareUniform ( 1, "transform", KGEShader.UNIFORM_WORLD_VIEW_PROJ )
	shader:declareUniform ( 2, "g_vParticleToWorld", KGEShader.UNIFORM_VEC3 )
	shader:declareUniform ( 3, "g_vScale", KGEShader.UNIFORM_VEC3 )
	local material = KGEMaterial.new ()
	material:setShader ( shader )
	material:setBlendMode ( KGEProp.GL_SRC_ALPHA, KGEProp.GL_ONE_MINUS_SRC_ALPHA )
	return material
end

-- A curve of an effect's parameter, from one value to another over a
-- particle's life (in the form the parameter sets take).
function look.line ( from, to )
	local low, high = math.min ( from, to ), math.max ( from, to )
	return {{{ from, from, from, 1 }, { to - from, to - from, to - from, 1 }, { 0, 0, 0, low }, { 0, 0, 0, high }, { 0, 0, 0, 0 }},
		{ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }}
end

return look
