-- Props: model bounds from decks, grids, flips, remappers and overrides;
-- the point test; index and visibility through attributes and links;
-- saving.

local X_FLIP, Y_FLIP, HIDE = KGEGrid.TILE_X_FLIP, KGEGrid.TILE_Y_FLIP, KGEGrid.TILE_HIDE

local function text ( ... )
	local parts = {}
	for i = 1, select ( '#', ... ) do
		local value = select ( i, ... )
		value = value == 0 and 0 or value                      -- -0 reads as 0
		parts [ i ] = type ( value ) == 'number' and string.format ( '%g', value ) or tostring ( value )
	end
	return table.concat ( parts, ' ' )
end

local function expect ( wanted, ... )
	local got = text ( ... )
	if got ~= wanted then
		error ( string.format ( "wanted '%s', got '%s'", wanted, got ), 2 )
	end
end

-- a new prop: index 1, no priority, no bounds
local prop = KGEProp.new ()
assert ( prop:getClassName () == 'KGEProp' )
expect ( '1', prop:getIndex ())
expect ( '', prop:getPriority ())
expect ( '', prop:getBounds ())
expect ( '', prop:getDims ())
expect ( '', prop:getWorldBounds ())
expect ( 'false', prop:inside ( 0, 0 ))

-- the unit quad, then a rectangle; flip bits mirror the item
local quad = KGEGfxQuad2D.new ()
prop:setDeck ( quad )
expect ( '-0.5 -0.5 0 0.5 0.5 0', prop:getBounds ())
quad:setRect ( 0, 0, 2, 1 )
expect ( '0 0 0 2 1 0', prop:getBounds ())
expect ( '2 1 0', prop:getDims ())
for _, case in ipairs ({
	{ 1, '0 0 0 2 1 0' },
	{ 7, '0 0 0 2 1 0' },                       -- every index is the one quad
	{ 1 + X_FLIP, '-2 0 0 0 1 0' },
	{ 1 + Y_FLIP, '0 -1 0 2 0 0' },
	{ 1 + X_FLIP + Y_FLIP, '-2 -1 0 0 0 0' },
	{ 0, '0 0 0 2 1 0' },                       -- bounds don't filter what draws nothing
	{ 1 + HIDE, '0 0 0 2 1 0' },
	{ 2 ^ 40 + 3, '0 0 0 2 1 0' },
}) do
	prop:setIndex ( case [ 1 ])
	expect ( case [ 2 ], prop:getBounds ())
end
prop:setIndex ()
expect ( '1', prop:getIndex ())

-- quads: corners in order, transformed once
quad:setQuad ( 0, 3, 4, 3, 4, 0, 0, 0 )
expect ( '0 0 0 4 3 0', prop:getBounds ())
local turn = KGETransform.new ()
turn:setRot ( 0, 0, 90 )
quad:setRect ( 0, 0, 2, 1 )
quad:transform ( turn )
expect ( '-1 0 0 0 2 0', prop:getBounds ())
turn:setRot ( 0, 0, 0 )
turn:forceUpdate ()
expect ( '-1 0 0 0 2 0', prop:getBounds ())
quad:transform ( prop:getClass ())                         -- not a transform: nothing
expect ( '-1 0 0 0 2 0', prop:getBounds ())
quad:setRect ( 0, 0, 2, 1 )

