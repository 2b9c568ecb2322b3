-- Layers that stand in each other's partitions, two or three in a ring:
-- each frame ends, a sprite inside the ring draws unclipped, and a scissor
-- rect on a layer of the ring still clips it.

local white = solidImage ( 1, 1, 1 )

local function ringLayer ()
	local viewport = KGEViewport.new ()
	viewport:setSize ( WINDOW_SIZE, WINDOW_SIZE )
	viewport:setScale ( WINDOW_SIZE, WINDOW_SIZE )
	local layer = KGELayer.new ()
	layer:setViewport ( viewport )
	return layer
end

local leftHalf = KGEScissorRect.new ()
leftHalf:setRect ( -32, -32, 0, 32 )

for _, size in ipairs ({ 2, 3 }) do
	KGERenderMgr.clearRenderStack ()
	local ring = { windowLayer ()}
	for i = 2, size do
		ring [ i ] = ringLayer ()
	end
	for i = 1, size do
		ring [ i ]:insertProp ( ring [ i % size + 1 ])
	end
	local last = ring [ size ]
	sprite ( last, white, 0, 0, 64 )

	frames ( 1 )
	local frame = grab ()
	expectColor ( frame, 16, 32, 255, 255, 255, 'left, ring of ' .. size )
	expectColor ( frame, 48, 32, 255, 255, 255, 'right, ring of ' .. size )

	ring [ 1 ]:setScissorRect ( leftHalf )
	frames ( 1 )
	frame = grab ()
	expectColor ( frame, 16, 32, 255, 255, 255, 'clipped left, ring of ' .. size )
	expectColor ( frame, 48, 32, 0, 0, 0, 'clipped right, ring of ' .. size )

	for i = 1, size do
		ring [ i ]:removeProp ( ring [ i % size + 1 ])
	end
end
