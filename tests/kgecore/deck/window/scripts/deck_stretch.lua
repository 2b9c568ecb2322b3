-- A 3 x 3 stretch patch on grabbed frames: scaled up, its border keeps its
-- width; scaled down, it shrinks with the rest.

local layer = windowLayer ()

-- a 4 x 4 texture with a red border one texel wide around a green middle
local image = KGEImage.new ()
image:init ( 4, 4 )
image:fillRect ( 0, 0, 4, 4, 1, 0, 0, 1 )
image:fillRect ( 1, 1, 3, 3, 0, 1, 0, 1 )

-- 16 units native, a quarter fixed on each side
local patch = KGEStretchPatch2D.new ()
patch:setTexture ( image ):setFilter ( KGETexture.GL_NEAREST )
patch:setRect ( 0, 0, 16, 16 )
patch:reserveColumns ( 3 )
patch:reserveRows ( 3 )
for i, span in ipairs {{ 0.25, false }, { 0.5, true }, { 0.25, false }} do
	patch:setColumn ( i, span [ 1 ], span [ 2 ])
	patch:setRow ( i, span [ 1 ], span [ 2 ])
end
local prop = deckProp ( layer, patch )

-- twice the size from (-16, -16): a border of 4 units, not 8
prop:setLoc ( -16, -16 )
prop:setScl ( 2, 2 )
local frame = settledFrame ()
local function at ( x, y, r, g, what )
	expectWorldColor ( frame, x, y, r, g, 0, what )
end
at ( -14, 0, 255, 0, 'grown: left border' )
at ( -10, 0, 0, 255, 'grown: middle beside the border' )
at ( 14, 0, 255, 0, 'grown: right border' )
at ( 0, -14, 255, 0, 'grown: bottom border' )
at ( 0, 10, 0, 255, 'grown: middle below the top border' )
at ( 0, 0, 0, 255, 'grown: middle' )
at ( 17, 0, 0, 0, 'grown: outside' )

-- half the size from the origin: a border of 2 units
prop:setLoc ( 0, 0 )
prop:setScl ( 0.5, 0.5 )
frame = settledFrame ()
at ( 1, 4, 255, 0, 'shrunk: left border' )
at ( 3, 4, 0, 255, 'shrunk: middle' )
at ( 7, 4, 255, 0, 'shrunk: right border' )
at ( 9, 4, 0, 0, 'shrunk: outside' )
KGERenderMgr.clearRenderStack ()
