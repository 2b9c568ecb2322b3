-- Layers: settings and their defaults, partitions, sort orders, culling
-- through the view (also turned and moved), matrices between window and
-- world, layers inside layers, frame buffers that skip frames and bad
-- arguments. Drawing is seen through RecordingProp: drawn () lists the names
-- in draw order, views () the view x each was drawn with.

local function expect ( wanted, got )
	if wanted ~= got then
		error ( string.format ( "wanted '%s', got '%s'", tostring ( wanted ), tostring ( got )), 2 )
	end
end

local function near ( wanted, got )
	if math.abs ( wanted - got ) > 1e-4 then
		error ( string.format ( "wanted %g, got %g", wanted, got ), 2 )
	end
end

local function count ( ... )
	return select ( '#', ... )
end

-- a 100 x 100 pixel viewport showing world units from -50 to 50
local function newViewport ( scale )
	local viewport = KGEViewport.new ()
	viewport:setSize ( 100, 100 )
	viewport:setScale ( scale or 100, scale or 100 )
	return viewport
end

local function newLayer ( scale )
	local layer = KGELayer.new ()
	layer:setViewport ( newViewport ( scale ))
	KGERenderMgr.setRenderTable ({ layer })
	return layer
end

-- a prop of the given size centred at (x, y)
local function square ( layer, name, x, y, size, priority )
	local prop = RecordingProp.new ()
	prop:setName ( name )
	prop:setBounds ( -size / 2, -size / 2, 0, size / 2, size / 2, 0 )
	prop:setLoc ( x, y )
	if priority then prop:setPriority ( priority ) end
	layer:insertProp ( prop )
	return prop
end

local function frame ()
	step ( 0 )
	views ()
	renderFrame ()
	return drawn ()
end

----------------------------------------------------------------
-- settings
local layer = KGELayer.new ()
expect ( 'KGELayer', layer:getClassName ())
expect ( 2, layer:getSortMode ())
expect ( 3, layer:getDebugMode ())
expect ( '0 0 1', table.concat ({ layer:getSortScale ()}, ' '))
expect ( 0, count ( layer:getPartition ()))
expect ( 0, count ( layer:getBounds ()))
expect ( 2147483652, KGELayer.SORT_Y_DESCENDING )
expect ( KGEProp.BLEND_ADD, KGELayer.BLEND_ADD )
layer:setSortMode ( KGELayer.SORT_Y_DESCENDING )
expect ( 2147483652, layer:getSortMode ())
layer:setSortScale ( 1, 2, 3, 4 )
expect ( '1 2 4', table.concat ({ layer:getSortScale ()}, ' '))
layer:setDebugMode ( 0x10001 )
expect ( 1, layer:getDebugMode ())
layer:setDebugMode ( 3 )
expect ( 3, layer:getDebugMode ())

-- non-number and missing arguments change nothing
clearLog ()
layer:setSortMode ( 'x' )
expect ( 2147483652, layer:getSortMode ())
layer:setSortScale ( 0 / 0 )
expect ( '1 2 4', table.concat ({ layer:getSortScale ()}, ' '))
expect ( 0, count ( layer:wndToWorld ( 'a', 1 )))
expect ( 0, count ( layer:getFitting ( 1, 2 )))
expect ( 0, count ( layer.getSortMode ( KGEViewport.new ())))
layer:insertProp ( 5 )
expect ( 0, count ( layer:getPartition ()))
layer:setBox2DWorld ( KGEViewport.new ())
layer:setCpSpace ( KGEViewport.new ())

-- a layer does not go into its own partition; the first prop makes one
layer:insertProp ( layer )
expect ( 0, count ( layer:getPartition ()))
local first = RecordingProp.new ()
first:setBounds ( -1, -1, 0, 1, 1, 0 )
layer:insertProp ( first )
step ( 0 )
local partition = layer:getPartition ()
expect ( 'KGEPartition', partition:getClassName ())
expect ( partition, layer:getPartition ())

-- removing a prop of another layer's partition leaves it there
local other = KGELayer.new ()
other:removeProp ( first )
expect ( 1, count ( partition:propListForRect ( -1, -1, 1, 1 )))
layer:removeProp ( first )
expect ( 0, count ( partition:propListForRect ( -1, -1, 1, 1 )))

