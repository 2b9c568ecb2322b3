-- A prop of every class outlives the layer it was inserted in: the layer is
-- collected while the script keeps the props (and, in one case, the layer's
-- partition, which keeps them filed), frames run on (effects update, mesh
-- jobs, layers drawn inside the dead one), then the props go into a new
-- layer and draw there. The layers among them draw a sprite of their own,
-- so their props' walk up the chain of layers reaches the dead one.

local D = QNParticleSystemData

local function fail ( what, ... )
	error ( string.format ( what, ... ), 2 )
end

local function viewport ()
	local vp = KGEViewport.new ()
	vp:setSize ( WINDOW_SIZE, WINDOW_SIZE )
	vp:setScale ( WINDOW_SIZE, WINDOW_SIZE )
	return vp
end

local white = KGEGfxQuad2D.new ()
white:setTexture ( solidImage ( 1, 1, 1 ))
white:setRect ( -4, -4, 4, 4 )

local function sprite ( x, y, class )
	local prop = ( class or KGEProp ).new ()
	prop:setDeck ( white )
	prop:setLoc ( x, y )
	return prop
end

local function constant ( c )
	return {{{ c, c, c, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, c }, { 0, 0, 0, c }, { 0, 0, 0, 0 }}, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }}
end

local fx = D.new ()
fx:setValue ( D.EMITTER_DURATION, D.kDURATION_Infinite )
fx:setValue ( D.EMITTER_TYPE, D.kEMITTER_Point )
fx:setValue ( D.DURATION, 1 )
fx:setValue ( D.RATE, constant ( 30 ))
fx:setValue ( D.LIFETIME, constant ( 10 ))

-- A layer of the window's size drawing its own sprite at (x, y).
local function innerLayer ( class, x, y )
	local layer = class.new ()
	layer:setViewport ( viewport ())
	layer:insertProp ( sprite ( x, y ))
	return layer
end

-- Each maker answers a prop that does its frame's work while it lives.
local MAKERS = {
	KGEProp = function () return sprite ( -20, 20 ) end,
	KGEProp2D = function () return sprite ( 0, 0, KGEProp2D ) end,
	KGELayer = function () return innerLayer ( KGELayer, 20, 20 ) end,
	KGELayer2D = function () return innerLayer ( KGELayer2D, -20, -20 ) end,
	QNReflectionLayer = function () return innerLayer ( QNReflectionLayer, 20, -20 ) end,
	KGETextBox = function () local box = KGETextBox.new () box:setRect ( -8, -8, 8, 8 ) box:setString ( "text" ) return box end,
	KGEParticleSystem = function () local system = KGEParticleSystem.new () system:start () return system end,
	KGEProfileReportBox = function () return KGEProfileReportBox.new () end,
	KGEGpuProfileReportBox = function () return KGEGpuProfileReportBox.new () end,
	QNDynamicMesh = function () local mesh = QNDynamicMesh.new () mesh:start () return mesh end,
	QNParticleSystem = function () local system = QNParticleSystem.new () system:initParticleSystem ( fx ) system:start () return system end,
}

-- Every class whose objects a layer takes is in the table (the start-up
-- script's 2-D classes among them).
for name, class in pairs ( _G ) do
	if type ( name ) == "string" and type ( class ) == "table" and class.getInterfaceTable then
		if class.getInterfaceTable ().setExpandForSort and not MAKERS [ name ] then
			fail ( "%s is a prop class without a maker", name )
		end
	end
end

local CASES = {
	{ name = "layer and partition collected" },
	{ name = "partition kept by the script", keepPartition = true },
}

for _, case in ipairs ( CASES ) do
	local props = {}
	local layer = KGELayer.new ()
	layer:setViewport ( viewport ())
	local passes = { layer }
	for name, make in pairs ( MAKERS ) do
		props [ name ] = make ()
		layer:insertProp ( props [ name ])
		if props [ name ].setViewport then
			passes [ #passes + 1 ] = props [ name ]
		end
	end
	KGERenderMgr.setRenderTable ( passes )
	frames ( 2 )

	local kept = case.keepPartition and layer:getPartition () or nil
	local gone = setmetatable ({ layer }, { __mode = "v" })
	passes [ 1 ] = KGELayer.new ()
	KGERenderMgr.setRenderTable ( passes )
	layer = nil
	collectgarbage ()
	collectgarbage ()
	if gone [ 1 ] then fail ( "%s: the layer was not collected", case.name ) end
	frames ( 3 )

	local again = KGELayer.new ()
	again:setViewport ( viewport ())
	for _, prop in pairs ( props ) do
		again:insertProp ( prop )
	end
	KGERenderMgr.setRenderTable ({ again })
	frames ( 2 )
	local image = grab ()
	expectColor ( image, 12, 12, 255, 255, 255, case.name .. ": the sprite in the new layer" )
	expectColor ( image, 52, 12, 255, 255, 255, case.name .. ": the layer in the new layer" )
	if kept and kept:getClassName () ~= "KGEPartition" then fail ( "%s: the partition", case.name ) end
	KGERenderMgr.setRenderTable ({})
end
