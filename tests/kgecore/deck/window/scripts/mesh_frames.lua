-- Meshes shown by props of a window layer (one unit a pixel, y up; world
-- (x, y) is pixel (32 + x, 32 - y)) and checked on grabbed frames.

local RED, GREEN, WHITE = 0xff0000ff, 0xff00ff00, 0xffffffff
local white = solidImage ( 1, 1, 1 )
local blue = solidImage ( 0, 0, 1 )

local format = KGEVertexFormat.new ()
format:declareCoord ( 1, KGEVertexFormat.GL_FLOAT, 3 )
format:declareColor ( 3, KGEVertexFormat.GL_UNSIGNED_BYTE )

-- A buffer of vertices given as x, y, packed colour.
local function vertices ( list )
	local buffer = KGEVertexBuffer.new ()
	buffer:setFormat ( format )
	buffer:reserveVerts ( #list / 3 )
	for i = 1, #list, 3 do
		buffer:writeFloat ( list [ i ], list [ i + 1 ], 0 )
		buffer:writeInt32 ( list [ i + 2 ])
	end
	buffer:bless ()
	return buffer
end

local function indices ( list )
	local buffer = KGEIndexBuffer.new ()
	buffer:reserve ( #list )
	for i, index in ipairs ( list ) do buffer:setIndex ( i, index ) end
	return buffer
end

-- A prop of the layer showing a new mesh of the class over the vertices.
local function meshProp ( layer, class, vertexBuffer, primType )
	local mesh = class.new ()
	mesh:setTexture ( white )
	mesh:setVertexBuffer ( vertexBuffer )
	mesh:setPrimType ( primType )
	local prop = KGEProp.new ()
	prop:setDeck ( mesh )
	layer:insertProp ( prop )
	return prop, mesh
end

local function near ( a, b ) return math.abs ( a - b ) < 0.001 end

local layer = windowLayer ()

-- a scripted vertex buffer draws a triangle in its vertex colour, placed by its prop
local triangle = meshProp ( layer, KGEMesh, vertices { -30, -30, RED, -10, -30, RED, -30, -10, RED }, KGEMesh.GL_TRIANGLES )
frames ( 1 )
local frame = grab ()
expectColor ( frame, 4, 60, 255, 0, 0, 'triangle' )
expectColor ( frame, 52, 12, 0, 0, 0, 'beside the triangle' )

-- its bounds are the vertices' and move with the prop
local x0, y0, z0, x1, y1 = triangle:getBounds ()
assert ( near ( x0, -30 ) and near ( y0, -30 ) and near ( x1, -10 ) and near ( y1, -10 ), 'mesh bounds' )
triangle:setLoc ( 40, 0 )
frames ( 1 )
x0, y0, z0, x1 = triangle:getWorldBounds ()
assert ( near ( x0, 10 ) and near ( x1, 30 ), 'world bounds follow the prop' )
frame = grab ()
expectColor ( frame, 44, 60, 255, 0, 0, 'moved triangle' )
expectColor ( frame, 4, 60, 0, 0, 0, 'where it was' )
layer:removeProp ( triangle )

-- two ranges of one index buffer: each deck index shows its own triangle
local quad = vertices { -20, -20, GREEN, 20, -20, GREEN, 20, 20, GREEN, -20, 20, GREEN }
local pieces, deck = meshProp ( layer, KGEMeshDeck, quad, KGEMesh.GL_TRIANGLES )
deck:setIndexBuffer ( indices { 1, 2, 4, 2, 3, 4 })
deck:reserve ( 2 )
deck:setIndexRange ( 1, 1, 3 )
deck:setIndexRange ( 2, 4, 6 )
frames ( 1 )
frame = grab ()
expectColor ( frame, 16, 48, 0, 255, 0, 'range 1' )
expectColor ( frame, 48, 16, 0, 0, 0, 'not range 2' )
pieces:setIndex ( 2 )
frame = grab ()
expectColor ( frame, 16, 48, 0, 0, 0, 'not range 1' )
expectColor ( frame, 48, 16, 0, 255, 0, 'range 2' )
layer:removeProp ( pieces )

-- a line is as many pixels wide as its pen
local line, lineMesh = meshProp ( layer, KGEMesh, vertices { -30, 0.5, RED, 30, 0.5, RED }, KGEMesh.GL_LINES )
frames ( 1 )
for _, width in ipairs { 1, 5 } do
	lineMesh:setPenWidth ( width )
	frame = grab ()
	local rows = 0
	for y = 0, WINDOW_SIZE - 1 do
		if pixel ( frame, 32, y ) == 255 then rows = rows + 1 end
	end
	assert ( rows == width, string.format ( 'pen width %d drew %d rows', width, rows ))
end
layer:removeProp ( line )

-- a two-joint skin: vertices weighted to the moved joint follow it, those
-- of the root stay
local skinned = KGEVertexFormat.new ()
skinned:declareCoord ( 1, KGEVertexFormat.GL_FLOAT, 3 )
skinned:declareColor ( 3, KGEVertexFormat.GL_UNSIGNED_BYTE )
skinned:declareAttribute ( 4, KGEVertexFormat.GL_FLOAT, 4 )
local skin = KGEVertexBuffer.new ()
skin:setFormat ( skinned )
skin:reserveVerts ( 6 )
local function skinVertex ( x, y, color, bone )
	skin:writeFloat ( x, y, 0 )
	skin:writeInt32 ( color )
	skin:writeFloat ( bone, bone, 1, 0 )
end
skinVertex ( -30, -30, RED, 0 ) skinVertex ( -20, -30, RED, 0 ) skinVertex ( -30, -20, RED, 0 )
skinVertex ( -30, 10, GREEN, 1 ) skinVertex ( -20, 10, GREEN, 1 ) skinVertex ( -30, 20, GREEN, 1 )
skin:bless ()

local root = KGETransform.new ()
local arm = KGETransform.new ()
arm:setParent ( root )
arm:setLoc ( 0, 10 )
local body, bodyMesh = meshProp ( layer, KGESkinnedMesh, skin, KGEMesh.GL_TRIANGLES )
bodyMesh:setIndexBuffer ( indices { 1, 2, 3, 4, 5, 6 })
bodyMesh:reserveJoints ( 2 )
bodyMesh:setJoint ( 1, root )
bodyMesh:setJoint ( 2, arm, root )
bodyMesh:reserveSkinJoints ( 2 )
bodyMesh:setSkinJoint ( 1, root )
bodyMesh:setSkinJoint ( 2, arm )
frames ( 1 )
bodyMesh:prepareSkin ()
frame = grab ()
expectColor ( frame, 4, 20, 0, 255, 0, 'arm in its bind pose' )
arm:setLoc ( 24, 10 )
frames ( 1 )
frame = grab ()
expectColor ( frame, 4, 60, 255, 0, 0, 'the root part stays' )
expectColor ( frame, 4, 20, 0, 0, 0, 'the arm left' )
expectColor ( frame, 28, 20, 0, 255, 0, 'the arm arrived 24 to the right' )
layer:removeProp ( body )

-- a subset over the same vertices, with a texture of its own, shown and hidden
local parts, partsMesh = meshProp ( layer, KGESkinnedMesh, vertices { -20, -20, WHITE, 20, -20, WHITE, 20, 20, WHITE, -20, 20, WHITE }, KGEMesh.GL_TRIANGLES )
partsMesh:setIndexBuffer ( indices { 1, 2, 4 })
partsMesh:reserveSubsets ( 1 )
partsMesh:setSubset ( 1, indices { 2, 3, 4 }, blue )
frames ( 1 )
frame = grab ()
expectColor ( frame, 16, 48, 255, 255, 255, 'the main part' )
expectColor ( frame, 48, 16, 0, 0, 255, 'the subset shown' )
partsMesh:showSubset ( 1, false )
assert ( not partsMesh:isSubsetVisible ( 1 ))
frame = grab ()
expectColor ( frame, 16, 48, 255, 255, 255, 'the main part stays' )
expectColor ( frame, 48, 16, 0, 0, 0, 'the subset hidden' )
