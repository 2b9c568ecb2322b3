-- Effects following characters are stopped at once and taken out of their
-- layer by a draw callback, which then ends the game in the same frame: the
-- layer's walk, which holds every prop it draws, is never left.
KGESim.openWindow ( "effects at exit", 64, 64 )
local viewport = KGEViewport.new ()
viewport:setSize ( 64, 64 )
viewport:setScale ( 64, 64 )
local layer = KGELayer.new ()
layer:setViewport ( viewport )
layer:setSortMode ( KGELayer.SORT_PRIORITY_ASCENDING )
KGERenderMgr.pushRenderPass ( layer )

-- the distance the effects' bounds are kept in front of
local camera = KGECamera.new ()
camera:setLoc ( 0, 0, 100 )
QNEffects.setCamera ( camera )

-- A curve of one value: three equal pieces, no spread.
local function constant ( c )
	return {{{ c, c, c, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, c }, { 0, 0, 0, c }, { 0, 0, 0, 0 }}, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }}
end

-- rising sparks, so that the effects have bounds and are drawn
local P = QNParticleSystemData
local data = P.new ()
data:setValue ( P.EMITTER_DURATION, P.kDURATION_Infinite )
data:setValue ( P.RATE, constant ( 40 ))
data:setValue ( P.LIFETIME, constant ( 1.5 ))
data:setValue ( P.SIZE, constant ( 0.1 ))
data:setValue ( P.GLOBAL_FORCE_Y, constant ( 0.4 ))

local effects = {}
for i = 1, 25 do
	local mesh = QNDynamicMesh.new ()
	mesh:setAnimController ( QNAnimController.new ())
	mesh:start ()
	layer:insertProp ( mesh )
	local effect = QNParticleSystem.new ()
	effect:initParticleSystem ( data )
	effect:setTarget ( mesh )
	effect:setPriority ( 2 )
	layer:insertProp ( effect )
	effect:start ()
	effects [ i ] = effect
end

local frames = 0
local deck = KGEScriptDeck.new ()
deck:setRect ( -1, -1, 1, 1 )
deck:setDrawCallback ( function ()
	frames = frames + 1
	if frames < 3 then return end
	for _, effect in ipairs ( effects ) do
		effect:stop ( true )
		layer:removeProp ( effect )
	end
	effects = nil
	print ( "the game ends" )
	KGESim.exit ()
end )
local caller = KGEProp.new ()
caller:setDeck ( deck )
caller:setPriority ( 1 )
layer:insertProp ( caller )
