-- The party leaves the town for the forest. In the town a hero (the figure
-- of Data/Meshes, waving), the fairy that follows it (an effect of green
-- sparks) and its name tag (a text box) stand in the town's layers with the
-- town's floor. The scene change drops every layer of the town while the
-- game keeps the party; a loading screen runs for a while; the forest's
-- layer is built with the party in it before it is given its view, and
-- then shows them: the hero, the fairy and the tag are there, the town's
-- floor is not.
dofile ( "tests/scenarios/lib/game.lua" )

local BODY, ARM = { 0.2, 0.4, 1 }, { 1, 1, 1 }
local YELLOW, GREEN, GREY = { 255, 255, 0 }, { 0, 255, 0 }, { 128, 128, 128 }
local HERO_AT = { -30, -40 }

game.play ( "scene_change", function ()

	-- the party, which the game keeps from scene to scene
	local party = {}
	party.feet = KGETransform.new ()
	party.feet:setScl ( 0.5, 0.5, 1 )
	party.feet:setLoc ( HERO_AT [ 1 ], HERO_AT [ 2 ])
	party.feet:forceUpdate ()
	local controller
	party.hero, controller = game.figure ( party.feet, 2, BODY, ARM )
	party.wave = QNAnimData.new ()
	party.wave:load ( "Data/Meshes/wave.anm" )
	controller:addLayerAndTracks {{ "wave", party.wave, 2, 0, QNAnimController.PRIORITY_NORMAL, false }}
	party.fairy = QNParticleSystem.new ()
	party.fairy:initParticleSystem ( game.sparks ( 0, 1, 0 ))
	party.fairy:setParent ( party.feet )
	party.fairy:setLoc ( 60, 70 )
	party.fairy:start ()
	party.tag = game.textBox ( -60, 40, 60, 60, game.textStyle ( 8, 1, 1, 0 ))
	party.tag:setString ( "HERO" )

	-- the town: a floor, the party's layer and the interface's
	local function town ()
		local ground = game.layer ()
		local floor = game.block ( 40, 0.5, 0.5, 0.5 )
		floor:setLoc ( 40, -40 )
		ground:insertProp ( floor )
		local stage, interface = game.layer (), game.layer ()
		stage:insertProp ( party.hero )
		stage:insertProp ( party.fairy )
		interface:insertProp ( party.tag )
		KGERenderMgr.setRenderTable ({ ground, stage, interface })
		return setmetatable ({ ground, stage, interface }, { __mode = "v" })
	end

	-- what the player sees of the party, and of the town's floor
	local function expectParty ( frame, where )
		game.expectColor ( frame, HERO_AT [ 1 ], HERO_AT [ 2 ] + 12, { BODY [ 1 ] * 255, BODY [ 2 ] * 255, BODY [ 3 ] * 255 }, where .. ": the hero" )
		game.check ( game.countColor ( frame, HERO_AT [ 1 ] + 15, HERO_AT [ 2 ] + 25, HERO_AT [ 1 ] + 45, 63, GREEN, 190 ) > 10, "%s: the fairy", where )
		game.check ( game.countColor ( frame, -64, 40, 63, 63, YELLOW ) > 10, "%s: the name tag", where )
	end

	local layers = town ()
	game.frames ( 20 )
	local frame = game.grab ()
	expectParty ( frame, "in the town" )
	game.expectColor ( frame, 40, -40, GREY, "the town's floor" )

	-- the scene change: the town's layers go, the party stays
	local loading = game.layer ()
	KGERenderMgr.setRenderTable ({ loading })
	collectgarbage ()
	collectgarbage ()
	game.check ( next ( layers ) == nil, "the town's layers are gone" )
	game.frames ( 10 )
	frame = game.grab ()
	game.check ( game.countColor ( frame, -64, -64, 63, 63, { 0, 0, 0 }) == 128 * 128, "the loading screen is empty" )

	-- the forest: its layer takes the party before it has a view
	local forest = KGELayer.new ()
	forest:insertProp ( party.hero )
	forest:insertProp ( party.fairy )
	forest:insertProp ( party.tag )
	game.frames ( 5 )
	forest:setViewport ( game.viewport ())
	KGERenderMgr.setRenderTable ({ forest })
	game.frames ( 20 )
	frame = game.grab ()
	expectParty ( frame, "in the forest" )
	game.expectColor ( frame, 40, -40, { 0, 0, 0 }, "no floor of the town" )
end )
