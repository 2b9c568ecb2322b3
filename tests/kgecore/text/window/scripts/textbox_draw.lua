-- A text box in a layer whose world spans -32 to 32 (one unit a pixel,
-- y up), so it is drawn flipped: its first line at the frame's top. The
-- block font's glyphs are solid 8 x 8 squares, 10 apart.

local layer = windowLayer ()

local page = KGETexture.new ()
page:load ( FONT_FOLDER .. 'blocks.png' )
local font = KGEFont.new ()
font:loadFromBMFont ( FONT_FOLDER .. 'blocks.fnt', { page })

local style = KGETextStyle.new ()
style:setFont ( font )
style:setSize ( 8 )

local box = KGETextBox.new ()
box:setStyle ( style )
box:setRect ( -30, -30, 30, 30 )
box:setYFlip ( true )
box:setString ( 'A<c:f00>B</>A\nB' )
layer:insertProp ( box )
frames ( 1 )

-- line 1 at window rows 2 to 9: white A at columns 2 to 9, red B at 12
-- to 19, white A at 22 to 29; line 2 ten rows lower
local image = grab ()
expectColor ( image, 5, 5, 255, 255, 255, 'A' )
expectColor ( image, 15, 5, 255, 0, 0, 'B in red' )
expectColor ( image, 25, 5, 255, 255, 255, 'the second A' )
expectColor ( image, 11, 5, 0, 0, 0, 'between glyphs' )
expectColor ( image, 5, 15, 255, 255, 255, 'B of line 2' )
expectColor ( image, 5, 25, 0, 0, 0, 'below the text' )

-- a highlight over the first A, a green outline two pixels wide round
-- every glyph
box:setHighlight ( 1, 1, 0, 0, 1 )
box:setOutline ( 2, 0, 1, 0 )
image = grab ()
expectColor ( image, 5, 5, 0, 0, 255, 'A highlighted in blue' )
expectColor ( image, 25, 5, 255, 255, 255, 'the second A as it was' )
expectColor ( image, 1, 5, 0, 255, 0, 'the outline left of A' )
expectColor ( image, 11, 5, 0, 255, 0, 'the outline between A and B' )

-- spooling reveals the page glyph by glyph
box:setOutline ()
box:setSpeed ( 60 )
box:spool ()
frames ( 2 )
image = grab ()
expectColor ( image, 5, 5, 0, 0, 255, 'the first glyph revealed' )
expectColor ( image, 15, 5, 0, 0, 0, 'the second not yet' )

-- a frame given right to left and bottom up is the rectangle getRect
-- answers, and the text is laid out inside it, at its top left and then at
-- its bottom right
layer:removeProp ( box )
local reversed = KGETextBox.new ()
reversed:setStyle ( style )
reversed:setRect ( 30, 30, -30, -30 )
reversed:setYFlip ( true )
reversed:setString ( 'AB' )
layer:insertProp ( reversed )
frames ( 1 )
local xMin, yMin, xMax, yMax = reversed:getRect ()
assert ( xMin == -30 and yMin == -30 and xMax == 30 and yMax == 30, 'the frame answered in order' )
image = grab ()
expectColor ( image, 5, 5, 255, 255, 255, 'A at the top left' )
expectColor ( image, 15, 5, 255, 255, 255, 'B beside it' )
expectColor ( image, 48, 56, 0, 0, 0, 'nothing at the bottom right' )

reversed:setAlignment ( KGETextBox.RIGHT_JUSTIFY, KGETextBox.RIGHT_JUSTIFY )
frames ( 1 )
image = grab ()
expectColor ( image, 48, 56, 255, 255, 255, 'A at the bottom right' )
expectColor ( image, 58, 56, 255, 255, 255, 'B beside it' )
expectColor ( image, 5, 5, 0, 0, 0, 'nothing at the top left' )
