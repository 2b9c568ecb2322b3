-- A long row of sprites on one deck, each placed by its own location,
-- rotation, scale (some mirrored) and pivot, seen through a turned camera,
-- draws the same pixels in one layer, where consecutive props share the
-- state the first loaded and write their quads straight into the batch, as
-- with every sprite in a layer of its own, where each loads and binds
-- everything. The row holds a tinted stretch, flipped indices, a prop with a
-- UV transform, one whose index draws nothing and a script deck, and is
-- longer than a batch: the frame keeps its draw and triangle counts.

local COUNT = 260
local X_FLIP = KGEGrid.TILE_X_FLIP

-- left half red, right half green: flips and UV shifts show
local halves = KGEImage.new ()
halves:init ( 4, 4 )
halves:fillRect ( 0, 0, 2, 4, 1, 0, 0, 1 )
halves:fillRect ( 2, 0, 4, 4, 0, 1, 0, 1 )

local deck = KGEGfxQuad2D.new ()
deck:setTexture ( halves )
deck:setRect ( -3, -3, 3, 3 )

local uvShift = KGETransform.new ()
uvShift:setLoc ( 0.5, 0 )

local scriptDeck = penDeck ( 2, 0, 0, 1 )

-- What sets prop i apart from the row, by index.
local special = {
	[ 60 ] = function ( p ) p:setUVTransform ( uvShift ) end,
	[ 90 ] = function ( p ) p:setIndex ( 0 ) end,
	[ 230 ] = function ( p ) p:setDeck ( scriptDeck ) end,
}

local function placeProp ( layer, i )
	local prop = KGEProp.new ()
	prop:setDeck ( deck )
	prop:setPriority ( i )
	prop:setLoc ((( i * 13 ) % 58 ) - 29, (( i * 29 ) % 58 ) - 29 )
	prop:setRot (( i * 37 ) % 360 )
	local scale = 0.5 + ( i % 5 ) * 0.3
	prop:setScl (( i % 7 == 0 ) and -scale or scale, scale )
	prop:setPiv (( i % 3 ) - 1, ( i % 4 ) - 1.5 )
	if i % 11 == 0 then
		prop:setIndex ( X_FLIP + 1 )
	end
	if i >= 100 and i < 110 then
		prop:setColor ( 1, 0.5, 0.5, 1 )
	end
	if special [ i ] then
		special [ i ]( prop )
	end
	layer:insertProp ( prop )
end

-- The row drawn once; layerOf ( i ) gives prop i's layer.
local function drawRow ( layerOf )
	for i = 1, COUNT do
		placeProp ( layerOf ( i ), i )
	end
	frames ( 1 )
	drawnTriangles ()
	local frame = grab ()
	local draws, triangles = KGERenderMgr.getPerformanceDrawCount (), drawnTriangles ()
	KGERenderMgr.clearRenderStack ()
	return frame, draws, triangles
end

-- a turned and moved camera: every world is multiplied into its view
local camera = KGECamera2D.new ()
camera:setRot ( 17 )
camera:setLoc ( 1.5, -2.25 )

local function cameraLayer ()
	local layer = windowLayer ()
	layer:setCamera ( camera )
	return layer
end

local oneLayer = cameraLayer ()
local together, draws, triangles = drawRow ( function () return oneLayer end )

local apart = drawRow ( cameraLayer )

-- exactly: the same vertices give the same pixels
for y = 0, WINDOW_SIZE - 1 do
	for x = 0, WINDOW_SIZE - 1 do
		local want, got = { pixel ( apart, x, y )}, { pixel ( together, x, y )}
		for c = 1, 4 do
			if got [ c ] ~= want [ c ] then
				error ( string.format ( 'pixel (%d, %d) is %d %d %d %d in one layer, %d %d %d %d in a layer each', x, y, got [ 1 ], got [ 2 ], got [ 3 ], got [ 4 ], want [ 1 ], want [ 2 ], want [ 3 ], want [ 4 ]))
			end
		end
	end
end

-- a batch holds 195 quads: the 228 before the script deck take two draws,
-- the script deck one, the 30 after it one
if draws ~= 4 or triangles ~= 2 * ( COUNT - 2 ) + 2 then
	error ( string.format ( '%d draws of %d triangles', draws, triangles ))
end