-- fitting: a 200 x 100 viewport and a camera
local wide = KGEViewport.new ()
wide:setSize ( 200, 100 )
layer:setViewport ( wide )
expect ( '50 25 1', table.concat ({ layer:getFitting ( 0, 0, 100, 50 )}, ' '))
layer:setCamera ( KGECamera.new ())
expect ( '50 25 2', table.concat ({ layer:getFitting ( 0, 0, 100, 50 )}, ' '))
expect ( '50 25 2', table.concat ({ layer:getFitting ( 100, 50, 0, 0 )}, ' '))
expect ( '50 25 1.5', table.concat ({ layer:getFitting ( 0, 0, 100, 50, 0, 12.5 )}, ' '))
layer:setCamera ()
expect ( '50 25 1', table.concat ({ layer:getFitting ( 0, 0, 100, 50 )}, ' '))
layer:setCamera ( KGEViewport.new ())
expect ( '50 25 1', table.concat ({ layer:getFitting ( 0, 0, 100, 50 )}, ' '))

----------------------------------------------------------------
-- window and world: 320 x 240 pixels for 320 x 240 units
local screen = KGEViewport.new ()
screen:setSize ( 320, 240 )
screen:setScale ( 320, 240 )
layer:setViewport ( screen )
expect ( '320 0 0', table.concat ({ layer:worldToWnd ( 160, 120 )}, ' '))
local x, y, z, dx, dy, dz = layer:wndToWorld ( 320, 0 )
near ( 160, x )
near ( 120, y )
near ( 0, z )
near ( 1, math.sqrt ( dx * dx + dy * dy + dz * dz ))
expect ( 6, count ( layer:wndToWorld ( 0, 0 )))
-- the layer's own transform follows the view
layer:setLoc ( 10, 20 )
step ( 0 )
expect ( '330 20 0', table.concat ({ layer:worldToWnd ( 160, 120 )}, ' '))
layer:setLoc ( 0, 0 )
-- a camera's translation is scaled by the parallax
local camera = KGECamera.new ()
camera:setOrtho ( true )
camera:setLoc ( 100, 0 )
layer:setCamera ( camera )
step ( 0 )
expect ( 160, ( layer:worldToWnd ( 100, 0 )))
layer:setParallax ( 0.5, 1, 1 )
expect ( 210, ( layer:worldToWnd ( 100, 0 )))
layer:setParallax ()
-- without a viewport the matrix is the layer's transform alone
expect ( '7 8 0', table.concat ({ KGELayer.new ():worldToWnd ( 7, 8 )}, ' '))

----------------------------------------------------------------
-- a layer without a viewport draws nothing; with one it draws its props
local scene = KGELayer.new ()
KGERenderMgr.setRenderTable ({ scene })
local a = square ( scene, 'a', -10, 20, 10, 3 )
local b = square ( scene, 'b', 0, -20, 10, 1 )
local c = square ( scene, 'c', 10, 0, 10, 2 )
expect ( '', frame ())
scene:setViewport ( newViewport ())
expect ( 'b c a', frame ())

-- sort modes choose the order, and so what is drawn on top
local orders = {
	{ KGELayer.SORT_PRIORITY_DESCENDING, 'a c b' },
	{ KGELayer.SORT_X_ASCENDING, 'a b c' },
	{ KGELayer.SORT_X_DESCENDING, 'c b a' },
	{ KGELayer.SORT_Y_ASCENDING, 'b c a' },
	{ KGELayer.SORT_Y_DESCENDING, 'a c b' },
	{ KGELayer.SORT_VECTOR_ASCENDING, 'b c a' },
	{ KGELayer.SORT_NONE, 'a b c' },
	{ KGELayer.SORT_ISO, 'b c a' },
	{ KGELayer.SORT_PRIORITY_ASCENDING, 'b c a' },
}
for _, case in ipairs ( orders ) do
	scene:setSortMode ( case [ 1 ])
	expect ( case [ 2 ], frame ())
