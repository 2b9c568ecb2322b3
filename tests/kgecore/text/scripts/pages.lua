-- A text of nine lines in a frame of three: three pages that wrap round.

local text = 'line1\nline2\nline3\nline4\nline5\nline6\nline7\nline8\nline9'
local box = KGETextBox.new ()
box:setStyle ( makeStyle ())
box:setRect ( 0, 0, 100, 45 )

-- before any layout more says whether there is text at all
box:setString ( '' )
assert ( box:more () == false, 'empty text has no more' )
assert ( box:getNumLines () == 1, 'no text counts one line' )
box:setString ( text )
assert ( box:more () == true, 'text before layout has more' )
step ( 0 )

-- every page shows three lines of five glyphs; the first sprite's
-- character tells which page it is
local function firstLine ()
	return rect ( box:getStringBounds ( 1, 5 ))
end
expectEqual ( box:getNumLines (), 3, 'lines of page 1' )
expectEqual ( #drawn ( box ), 15, 'glyphs of page 1' )
assert ( box:more (), 'page 1 has more' )
expectEqual ( rect ( box:getStringBounds ( 19, 5 )), 'none', 'line 4 is not on page 1' )

box:nextPage ()
step ( 0 )
expectEqual ( rect ( box:getStringBounds ( 19, 5 )), '0 0 34 12', 'line 4 tops page 2' )
assert ( box:more (), 'page 2 has more' )

box:nextPage ()
step ( 0 )
expectEqual ( rect ( box:getStringBounds ( 37, 5 )), '0 0 34 12', 'line 7 tops page 3' )
expectEqual ( box:getNumLines (), 3, 'lines of page 3' )
assert ( not box:more (), 'the last page has no more' )

-- past the last page comes the first
box:nextPage ()
step ( 0 )
expectEqual ( firstLine (), '0 0 34 12', 'back on page 1' )
assert ( box:more (), 'page 1 again has more' )

-- a page turned without reveal shows nothing until revealed
box:nextPage ( false )
step ( 0 )
expectEqual ( #drawn ( box ), 0, 'unrevealed page' )
box:revealAll ()
expectEqual ( #drawn ( box ), 15, 'revealed page' )

-- a new string starts again at its first page
box:setString ( text )
step ( 0 )
expectEqual ( firstLine (), '0 0 34 12', 'new string on its first page' )
expectEqual ( box:getString (), text, 'the string as set' )

-- a page that begins inside a coloured span draws in that span's colour
-- from its first glyph on
box:setString ( 'line1\nline2\nline3\n<c:f00>red4\nred5' )
step ( 0 )
box:nextPage ()
step ( 0 )
expectEqual ( colors ( box ), 'rrrrrrrr', 'page 2 in the span of its first byte' )
