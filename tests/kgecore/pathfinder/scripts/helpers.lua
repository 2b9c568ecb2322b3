-- Shared by the path finder scripts.

-- A grid from rows of text, top row first: '.' is tile 1, '#' tile 0, a
-- digit that tile code; cells of 1 x 1 in the given shape.
function makeGrid ( rows, shape )
	local grid = KGEGrid.new ()
	grid:setSize ( #rows [ 1 ], #rows, 1, 1 )
	grid:setShape ( shape or KGEGrid.RECT_SHAPE )
	for y, row in ipairs ( rows ) do
		for x = 1, #row do
			local c = row:sub ( x, x )
			grid:setTile ( x, y, c == '.' and 1 or c == '#' and 0 or tonumber ( c ))
		end
	end
	return grid
end

-- The path as "x,y x,y ...".
function pathText ( finder, grid )
	local cells = {}
	for i = 1, finder:getPathSize () do
		local x, y = grid:cellAddrToCoord ( finder:getPathEntry ( i ))
		cells [ i ] = x .. ',' .. y
	end
	return table.concat ( cells, ' ' )
end

-- A search from cell (x0, y0) to (x1, y1) run to its end; answers what
-- the last findPath answered.
function search ( finder, grid, x0, y0, x1, y1 )
	finder:init ( grid:getCellAddr ( x0, y0 ), grid:getCellAddr ( x1, y1 ))
	return finder:findPath ()
end

-- Calls f with type checks off, so missing arguments take their defaults.
function unchecked ( f )
	KGELogMgr.setTypeCheckLuaParams ( false )
	f ()
	KGELogMgr.setTypeCheckLuaParams ( true )
end

function count ( ... )
	return select ( '#', ... )
end
