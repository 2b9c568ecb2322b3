-- A dynamic mesh, an effect and a sprite in a layer that has no viewport yet
-- (a scene being built): frames run (the mesh readies its preparation, the
-- effect updates and fills) and nothing of the layer shows; once the layer
-- gets its viewport the sprite draws.

local D = QNParticleSystemData

local function constant ( c )
	return {{{ c, c, c, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, c }, { 0, 0, 0, c }, { 0, 0, 0, 0 }}, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }}
end

local fx = D.new ()
fx:setValue ( D.EMITTER_DURATION, D.kDURATION_Infinite )
fx:setValue ( D.RATE, constant ( 30 ))
fx:setValue ( D.LIFETIME, constant ( 10 ))

local layer = KGELayer.new ()
KGERenderMgr.setRenderTable ({ layer })
local mesh = QNDynamicMesh.new ()
mesh:setAnimController ( QNAnimController.new ())
mesh:start ()
layer:insertProp ( mesh )
local effect = QNParticleSystem.new ()
effect:initParticleSystem ( fx )
effect:start ()
layer:insertProp ( effect )
sprite ( layer, solidImage ( 1, 1, 1 ), 0, 0, 8 )
frames ( 3 )
expectColor ( grab (), 32, 32, 0, 0, 0, "the layer without a viewport" )

local viewport = KGEViewport.new ()
viewport:setSize ( WINDOW_SIZE, WINDOW_SIZE )
viewport:setScale ( WINDOW_SIZE, WINDOW_SIZE )
layer:setViewport ( viewport )
frames ( 2 )
expectColor ( grab (), 32, 32, 255, 255, 255, "the layer with its viewport" )
KGERenderMgr.setRenderTable ({})
