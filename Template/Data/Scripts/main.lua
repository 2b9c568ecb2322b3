----------------------------------------------------------------
-- A first game: a hero walks a walled meadow and picks up bobbing coins,
-- with a score bar and a minimap on top. The README's "Your first game"
-- goes through it step by step.
--
-- Run it from the folder that holds Data/ (or data.pck, the same files
-- packed), with no arguments: cd Template && ../build/kavogame
-- Files are named from that folder ("Data/Textures/tiles.png"), the same
-- whether Data/ is a folder or the packed archive, and what the game writes
-- ("screenshot.png") lands there, beside Data/.
-- With "-e Data/Scripts/config.lua Data/Scripts/main.lua", a saved change to
-- this file runs it again: the one-time set-up below is guarded, and
-- everything else is a function in `game` that the set-up calls through the
-- table, so a reload replaces it.
----------------------------------------------------------------

game = game or {}

local TILE = 16                          -- pixels, and world units: one each
local MAP_WIDTH, MAP_HEIGHT = 30, 20     -- tiles; larger than the window
local GRASS, WALL, HERO, COIN = 1, 2, 3, 4
local KEY_ESCAPE, KEY_P = 27, string.byte ( "p" )
local MOVES = {
	[ string.byte ( "a" )] = { -1, 0 }, [ string.byte ( "d" )] = { 1, 0 },
	[ string.byte ( "w" )] = { 0, 1 }, [ string.byte ( "s" )] = { 0, -1 },
}

-- The world point at the centre of a tile (tiles count from 1).
function game.tileCentre ( x, y )
	return ( x - 0.5 - MAP_WIDTH / 2 ) * TILE, ( y - 0.5 - MAP_HEIGHT / 2 ) * TILE
end

----------------------------------------------------------------
-- the rules: a reload replaces these
function game.onKey ( key, down )
	if not down then return end
	if key == KEY_ESCAPE then
		KGESim.exit ()
	elseif key == KEY_P then
		game.grabFrame ( "screenshot.png" )
	elseif MOVES [ key ] then
		game.walk ( MOVES [ key ][ 1 ], MOVES [ key ][ 2 ])
	end
end

function game.walk ( dx, dy )
	local hero = game.hero
	local x, y = hero.x + dx, hero.y + dy
	if game.map:getTile ( x, y ) == WALL then return end
	hero.x, hero.y = x, y
	local wx, wy = game.tileCentre ( x, y )
	hero.prop:seekLoc ( wx, wy, 0.15, KGEEaseType.EASE_IN )
	local coin = game.coins [ x .. "," .. y ]
	if coin then
		game.coins [ x .. "," .. y ] = nil
		game.mapLayer:removeProp ( coin )
		game.score = game.score + 1
	end
end

-- The camera follows the hero on whole pixels: a camera between two pixels
-- makes nearest-sampled tiles tear along their edges.
function game.followHero ()
	local x, y = game.hero.prop:getLoc ()
	game.camera:setLoc ( math.floor ( x + 0.5 ), math.floor ( y + 0.5 ))
end

-- The score bar, drawn by a script deck while the frame renders (KGEDraw
-- draws nothing anywhere else). Pen colours are premultiplied: a colour at
-- half opacity is ( r * 0.5, g * 0.5, b * 0.5, 0.5 ).
function game.drawHud ()
	KGEGfxDevice.setPenColor ( 0, 0, 0, 0.5 )
	KGEDraw.fillRect ( 0, 0, 8 + 12 * game.coinCount, 16 )
	KGEGfxDevice.setPenColor ( 1, 0.8, 0.1, 1 )
	for i = 1, game.score do
		KGEDraw.fillCircle ( 2 + 12 * i, 8, 4, 16 )
	end
end

-- The hero's place on the minimap, a dot drawn into the frame buffer.
function game.drawHeroDot ()
	local x, y = game.hero.prop:getLoc ()
	KGEGfxDevice.setPenColor ( 1, 1, 1, 1 )
	KGEDraw.fillCircle ( x, y, 12, 8 )
end

-- The next frame as a PNG file.
function game.grabFrame ( path )
	local image = KGEImage.new ()
	KGERenderMgr.grabNextFrame ( image, function ()
		image:writePNG ( path )
		print ( GAME_TITLE .. ": wrote " .. path )
	end )
end

