-- A font drawn from a bitmap page: Data/Fonts/letters.png (written by
-- make_page.py) holds the capital letters and a space in marked cells.
-- Run it from the repository's root: build/kavogame Data/Fonts/page_example.lua
-- Loading the page logs how many cells it found ("cells found in ...: 27").
local reader = KGEBitmapFontReader.new ()
reader:loadPage ( "Data/Fonts/letters.png", "ABCDEFGHIJKLMNOPQRSTUVWXYZ ", 9 )

-- the page's pixels are RGBA: the glyph cache copies them in that format
local cache = KGEGlyphCache.new ()
cache:setColorFormat ( KGEImage.COLOR_FMT_RGBA_8888 )
local font = KGEFont.new ()
font:setReader ( reader )
font:setCache ( cache )
font:preloadGlyphs ( "HELO PAGE FNT", 9 )

KGESim.openWindow ( "Page font", 320, 120 )
local viewport = KGEViewport.new ()
viewport:setSize ( 320, 120 )
viewport:setScale ( 320, 120 )
local layer = KGELayer2D.new ()
layer:setViewport ( viewport )
KGERenderMgr.pushRenderPass ( layer )

-- a style of the page's size, 9 points, draws the page's pixels one to one
local style = KGETextStyle.new ()
style:setFont ( font )
style:setSize ( 9 )
local box = KGETextBox.new ()
box:setStyle ( style )
box:setRect ( -140, -10, 140, 10 )
box:setYFlip ( true )
box:setString ( "HELLO PAGE FONT" )
layer:insertProp ( box )

KGEInputMgr.device.keyboard:setCallback ( function ( key, down )
	if key == 27 and down then KGESim.exit () end
end )
