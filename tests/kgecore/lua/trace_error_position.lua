-- Run by the luajit program built with the project's patch: a runtime error
-- in a loop the compiler has compiled carries the position the interpreter
-- gives it.

local function fill ( count )
	local t = {}
	for i = 1, count do
		local key = i + 0.5 + 0 * ( 1 / math.max ( 0, 500 - i ))    -- NaN from the 500th pass
		t [ key ] = i
	end
end

local compiled = false
local function watch ( what, _, func ) if what == 'stop' and func == fill then compiled = true end end
jit.attach ( watch, 'trace' )
fill ( 100 )
fill ( 100 )
jit.attach ( watch )
assert ( compiled, "fill's loop is compiled" )

local where = debug.getinfo ( 1, 'S' ).short_src
local ok, message = pcall ( fill, 1000 )
assert ( not ok and message == where .. ':9: table index is NaN', message )
jit.off ( fill )
ok, message = pcall ( fill, 1000 )
assert ( not ok and message == where .. ':9: table index is NaN', message )
print ( 'compiled and interpreted: ' .. message )