end
scene:setSortMode ( KGELayer.SORT_VECTOR_ASCENDING )
scene:setSortScale ( 1, 0, 0, 0 )
expect ( 'a b c', frame ())
scene:setSortScale ( 0, -1, 0, 0 )
expect ( 'a c b', frame ())
scene:setSortMode ()

-- debug lines follow the props
scene:showDebugLines ()
expect ( 'b c a debug:b debug:c debug:a', frame ())
scene:showDebugLines ( false )

-- culling: what the view cannot reach is not drawn
local far = square ( scene, 'far', 200, 0, 10, 4 )
expect ( 'b c a', frame ())
local view = KGECamera.new ()
view:setOrtho ( true )
view:setNearPlane ( -1 )
view:setLoc ( 200, 0 )
scene:setCamera ( view )
expect ( 'far', frame ())
expect ( '-200', views ())
view:setLoc ( 400, 0 )
scene:setParallax ( 0.5, 1, 1 )
expect ( 'far', frame ())
expect ( '-200', views ())
scene:setParallax ()
expect ( '', frame ())
view:setLoc ( 200, 0 )
scene:setPartitionCull2D ( false )
expect ( 'far', frame ())
scene:setCamera ()
expect ( 'b c a', frame ())
scene:setPartitionCull2D ( true )
scene:removeProp ( far )

-- a turned view still draws a prop whose min and max corners both project
-- outside it: the box (0, -2) .. (2, 0) has its corner (0, 0) at the centre
local turned = newLayer ( 2 )
local turnedCamera = KGECamera.new ()
turnedCamera:setOrtho ( true )
turnedCamera:setNearPlane ( -1 )
turnedCamera:setRot ( 0, 0, -45 )
turned:setCamera ( turnedCamera )
turned:setPartitionCull2D ( false )
local corner = RecordingProp.new ()
corner:setName ( 'corner' )
corner:setBounds ( 0, -2, 0, 2, 0, 0 )
turned:insertProp ( corner )
local gone = square ( turned, 'gone', 3, 0, 1 )
expect ( 'corner', frame ())
gone:setLoc ( 0.6, 0 )
expect ( 'corner gone', frame ())

----------------------------------------------------------------
-- a layer inside another layer's partition draws with its own view; the
-- outer layer goes on with its own results and view
local outer = newLayer ()
local inner = KGELayer.new ()
inner:setViewport ( newViewport ())
local innerCamera = KGECamera.new ()
innerCamera:setOrtho ( true )
innerCamera:setNearPlane ( -1 )
innerCamera:setLoc ( 5, 0 )
inner:setCamera ( innerCamera )
square ( outer, 'p1', 0, 0, 10, 0 )
outer:insertProp ( inner )
inner:setPriority ( 1 )
square ( outer, 'p3', 0, 0, 10, 2 )
square ( inner, 'q1', 0, 0, 10 )
square ( inner, 'q2', 10, 0, 10 )
expect ( 'p1 q1 q2 p3', frame ())
expect ( '0 -5 -5 0', views ())

-- partitions that hold each other: the layer met again inside itself is
-- not drawn, and the frame ends
clearLog ()
inner:insertProp ( outer )
expect ( 'p1 q1 q2 p3', frame ())
assert ( logged ( 'not drawn inside itself' ))
inner:removeProp ( outer )

----------------------------------------------------------------
-- a frame buffer that skips frames: nothing is drawn in the frames it
-- declines, neither into it nor into the window
local target = newLayer ()
square ( target, 't', 0, 0, 10 )
local buffer = KGEFrameBuffer.new ()
buffer:init ( 32, 32 )
buffer:setRenderFrequency ( 2 )
target:setFrameBuffer ( buffer )
local drawnFrames = {}
for i = 1, 4 do
	drawnFrames [ i ] = frame ()
end
local odd = drawnFrames [ 1 ] .. ',' .. drawnFrames [ 2 ]
expect ( odd .. ',' .. odd, table.concat ( drawnFrames, ',' ))
assert ( odd == 't,' or odd == ',t', odd )
-- any other object clears it
target:setFrameBuffer ( KGEViewport.new ())
expect ( 't', frame ())

----------------------------------------------------------------
-- clear empties the partition; the props keep their layer
target:clear ()
expect ( '', frame ())
KGERenderMgr.setRenderTable ()
