-- A script deck draws "AB" every frame with a font whose file is missing
-- (FONT_FOLDER holds no "missing.ttf"): nothing is drawn, and drawing
-- again frame after frame adds nothing to what the failed load said.

local layer = windowLayer ()
local font = KGEFont.new ()
font:load ( FONT_FOLDER .. 'missing.ttf' )

draws = 0
local deck = KGEScriptDeck.new ()
deck:setRect ( -32, -32, 32, 32 )
deck:setDrawCallback ( function ()
	KGEDraw.drawText ( font, 8, 'AB', -30, 30 )
	draws = draws + 1
end )
local prop = KGEProp.new ()
prop:setDeck ( deck )
layer:insertProp ( prop )

frames ( 5 )
local image = grab ()
assert ( draws == 6, 'drawn in every frame: ' .. draws )
expectColor ( image, 5, 5, 0, 0, 0, 'no A' )
expectColor ( image, 15, 5, 0, 0, 0, 'no B' )