-- a deck keeps its bounds between updates: after each change of its
-- corners, a prop using it that moves has exactly the world bounds of a
-- prop placed alike on a fresh deck given the same changes
do
	local function placed ( deck )
		local user = KGEProp.new ()
		user:setDeck ( deck )
		user:setRot ( 0, 0, 30 )
		user:setScl ( 2, 1 )
		user:setLoc ( 3, -4 )
		user:forceUpdate ()
		return user
	end
	turn:setRot ( 0, 0, 45 )
	turn:forceUpdate ()
	local changes = {
		function ( deck ) deck:setRect ( -3, -2, 5, 7 ) end,
		function ( deck ) deck:setQuad ( -1, 4, 6, 2, 5, -3, -2, -1 ) end,
		function ( deck ) deck:transform ( turn ) end,
		function ( deck ) deck:setUVRect ( 0, 0, 0.5, 0.5 ) end,    -- UVs leave the bounds alone
		function ( deck ) deck:setRect ( 1, 1, 1, 1 ) end,          -- a point: no bounds
		function ( deck ) deck:setRect ( 0, 0, 2, 1 ) end,
	}
	local shared = KGEGfxQuad2D.new ()
	local user = placed ( shared )
	for count, change in ipairs ( changes ) do
		change ( shared )
		user:setLoc ( 3, -4 )
		user:forceUpdate ()
		local fresh = KGEGfxQuad2D.new ()
		for i = 1, count do changes [ i ]( fresh ) end
		local got, wanted = { user:getWorldBounds ()}, { placed ( fresh ):getWorldBounds ()}
		assert ( #got == #wanted, count )
		for i = 1, #wanted do
			assert ( got [ i ] == wanted [ i ], count )
		end
	end
	turn:setRot ( 0, 0, 0 )
	turn:forceUpdate ()
end

-- overrides win over the deck until cleared; too few numbers clear them
prop:setBounds ( -1, -1, 0, 1, 1, 0 )
expect ( '-1 -1 0 1 1 0', prop:getBounds ())
prop:setBounds ()
expect ( '0 0 0 2 1 0', prop:getBounds ())
prop:setBounds ( -1, -1, 0, 1, 1, 0 )
clearLog ()
prop:setBounds ( 1, 2 )
assert ( logged ( '' ))
expect ( '0 0 0 2 1 0', prop:getBounds ())

-- the point test takes the point into model space, edges included, and
-- grows the box by the pad
prop:setRot ( 0, 0, 90 )
prop:forceUpdate ()
for _, case in ipairs ({
	{ -0.5, 1.5, 0, 0, true },
	{ 0, 0, 0, 0, true },
	{ -1, 2, 0, 0, true },
	{ 1.5, 0.5, 0, 0, false },
	{ -1.2, 1.5, 0, 0, false },
	{ -1.2, 1.5, 0, 0.3, true },
	{ -0.5, 1.5, 1, 0, false },
}) do
	expect ( tostring ( case [ 5 ]), prop:inside ( case [ 1 ], case [ 2 ], case [ 3 ], case [ 4 ]))
end
prop:setRot ( 0, 0, 0 )
prop:forceUpdate ()

-- a remapper changes the word before the deck sees it
local remapper = KGEDeckRemapper.new ()
remapper:reserve ( 4 )
prop:setRemapper ( remapper )
prop:setIndex ( 2 )
expect ( '0 0 0 2 1 0', prop:getBounds ())
remapper:setRemap ( 2, 4 + X_FLIP )
expect ( '-2 0 0 0 1 0', prop:getBounds ())
prop:setIndex ( 2 + X_FLIP )                               -- the flips cancel
expect ( '0 0 0 2 1 0', prop:getBounds ())
prop:setIndex ( 2 + Y_FLIP )
expect ( '-2 -1 0 0 0 0', prop:getBounds ())
remapper:setBase ( 2 )                                     -- slots 0 and 1 pass
expect ( '0 -1 0 2 0 0', prop:getBounds ())
remapper:setBase ( 0 )
remapper:setRemap ( 9, X_FLIP + 1 )                        -- outside the table: nothing
prop:setIndex ( 9 )
expect ( '0 0 0 2 1 0', prop:getBounds ())
-- entries are attributes by their 1-based index
remapper:setAttr ( 1, 3 )
expect ( '3', remapper:getAttr ( 1 ))
remapper:setRemap ( 1, X_FLIP + 1 )
prop:setIndex ( 1 )
expect ( '-2 0 0 0 1 0', prop:getBounds ())
remapper:reserve ()
expect ( '0 0 0 2 1 0', prop:getBounds ())
prop:setRemapper ()

-- the index attribute truncates toward 0
prop:setAttr ( KGEProp.ATTR_INDEX, 2.9 )
expect ( '2', prop:getIndex ())
prop:setAttr ( KGEProp.ATTR_INDEX, 0.5 )
expect ( '0', prop:getIndex ())
prop:setIndex ( 1 )

-- visibility, colour and transform follow a parent through its links
local parent = KGEProp.new ()
local child = KGEProp.new ()
child:setParent ( parent )
parent:setLoc ( 5, 0, 0 )
parent:setColor ( 0.5, 0.5, 0.5, 1 )
parent:setVisible ( false )
step ( 0 )
expect ( '0', child:getAttr ( KGEProp.ATTR_VISIBLE ))
expect ( '5 0 0', child:getWorldLoc ())
parent:setVisible ( true )
parent:scheduleUpdate ()
step ( 0 )
expect ( '1', child:getAttr ( KGEProp.ATTR_VISIBLE ))
assert ( child:getAttrLink ( KGEProp.ATTR_VISIBLE ) == parent )
child:setParent ()
for _, attr in ipairs ({ KGEProp.ATTR_VISIBLE, KGEColor.INHERIT_COLOR, KGETransform.INHERIT_TRANSFORM }) do
	assert ( child:getAttrLink ( attr ) == nil )
end
child:setVisible ( false )
expect ( '0', child:getAttr ( KGEProp.ATTR_VISIBLE ))

-- grids: their rectangle, or global when they repeat; only grids are taken
local grid = KGEGrid.new ()
grid:initRectGrid ( 4, 3, 2, 2 )
prop:setGrid ( grid )
expect ( '0 0 0 8 6 0', prop:getBounds ())
assert ( prop:getGrid () == grid )
clearLog ()
prop:setGrid ( quad )
assert ( logged ( 'KGEGfxQuad2D' ))
prop:setGrid ()
assert ( prop:getGrid () == grid )
grid:setRepeat ( true )
expect ( '', prop:getBounds ())
expect ( 'true', prop:inside ( 1000, 1000 ))
grid:setRepeat ( false )

-- a deck of the wrong class is reported and clears the deck
local other = KGEProp.new ()
other:setDeck ( quad )
clearLog ()
other:setDeck ( remapper )
assert ( logged ( 'KGEDeckRemapper' ))
expect ( '', other:getBounds ())

-- priorities outside a partition
other:setPriority ( 5 )
expect ( '5', other:getPriority ())
other:setPriority ()
expect ( '', other:getPriority ())

-- saved and loaded: the deck, the grid and the placement come back
local saved = KGEProp.new ()
saved:setDeck ( KGEGfxQuad2D.new ())
saved:setGrid ( grid )
saved:setLoc ( 3, 4 )
local copy = assert ( loadstring ( KGESerializer.serializeToString ( saved ))) ()
assert ( copy ~= saved )
expect ( 'KGEProp', copy:getClassName ())
expect ( '0 0 0 8 6 0', copy:getBounds ())
expect ( 'KGEGrid 4 3', copy:getGrid ():getClassName (), copy:getGrid ():getSize ())
expect ( '3 4 0', copy:getLoc ())
local deckOnly = KGEProp.new ()
deckOnly:setDeck ( KGEGfxQuad2D.new ())
copy = assert ( loadstring ( KGESerializer.serializeToString ( deckOnly ))) ()
expect ( '-0.5 -0.5 0 0.5 0.5 0', copy:getBounds ())
