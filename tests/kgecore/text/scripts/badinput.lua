-- What scripts may hand a text box by mistake is refused or taken safely.

local box = makeBox ( 'Hello world' )

-- highlights past the text, of size 0, of negative size or index
box:setHighlight ( 1000, 5, 1, 0, 0 )
box:setHighlight ( 1, 0, 1, 0, 0 )
box:setHighlight ( 1, -3, 1, 0, 0 )
box:setHighlight ( 4294967295, 4294967295, 1, 0, 0 )
expectEqual ( colors ( box ), 'wwwwwwwwww', 'no glyph highlighted' )
box:setHighlight ( -5, 7, 1, 0, 0 )
expectEqual ( colors ( box ), 'rwwwwwwwww', 'a range from before the text' )
box:clearHighlights ()
step ( 0 )

-- a negative line spacing is none
box:setLineSpacing ( -5 )
expectEqual ( box:getLineSpacing (), 0, 'spacing' )

-- curve slots out of range change nothing; too many are refused
local curve = KGEAnimCurve.new ()
curve:reserveKeys ( 1 )
curve:setKey ( 1, 0, 50 )
box:reserveCurves ( 1 )
box:setCurve ( 2, curve )
box:setCurve ( 0, curve )
box:setCurve ( -1, curve )
box:setCurve ( 1, 'not a curve' )
step ( 0 )
expectEqual ( rect ( box:getStringBounds ( 1, 1 )), '0 0 6 12', 'no curve bound' )
clearLog ()
box:reserveCurves ( 1e12 )
assert ( logged ( 'slots refused' ), 'too many slots reported' )
clearLog ()
box:reserveCurves ( -3 )

-- arguments that are no style remove the style held under the name
box:setStyle ( 'b', {} )
box:setStyle ( 'b', 42 )
assert ( box:getStyle ( 'b' ) == box:getStyle (), 'no style b' )
local style = box:getStyle ()
box:setStyle ( font )
step ( 0 )
assert ( box:getStyle () == nil, 'a font is no style' )
expectEqual ( #drawn ( box ), 0, 'no default style, no text' )
box:setStyle ( style )
step ( 0 )

-- reveals beyond the sprites or below none
box:setReveal ( 1e6 )
expectEqual ( #drawn ( box ), 10, 'beyond the sprites' )
box:setReveal ( -5 )
expectEqual ( #drawn ( box ), 0, 'below none' )
box:setReveal ( 1e20 )
expectEqual ( #drawn ( box ), 10, 'beyond 32 bits' )
box:setSpeed ( -100 )
box:spool ( 5 )
step ( 0 )
step ( 1 )
expectEqual ( #drawn ( box ), 0, 'a negative speed spools back to none' )
box:stop ()
box:revealAll ()

-- numbers that are not finite are refused
clearLog ()
box:setRect ( 0 / 0, 0, 100, 45 )
box:setGlyphScale ( 1 / 0 )
box:setHighlight ( 0 / 0, 1, 1, 0, 0 )
expectEqual ( rect ( box:getRect ()), '0 0 100 45', 'the frame kept' )
expectEqual ( box:getGlyphScale (), 1, 'the glyph scale kept' )
assert ( logged ( 'not a finite number' ), 'reported' )
clearLog ()

-- a string ends at its first NUL
box:setString ( 'ab\0cd' )
step ( 0 )
expectEqual ( box:getString (), 'ab', 'the string up to NUL' )
expectEqual ( #drawn ( box ), 2, 'two glyphs' )

-- a style without a font shows nothing and fails nothing
local bare = KGETextStyle.new ()
box:setStyle ( 'bare', bare )
box:setString ( 'a<bare>bc</bare>d' )
step ( 0 )
expectEqual ( #drawn ( box ), 2, 'a and d' )

-- a frame of no size shows a line a page
box:setRect ( 0, 0, 0, 0 )
box:setString ( 'abc def' )
step ( 0 )
expectEqual ( box:getNumLines (), 1, 'one line' )
box:nextPage ()
step ( 0 )
assert ( box:more (), 'pages go on' )

-- a string of a megabyte lays out one page
box:setRect ( 0, 0, 100, 45 )
box:setString ( string.rep ( 'words ', 174763 ))
step ( 0 )
expectEqual ( box:getNumLines (), 3, 'one page of a megabyte' )
expectEqual ( #drawn ( box ), 30, 'its glyphs: two words a line' )
box:nextPage ()
step ( 0 )
expectEqual ( box:getNumLines (), 3, 'the next page' )

-- unchecked calls without arguments take their defaults
unchecked ( function ()
	box:setRect ()
	box:setHighlight ()
	box:setCurve ( 1 )
	box:setStyle ()
	box:setString ()
	box:getStringBounds ()
	box:spool ()
	box:stop ()
end )
expectEqual ( box:getString (), '', 'the empty string' )
