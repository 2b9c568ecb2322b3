-- Finalizers that fail, left behind by draw callbacks among hot loops that
-- allocate, then a draw callback that yields: each error reaches a script's
-- protected call or the engine's report, an engine object given a "__gc"
-- keeps its own, and the game ends normally.
KGESim.openWindow ( "finalizer errors", 64, 64 )
local viewport = KGEViewport.new ()
viewport:setSize ( 64, 64 )
viewport:setScale ( 64, 64 )
local layer = KGELayer.new ()
layer:setViewport ( viewport )
KGERenderMgr.pushRenderPass ( layer )

-- Engine objects given a "__gc" of their own: refused, they are collected.
for i = 1, 100 do
	KGETransform.new ().__gc = function () error ( "engine object finalizer " .. i ) end
end

-- The first proxy's finalizer is stored raw, past the guard on scripts'
-- finalizers; the second's is guarded and reported.
local function failingGarbage ()
	for i = 1, 200 do
		rawset ( getmetatable ( newproxy ( true )), "__gc", function () error ( "finalizer " .. i ) end )
		getmetatable ( newproxy ( true )).__gc = function () error ( "guarded finalizer " .. i ) end
	end
end

local function churn ()
	local t
	for i = 1, 2000 do t = { i, tostring ( i )} end
end

local function scriptProp ( draw )
	local deck = KGEScriptDeck.new ()
	deck:setRect ( -16, -16, 16, 16 )
	deck:setDrawCallback ( draw )
	local prop = KGEProp.new ()
	prop:setDeck ( deck )
	layer:insertProp ( prop )
end

scriptProp ( function ()
	pcall ( failingGarbage )
	for round = 1, 20 do pcall ( churn ) end
end )
scriptProp ( function () coroutine.yield () end )

KGECoroutine.new ():run ( function ()
	for frame = 1, 10 do
		for round = 1, 20 do pcall ( churn ) end
		coroutine.yield ()
	end
	while not pcall ( collectgarbage ) do end
	print ( "the game ends" )
	KGESim.exit ()
end )
