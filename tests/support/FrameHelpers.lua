----------------------------------------------------------------
-- Helpers of scripts that check drawn frames (tests/support/FrameScriptHost.h).
-- The window is 64 x 64 pixels; window coordinates have y down.
----------------------------------------------------------------

WINDOW_SIZE = 64

-- One frame rendered now, captured into a new image (rows from the top).
function grab ()
	local image = KGEImage.new ()
	KGERenderMgr.grabNextFrame ( image )
	renderFrame ()
	return image
end

-- The pixel as four integers 0 to 255.
function pixel ( image, x, y )
	local r, g, b, a = image:getRGBA ( x, y )
	return math.floor ( r * 255 + 0.5 ), math.floor ( g * 255 + 0.5 ), math.floor ( b * 255 + 0.5 ), math.floor ( a * 255 + 0.5 )
end

-- Raises an error naming what was checked unless the pixel's red, green
-- and blue are each within 3 of the wanted ones (0 to 255).
function expectColor ( image, x, y, r, g, b, what )
	local pr, pg, pb = pixel ( image, x, y )
	if math.abs ( pr - r ) > 3 or math.abs ( pg - g ) > 3 or math.abs ( pb - b ) > 3 then
		error ( string.format ( "%s: pixel (%d, %d) is %d %d %d, wanted %d %d %d", what or "colour", x, y, pr, pg, pb, r, g, b ), 2 )
	end
end

-- A texture of one colour (0 to 1 each), as a size x size image.
function solidImage ( r, g, b, a, size )
	size = size or 4
	local image = KGEImage.new ()
	image:init ( size, size )
	image:fillRect ( 0, 0, size, size, r, g, b, a or 1 )
	return image
end

-- A layer over the whole window whose world spans -32 to 32 on both axes
-- (one unit a pixel, y up), pushed as a render pass.
function windowLayer ()
	local viewport = KGEViewport.new ()
	viewport:setSize ( WINDOW_SIZE, WINDOW_SIZE )
	viewport:setScale ( WINDOW_SIZE, WINDOW_SIZE )
	local layer = KGELayer.new ()
	layer:setViewport ( viewport )
	KGERenderMgr.pushRenderPass ( layer )
	return layer
end

-- A prop showing a quad of the given size and texture at (x, y), and its deck.
function sprite ( layer, texture, x, y, size )
	local deck = KGEGfxQuad2D.new ()
	deck:setTexture ( texture )
	deck:setRect ( -size / 2, -size / 2, size / 2, size / 2 )
	local prop = KGEProp.new ()
	prop:setDeck ( deck )
	prop:setLoc ( x, y )
	layer:insertProp ( prop )
	return prop, deck
end

-- A script deck drawing a square of the given half size in one pen colour
-- (0 to 1 each): a deck that sets the pen itself.
function penDeck ( half, r, g, b )
	local deck = KGEScriptDeck.new ()
	deck:setRect ( -half, -half, half, half )
	deck:setDrawCallback ( function ()
		KGEGfxDevice.setPenColor ( r, g, b, 1 )
		KGEDraw.fillRect ( -half, -half, half, half )
	end )
	return deck
end

-- A shader for decks' vertices that takes the pen colour as its uniform
-- "pen", so that what it draws goes one quad at a time: its pixels are the
-- texture times the pen colour, or, ignoring the pen, times the vertices'
-- colour (what the default deck shader draws).
function penShader ( ignoringThePen )
	local shader = KGEShader.new ()
	shader:load (
		'attribute vec4 position; attribute vec2 uv; attribute vec4 color;\n' ..
		'varying vec4 colorVarying; varying vec2 uvVarying;\n' ..
		'void main () { gl_Position = position; uvVarying = uv; colorVarying = color; }\n',
		'varying vec4 colorVarying; varying vec2 uvVarying; uniform sampler2D sampler;\n' ..
		( ignoringThePen and
			'void main () { gl_FragColor = texture2D ( sampler, uvVarying ) * colorVarying; }\n' or
			'uniform vec4 pen; void main () { gl_FragColor = texture2D ( sampler, uvVarying ) * pen; }\n' )
	)
	shader:setVertexAttribute ( 1, 'position' )
	shader:setVertexAttribute ( 2, 'uv' )
	shader:setVertexAttribute ( 3, 'color' )
	shader:reserveUniforms ( 1 )
	shader:declareUniform ( 1, 'pen', KGEShader.UNIFORM_PEN_COLOR )
	return shader
end
