-- The render table: its order, nested tables, where it ends, tables that
-- contain themselves, and frame grabs.

local function renderable ( name )
	local r = TestRenderable.new ()
	r:setName ( name )
	return r
end

local function count ( ... ) return select ( '#', ... ) end

local A, B, C, D = renderable ( 'A' ), renderable ( 'B' ), renderable ( 'C' ), renderable ( 'D' )

-- no table: a frame still runs
assert ( KGERenderMgr.getRenderTable () == nil )
render ()
assert ( record () == '' and KGERenderMgr.getPerformance () >= 0 and KGERenderMgr.getPerformanceDrawCount () == 0 )

-- table order, depth first; the first hole or plain value ends a table;
-- objects that are no renderables are skipped
local selfish = { A }
selfish [ 2 ] = selfish
selfish [ 3 ] = B
local cases = {
	{ { A, { B, C }, D }, 'A2B2C2D2' },
	{ { A, nil, B }, 'A3' },
	{ { A, 5, B }, 'A4' },
	{ { A, { B, nil, C }, D }, 'A5B5D5' },
	{ { A, KGEGridSpace.new (), B }, 'A6B6' },
	{ { {}, { { A } }, 'text', B }, 'A7' },
	{ 5, '' },
	{ nil, '' },
}
for index, case in ipairs ( cases ) do
	KGERenderMgr.setRenderTable ( case [ 1 ])
	assert ( KGERenderMgr.getRenderTable () == case [ 1 ])
	render ()
	assert ( record () == case [ 2 ], index .. ': ' .. record ())
end

-- a table that contains itself is walked to the depth limit, with an error
KGERenderMgr.setRenderTable ( selfish )
render ()
assert ( record () == string.rep ( 'A10', 64 ) .. string.rep ( 'B10', 64 ) and logged ( 'does one contain itself' ))
KGERenderMgr.setRenderTable ()
assert ( KGERenderMgr.getRenderTable () == nil )

-- a grab fills its image with the frame and calls back once; the image is
-- held until then, even when the script lets go of it
local grabs = 0
local held = setmetatable ({}, { __mode = 'v' })
held [ 1 ] = KGEImage.new ()
KGERenderMgr.grabNextFrame ( held [ 1 ], function () grabs = grabs + 1 end )
collectgarbage ( 'collect' )
assert ( held [ 1 ] ~= nil )
render ()
assert ( grabs == 1 and select ( 1, held [ 1 ]:getSize ()) == 16 and select ( 2, held [ 1 ]:getSize ()) == 8 )
collectgarbage ( 'collect' )
assert ( held [ 1 ] == nil )
render ()
assert ( grabs == 1 )

-- a callback may ask for the next frame; a grab without a function clears it
local image = KGEImage.new ()
local function again () grabs = grabs + 1 KGERenderMgr.grabNextFrame ( image ) end
KGERenderMgr.grabNextFrame ( image, again )
render ()
render ()
render ()
assert ( grabs == 2 )

-- a grab of something else reports it and takes no image
KGERenderMgr.grabNextFrame ( 'image', function () grabs = grabs + 10 end )
assert ( logged ( "expected a 'userdata' but got a 'string'" ))
render ()
assert ( grabs == 12 )
KGERenderMgr.enableBufferedRenderState ( false )
KGERenderMgr.enableBufferedRenderState ()
