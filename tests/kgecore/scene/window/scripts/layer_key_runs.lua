-- Props whose draw keys are equal draw in one run, whatever their colour or
-- deck: tinted props, sprites of four decks cut from one texture, tile-deck
-- sprites of different tiles, and quad, tile and quad-list decks mixed on
-- that texture each take one draw; brushes of a quad deck, flipped, and a
-- quad list of more pieces than a deck describes at once fill batches
-- before they draw. Each row also draws with every prop in a layer of its
-- own, where each loads its state alone, and with every prop drawing its
-- item through its own Draw (an identity UV transform keeps a prop out of
-- runs): the pixels are the same.

local COLUMNS, ROWS = 8, 6

-- four quadrants of their own colours, on one texture all decks share
local atlas = KGEImage.new ()
atlas:init ( 8, 8 )
atlas:fillRect ( 0, 0, 4, 4, 1, 0, 0, 1 )
atlas:fillRect ( 4, 0, 8, 4, 0, 1, 0, 1 )
atlas:fillRect ( 0, 4, 4, 8, 0, 0, 1, 1 )
atlas:fillRect ( 4, 4, 8, 8, 1, 1, 1, 1 )

local quadrants = {}
local texture
for i = 1, 4 do
	local deck = KGEGfxQuad2D.new ()
	texture = deck:setTexture ( texture or atlas )
	deck:setRect ( -3, -3, 3, 3 )
	local u, v = (( i - 1 ) % 2 ) / 2, math.floor (( i - 1 ) / 2 ) / 2
	deck:setUVRect ( u, v + 0.5, u + 0.5, v )
	quadrants [ i ] = deck
end

local tiles = KGETileDeck2D.new ()
tiles:setTexture ( texture )
tiles:setSize ( 2, 2 )
tiles:setRect ( -3, -3, 3, 3 )

-- item 1: the left two quadrants side by side
local list = KGEGfxQuadListDeck2D.new ()
list:setTexture ( texture )
list:reserveQuads ( 2 )
list:reserveUVQuads ( 2 )
list:reservePairs ( 2 )
for i = 1, 2 do
	list:setRect ( i, -3 + 3 * ( i - 1 ), -3, 3 * ( i - 1 ), 3 )
	list:setUVRect ( i, 0, ( i - 1 ) / 2, 0.5, i / 2 )
	list:setPair ( i, i, i )
end
list:reserveLists ( 1 )
list:setList ( 1, 1, 2 )

-- brushes 1 to 4 of one deck: the whole texture on rectangles off centre,
-- so that flips show
local brushes = KGEGfxQuadDeck2D.new ()
brushes:setTexture ( texture )
brushes:reserve ( 4 )
for i = 1, 4 do
	brushes:setRect ( i, -4 + i, -3, 3, 4 - i )
	brushes:setUVRect ( i, 0, 1, 1, 0 )
end

-- item 1: the whole texture in vertical strips, more of them than a page
-- of a deck's description holds
local STRIPS = 19
local strips = KGEGfxQuadListDeck2D.new ()
strips:setTexture ( texture )
strips:reserveQuads ( STRIPS )
strips:reserveUVQuads ( STRIPS )
strips:reservePairs ( STRIPS )
for i = 1, STRIPS do
	strips:setRect ( i, -3 + 6 * ( i - 1 ) / STRIPS, -3, -3 + 6 * i / STRIPS, 3 )
	strips:setUVRect ( i, ( i - 1 ) / STRIPS, 1, i / STRIPS, 0 )
	strips:setPair ( i, i, i )
end
strips:reserveLists ( 1 )
strips:setList ( 1, 1, STRIPS )

local X_FLIP, Y_FLIP = KGEGrid.TILE_X_FLIP, KGEGrid.TILE_Y_FLIP

-- index 1 flipped in x every third prop, in y every fifth
local function flipped ( i )
	return 1 + (( i % 3 == 0 ) and X_FLIP or 0 ) + (( i % 5 == 0 ) and Y_FLIP or 0 )
