-- Bounds, lines, styles and what lays a box out again.

local box = makeBox ( 'Hello world' )

-- glyph boxes, unscaled: x from the pen, y from the baseline (9) up 9
expectEqual ( rect ( box:getStringBounds ( 1, 5 )), '0 0 34 12', 'Hello' )
expectEqual ( rect ( box:getStringBounds ( 7, 100 )), '42 0 76 12', 'world and beyond' )
expectEqual ( rect ( box:getStringBounds ( 6, 1 )), 'none', 'a space has no glyph box' )
expectEqual ( rect ( box:getStringBounds ( 1, 0 )), 'none', 'an empty range' )
expectEqual ( box:getNumLines (), 1, 'one line' )

-- a style's new size lays the box out again: twice the advance, the
-- word moves down
local style = box:getStyle ()
box:setRect ( 0, 0, 100, 100 )
step ( 0 )
style:setSize ( 24 )
step ( 0 )
expectEqual ( box:getNumLines (), 2, 'lines at size 24' )
style:setSize ( 12 )
step ( 0 )
expectEqual ( box:getNumLines (), 1, 'lines at size 12' )

-- so does a new font: font24 draws size 12 from its size-24 glyphs at half
-- scale, whose unscaled boxes are twice as big
style:setFont ( font24 )
step ( 0 )
expectEqual ( rect ( box:getStringBounds ( 1, 1 )), '0 -9 12 15', 'H from font24' )
style:setFont ( font )
step ( 0 )

-- mark-up bytes are no glyphs
box:setStyle ( 'b', makeStyle ())
box:setString ( 'a<b>b</b>' )
step ( 0 )
expectEqual ( rect ( box:getStringBounds ( 2, 3 )), 'none', 'a tag alone' )
expectEqual ( rect ( box:getStringBounds ( 2, 4 )), '7 0 13 12', 'the tag and b' )

-- styles: the default, named ones, and removal
local named = makeStyle ()
box:setStyle ( 'n', named )
assert ( box:getStyle ( 'n' ) == named, 'a named style' )
assert ( box:getStyle () == style, 'the default style untouched' )
assert ( box:getStyle ( 'missing' ) == style, 'a missing name gives the default' )
box:setStyle ( '', named )
assert ( box:getStyle () == nil, 'an empty name is taken as the style: the default is removed' )
assert ( box:getStyle ( 'n' ) == named, 'the named style stays' )

-- the frame comes back ordered
box:setRect ( 10, 20, 0, 0 )
expectEqual ( rect ( box:getRect ()), '0 0 10 20', 'ordered frame' )

-- alignment: centred in 100, "ab" is 13 wide
local centred = makeBox ( 'ab' )
centred:setAlignment ( KGETextBox.CENTER_JUSTIFY, KGETextBox.RIGHT_JUSTIFY )
step ( 0 )
expectEqual ( rect ( centred:getStringBounds ( 1, 2 )), '44 30 57 42', 'centred, at the bottom' )
centred:setRect ( 100, 45, 0, 0 )
step ( 0 )
expectEqual ( rect ( centred:getStringBounds ( 1, 2 )), '44 30 57 42', 'the same frame given the other way round' )
centred:setAlignment ( KGETextBox.RIGHT_JUSTIFY, KGETextBox.LEFT_JUSTIFY )
step ( 0 )
expectEqual ( rect ( centred:getStringBounds ( 1, 2 )), '87 0 100 12', 'at its right edge and top' )

-- word break by character
local broken = makeBox ( 'abcdefghijklmnopqrstuvwxyz', 50, 100 )
expectEqual ( broken:getNumLines (), 4, 'a long word in a narrow frame' )
local spaced = makeBox ( 'abc defgh', 50 )
expectEqual ( spaced:getNumLines (), 2, 'words break at spaces' )
spaced:setWordBreak ( KGETextBox.WORD_BREAK_CHAR )
spaced:setRect ( 0, 0, 50, 45 )
step ( 0 )
expectEqual ( spaced:getNumLines (), 2, 'characters fill the first line' )
expectEqual ( rect ( spaced:getStringBounds ( 5, 1 )), '28 0 34 12', 'd stays on line 1' )

-- line spacing and glyph scale
local lines = makeBox ( 'a\nb' )
lines:setLineSpacing ( 5 )
step ( 0 )
expectEqual ( rect ( lines:getStringBounds ( 3, 1 )), '0 20 6 32', 'b below a spaced line' )
lines:setLineSpacing ( -5 )
expectEqual ( lines:getLineSpacing (), 0, 'negative spacing stored as 0' )
lines:setGlyphScale ( 2 )
expectEqual ( lines:getGlyphScale (), 2, 'glyph scale' )

-- curves bend lines by their value at the glyph's place
local curve = KGEAnimCurve.new ()
curve:reserveKeys ( 2 )
curve:setKey ( 1, 0, 10 )
curve:setKey ( 2, 1, 10 )
local bent = makeBox ( 'a' )
bent:reserveCurves ( 1 )
bent:setCurve ( 1, curve )
step ( 0 )
expectEqual ( rect ( bent:getStringBounds ( 1, 1 )), '0 10 6 22', 'a curve of 10' )
bent:setCurve ()
step ( 0 )
expectEqual ( rect ( bent:getStringBounds ( 1, 1 )), '0 0 6 12', 'curves let go of' )