----------------------------------------------------------------
-- the one-time set-up
if not game.started then
	game.started = true

	-- a window, and a viewport over all of it: one world unit a pixel,
	-- (0, 0) at the centre, y up
	KGESim.openWindow ( GAME_TITLE, WINDOW_WIDTH, WINDOW_HEIGHT )
	KGEGfxDevice.setClearColor ( 0.1, 0.1, 0.15, 1 )
	local viewport = KGEViewport.new ()
	viewport:setSize ( WINDOW_WIDTH, WINDOW_HEIGHT )
	viewport:setScale ( WINDOW_WIDTH, WINDOW_HEIGHT )

	-- the map's layer, seen through a camera
	game.camera = KGECamera2D.new ()
	game.mapLayer = KGELayer2D.new ()
	game.mapLayer:setViewport ( viewport )
	game.mapLayer:setCamera ( game.camera )

	-- one texture of four tiles, sampled nearest for crisp pixels; a tile
	-- deck cuts it into its tiles
	local texture = KGETexture.new ()
	texture:load ( "Data/Textures/tiles.png" )
	texture:setFilter ( KGETexture.GL_NEAREST )
	local function tileDeck ( size )
		local deck = KGETileDeck2D.new ()
		deck:setTexture ( texture )
		deck:setSize ( 4, 1 )
		deck:setRect ( -size / 2, -size / 2, size / 2, size / 2 )
		return deck
	end
	local sprites = tileDeck ( TILE )

	-- the map: a grid of tile numbers, walls round the edge and a few
	-- inside; a grid prop draws each cell with the deck's tile (a deck
	-- of one unit, scaled to the cell)
	game.map = KGEGrid.new ()
	game.map:initRectGrid ( MAP_WIDTH, MAP_HEIGHT, TILE, TILE )
	game.map:fill ( GRASS )
	for x = 1, MAP_WIDTH do
		for y = 1, MAP_HEIGHT do
			local edge = x == 1 or y == 1 or x == MAP_WIDTH or y == MAP_HEIGHT
			if edge or ( x % 6 == 0 and y % 4 ~= 0 ) then game.map:setTile ( x, y, WALL ) end
		end
	end
	local function mapProp ( layer )
		local prop = KGEProp2D.new ()
		prop:setDeck ( tileDeck ( 1 ))
		prop:setGrid ( game.map )
		prop:setLoc ( -MAP_WIDTH * TILE / 2, -MAP_HEIGHT * TILE / 2 )
		layer:insertProp ( prop )
	end
	mapProp ( game.mapLayer )

	-- props: the hero, and coins that bob under eased moves run by
	-- coroutines (an action waits for the one before it)
	local function sprite ( index, x, y, priority )
		local prop = KGEProp2D.new ()
		prop:setDeck ( sprites )
		prop:setIndex ( index )
		prop:setLoc ( game.tileCentre ( x, y ))
		prop:setPriority ( priority )
		game.mapLayer:insertProp ( prop )
		return prop
	end
	game.hero = { x = 3, y = 3, prop = sprite ( HERO, 3, 3, 2 )}
	game.coins, game.coinCount, game.score = {}, 0, 0
	for _, at in ipairs {{ 5, 3 }, { 9, 8 }, { 14, 5 }, { 20, 12 }, { 25, 16 }} do
		local coin = sprite ( COIN, at [ 1 ], at [ 2 ], 1 )
		game.coins [ at [ 1 ] .. "," .. at [ 2 ]] = coin
		game.coinCount = game.coinCount + 1
		KGECoroutine.new ():run ( function ()
			while true do
				KGECoroutine.blockOnAction ( coin:moveLoc ( 0, 3, 0.5, KGEEaseType.SMOOTH ))
				KGECoroutine.blockOnAction ( coin:moveLoc ( 0, -3, 0.5, KGEEaseType.SMOOTH ))
			end
		end )
	end
	KGECoroutine.new ():run ( function ()
		while true do
			game.followHero ()
			coroutine.yield ()
		end
	end )

	-- input: keys reach the handler as the step begins
	KGEInputMgr.device.keyboard:setCallback ( function ( key, down ) game.onKey ( key, down ) end )

	-- the minimap: a layer seeing the whole map into a 96 x 64 frame buffer
	local minimap = KGEFrameBuffer.new ()
	minimap:init ( 96, 64 )
	minimap:setClearColor ( 0, 0, 0, 1 )
	local miniViewport = KGEViewport.new ()
	miniViewport:setSize ( 96, 64 )
	miniViewport:setScale ( MAP_WIDTH * TILE, MAP_HEIGHT * TILE )
	local miniLayer = KGELayer2D.new ()
	miniLayer:setViewport ( miniViewport )
	miniLayer:setFrameBuffer ( minimap )
	mapProp ( miniLayer )
	local heroDot = KGEScriptDeck.new ()
	heroDot:setRect ( -MAP_WIDTH * TILE / 2, -MAP_HEIGHT * TILE / 2, MAP_WIDTH * TILE / 2, MAP_HEIGHT * TILE / 2 )
	heroDot:setDrawCallback ( function () game.drawHeroDot () end )
	local dotProp = KGEProp2D.new ()
	dotProp:setDeck ( heroDot )
	dotProp:setPriority ( 1 )
	miniLayer:insertProp ( dotProp )

	-- the HUD: a layer without a camera, its origin at the lower left
	local hud = KGELayer2D.new ()
	hud:setViewport ( viewport )
	local bar = KGEScriptDeck.new ()
	bar:setRect ( 0, 0, WINDOW_WIDTH, 16 )
	bar:setDrawCallback ( function () game.drawHud () end )
	local barProp = KGEProp2D.new ()
	barProp:setDeck ( bar )
	barProp:setLoc ( 4 - WINDOW_WIDTH / 2, WINDOW_HEIGHT / 2 - 20 )
	hud:insertProp ( barProp )

	-- the frame buffer shown as a texture: its rows run from the bottom, so
	-- its UV rectangle is flipped against an image's
	local miniDeck = KGEGfxQuad2D.new ()
	miniDeck:setTexture ( minimap )
	miniDeck:setRect ( -48, -32, 48, 32 )
	miniDeck:setUVRect ( 0, 0, 1, 1 )
	local miniProp = KGEProp2D.new ()
	miniProp:setDeck ( miniDeck )
	miniProp:setLoc ( WINDOW_WIDTH / 2 - 52, WINDOW_HEIGHT / 2 - 36 )
	hud:insertProp ( miniProp )

	-- drawn in this order: the minimap into its buffer, the map, the HUD
	KGERenderMgr.pushRenderPass ( miniLayer )
	KGERenderMgr.pushRenderPass ( game.mapLayer )
	KGERenderMgr.pushRenderPass ( hud )
	print ( GAME_TITLE .. ": WASD walks, P writes screenshot.png, Escape quits" )
end