end

-- a batch holds 390 triangles: the row's quads take that many draws
local function batchesOf ( quads )
	return math.ceil ( 2 * quads / 390 )
end

-- A row's prop i: its deck, index and colour.
local rows = {
	{ 'tinted props', 1, function ( i ) return quadrants [ 4 ], 1, { ( i % 5 ) / 4, ( i % 3 ) / 2, 1 - ( i % 7 ) / 6, 1 } end },
	{ 'four decks on one texture', 1, function ( i ) return quadrants [ 1 + i % 4 ], 1 end },
	{ 'tile-deck sprites', 1, function ( i ) return tiles, 1 + i % 4 end },
	{ 'quad, tile and quad-list decks', 1, function ( i )
		local decks = { quadrants [ 2 ], tiles, list }
		return decks [ 1 + i % 3 ], ( i % 3 == 1 ) and ( 1 + i % 4 ) or 1, { 1, 1, 1, 0.5 + ( i % 2 ) / 2 }
	end },
	{ 'quad-deck brushes, flipped', 1, function ( i )
		return brushes, flipped ( i ) + i % 4, { 1, 0.5 + ( i % 2 ) / 2, 1, 1 }
	end },
	{ 'a quad list of many strips, flipped', batchesOf ( COLUMNS * ROWS * STRIPS ), function ( i )
		return strips, flipped ( i ), { 1, 1, 0.5 + ( i % 2 ) / 2, 1 }
	end },
}

local identity = KGETransform.new ()

-- The row drawn once; layerOf ( i ) gives prop i's layer; alone, no prop
-- joins a run.
local function drawRow ( describe, layerOf, alone )
	for i = 1, COLUMNS * ROWS do
		local deck, index, color = describe ( i )
		local prop = KGEProp.new ()
		prop:setDeck ( deck )
		prop:setIndex ( index )
		if alone then
			prop:setUVTransform ( identity )
		end
		prop:setPriority ( i )
		prop:setLoc ((( i - 1 ) % COLUMNS ) * 8 - 28, math.floor (( i - 1 ) / COLUMNS ) * 8 - 20 )
		prop:setRot (( i * 23 ) % 90 )
		if color then
			prop:setColor ( color [ 1 ], color [ 2 ], color [ 3 ], color [ 4 ])
		end
		layerOf ( i ):insertProp ( prop )
	end
	frames ( 1 )
	local frame = grab ()
	renderFrame ()
	local draws = KGERenderMgr.getPerformanceDrawCount ()
	KGERenderMgr.clearRenderStack ()
	return frame, draws
end

for _, row in ipairs ( rows ) do
	local name, wanted, describe = row [ 1 ], row [ 2 ], row [ 3 ]
	local oneLayer = windowLayer ()
	local together, draws = drawRow ( describe, function () return oneLayer end )
	if draws ~= wanted then
		error ( string.format ( '%s: %d draws, wanted %d', name, draws, wanted ))
	end
	local others = {{ 'in a layer each', drawRow ( describe, windowLayer )}}
	local aloneLayer = windowLayer ()
	others [ 2 ] = { 'each alone', drawRow ( describe, function () return aloneLayer end, true )}
	for _, other in ipairs ( others ) do
		local way, frame = other [ 1 ], other [ 2 ]
		for y = 0, WINDOW_SIZE - 1 do
			for x = 0, WINDOW_SIZE - 1 do
				local want, got = { pixel ( frame, x, y )}, { pixel ( together, x, y )}
				for c = 1, 4 do
					if got [ c ] ~= want [ c ] then
						error ( string.format ( '%s: pixel (%d, %d) is %d %d %d %d in one layer, %d %d %d %d %s', name, x, y, got [ 1 ], got [ 2 ], got [ 3 ], got [ 4 ], want [ 1 ], want [ 2 ], want [ 3 ], want [ 4 ], way ))
					end
				end
			end
		end
	end
end
