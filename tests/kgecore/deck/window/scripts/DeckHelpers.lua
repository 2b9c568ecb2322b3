----------------------------------------------------------------
-- Helpers of the deck frame scripts, after FrameHelpers.lua.
----------------------------------------------------------------

-- Window pixel of a world point of windowLayer () (pixel centres).
function windowPixel ( x, y )
	return math.floor ( x + 32 ), math.floor ( 32 - y )
end

-- A width x height texture whose texel (x, y) is (50 (x + 1), 50 (y + 1), 0)
-- out of 255, sampled without filtering, as a deck's texture.
function texelTexture ( deck, width, height )
	local image = KGEImage.new ()
	image:init ( width, height )
	for y = 0, height - 1 do
		for x = 0, width - 1 do
			image:setRGBA ( x, y, 50 * ( x + 1 ) / 255, 50 * ( y + 1 ) / 255, 0 )
		end
	end
	local texture = deck:setTexture ( image )
	texture:setFilter ( KGETexture.GL_NEAREST )
	return texture
end

-- Raises an error unless the world point of windowLayer () shows the colour.
function expectWorldColor ( frame, x, y, r, g, b, what )
	local px, py = windowPixel ( x, y )
	expectColor ( frame, px, py, r, g, b, what )
end

-- Raises an error unless the world point shows texel (x, y) of a
-- texelTexture.
function expectTexel ( frame, worldX, worldY, x, y, what )
	expectWorldColor ( frame, worldX, worldY, 50 * ( x + 1 ), 50 * ( y + 1 ), 0, what )
end

-- A prop of the deck in the layer.
function deckProp ( layer, deck, index )
	local prop = KGEProp.new ()
	prop:setDeck ( deck )
	prop:setIndex ( index or 1 )
	layer:insertProp ( prop )
	return prop
end

-- One simulation step, so that props file their new bounds, then a grabbed
-- frame.
function settledFrame ()
	frames ( 1 )
	return grab ()
end
