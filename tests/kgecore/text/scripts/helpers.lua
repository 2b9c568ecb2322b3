-- Shared by the text box scripts.

WHITE = 0xffffffff
RED = 0xff0000ff

-- A style of the font (font by default) at size 12, or the given size.
function makeStyle ( styleFont, size )
	local style = KGETextStyle.new ()
	style:setFont ( styleFont or font )
	style:setSize ( size or 12 )
	return style
end

-- A box of the given frame (100 x 45 by default: three lines of 14
-- characters) showing the text in a default style of font, laid out.
function makeBox ( text, right, bottom )
	local box = KGETextBox.new ()
	box:setStyle ( makeStyle ())
	box:setRect ( 0, 0, right or 100, bottom or 45 )
	box:setString ( text )
	step ( 0 )
	return box
end

-- The colours of the drawn quads, as one string of "w" (white), "r" (red)
-- and "?" (any other).
function colors ( box )
	local names = { [ WHITE ] = 'w', [ RED ] = 'r' }
	local out = {}
	for i, quad in ipairs ( drawn ( box )) do
		out [ i ] = names [ quad.color ] or '?'
	end
	return table.concat ( out )
end

function expectEqual ( value, wanted, what )
	if value ~= wanted then
		error ( string.format ( '%s: %s, wanted %s', what, tostring ( value ), tostring ( wanted )), 2 )
	end
end

-- The four numbers as one string, or "none" without any.
function rect ( ... )
	if select ( '#', ... ) == 0 then return 'none' end
	return table.concat ({ ... }, ' ' )
end

-- Calls f with type checks off, so missing arguments take their defaults.
function unchecked ( f )
	KGELogMgr.setTypeCheckLuaParams ( false )
	f ()
	KGELogMgr.setTypeCheckLuaParams ( true )
end
