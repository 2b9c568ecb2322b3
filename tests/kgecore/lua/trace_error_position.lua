-- Run by the luajit program built with the project's patch: an error raised
-- in a loop the compiler has compiled carries the message the interpreter
-- gives it, position included. A runtime error is located where it is
-- raised; a builtin's refusal where the builtin is called (the trace runs
-- the builtin inline, the interpreter in a frame of its own). ffi.new's
-- length too large is refused by the trace as by the interpreter: the trace
-- allocated 2 GiB for 2^31, and for -1 filled 4 GiB with zeros past a small
-- block.

local ffi = require ( 'ffi' )

-- Each body answers run ( count ), whose loop passes a value the builtin or
-- the store refuses at its 1000th pass alone, on the path the trace took.
local cases = {
	{ "a NaN key",
	  "return function ( count ) local t = {} "
	  .. "for i = 1, count do t [ i + 0.5 + 0 * ( 1 / math.max ( 0, 1000 - i ))] = i end end",
	  "fill:1: table index is NaN" },
	{ "table.new's hash part too large",
	  "local tnew = require ( 'table.new' ) "
	  .. "return function ( count ) local t for i = 1, count do t = tnew ( 0, 1 + math.floor ( i / 1000 ) * 2 ^ 27 ) end end",
	  "fill:1: table overflow" },
	{ "table.new's array part too large",
	  "local tnew = require ( 'table.new' ) "
	  .. "return function ( count ) local t for i = 1, count do t = tnew ( 1 + math.floor ( i / 1000 ) * 2 ^ 28, 0 ) end end",
	  "fill:1: table overflow" },
	{ "a buffer's encode of a function",
	  "local buffer, values = require ( 'string.buffer' ).new (), {} "
	  .. "for i = 1, 1000 do values [ i ] = { i } end values [ 1000 ] = { print } "
	  .. "return function ( count ) for i = 1, count do buffer:reset () buffer:encode ( values [ i ]) end end",
	  "fill:1: cannot serialize 'function'" },
	{ "string.buffer.encode of a function",
	  "local encode, values = require ( 'string.buffer' ).encode, {} "
	  .. "for i = 1, 1000 do values [ i ] = { i } end values [ 1000 ] = { print } "
	  .. "return function ( count ) local s for i = 1, count do s = encode ( values [ i ]) end end",
	  "fill:1: cannot serialize 'function'" },
	{ "a buffer's decode of a bad tag",
	  "local sbuf = require ( 'string.buffer' ) local buffer, values = sbuf.new (), {} "
	  .. "for i = 1, 1000 do values [ i ] = sbuf.encode ( i ) end values [ 1000 ] = '\\019' "
	  .. "return function ( count ) local v for i = 1, count do buffer:set ( values [ i ]) v = buffer:decode () end end",
	  "fill:1: cannot deserialize tag 0x13" },
	{ "string.buffer.decode of a cut string",
	  "local sbuf = require ( 'string.buffer' ) local values = {} "
	  .. "for i = 1, 1000 do values [ i ] = sbuf.encode ( 'abc' ) end values [ 1000 ] = values [ 1 ]:sub ( 1, 2 ) "
	  .. "return function ( count ) local v for i = 1, count do v = sbuf.decode ( values [ i ]) end end",
	  "fill:1: unexpected end of buffer" },
	{ "string.buffer.decode with data left over",
	  "local sbuf = require ( 'string.buffer' ) local values = {} "
	  .. "for i = 1, 1000 do values [ i ] = sbuf.encode ( 'abc' ) end values [ 1000 ] = values [ 1 ] .. 'x' "
	  .. "return function ( count ) local v for i = 1, count do v = sbuf.decode ( values [ i ]) end end",
	  "fill:1: left-over data in buffer" },
	{ "ffi.new of a length of -1",
	  "local ffi, lengths = require ( 'ffi' ), {} for i = 1, 1000 do lengths [ i ] = 8 end lengths [ 1000 ] = -1 "
	  .. "return function ( count ) local v for i = 1, count do v = ffi.new ( 'char[?]', lengths [ i ]) end end",
	  "fill:1: bad argument #1 to 'new' (size of C type is unknown or too large)" },
	{ "ffi.new of a length of 2^31",
	  "local ffi, lengths = require ( 'ffi' ), {} for i = 1, 1000 do lengths [ i ] = 8 end lengths [ 1000 ] = 2 ^ 31 "
	  .. "return function ( count ) local v for i = 1, count do v = ffi.new ( 'char[?]', lengths [ i ]) end end",
	  "fill:1: bad argument #1 to 'new' (size of C type is unknown or too large)" },
}

-- run, loaded from body, warmed up until its loop is compiled.
local function compiledRun ( body )
	local run = assert ( loadstring ( body, '=fill' )) ()
	local compiled = false
	local function watch ( what, _, func ) if what == 'stop' and func == run then compiled = true end end
	jit.attach ( watch, 'trace' )
	run ( 100 )
	run ( 100 )
	jit.attach ( watch )
	return run, compiled
end

for _, case in ipairs ( cases ) do
	local name, body, expected = case [ 1 ], case [ 2 ], case [ 3 ]
	local run, compiled = compiledRun ( body )
	assert ( compiled, name .. ": the loop is compiled" )
	local _, message = pcall ( run, 1000 )
	jit.off ( run )
	local _, interpreted = pcall ( run, 1000 )
	assert ( message == expected and interpreted == expected,
		name .. ": compiled '" .. tostring ( message ) .. "', interpreted '" .. tostring ( interpreted ) .. "'" )
	print ( name .. ": " .. message )
end

-- ffi.new of an ordinary length, compiled: the length the trace reads, and
-- one it knows, whose allocation the trace sinks and a trace exit makes
-- (made with its type's size, which a VLA has not, it overran its block).
local function lastOf ( body )
	local run, compiled = compiledRun ( body )
	assert ( compiled, body .. ": the loop is compiled" )
	return run ( 1000 )
end
lengths = {}
for i = 1, 1000 do lengths [ i ] = 24 end
for length, body in pairs {
	[ 24 ] = "local ffi = require ( 'ffi' ) return function ( count ) local v for i = 1, count do v = ffi.new ( 'char[?]', lengths [ i ]) end return v end",
	[ 16 ] = "local ffi = require ( 'ffi' ) return function ( count ) local v for i = 1, count do v = ffi.new ( 'char[?]', 16 ) end return v end",
} do
	local made = lastOf ( body )
	assert ( ffi.sizeof ( made ) == length, body )
	for i = 0, length - 1 do assert ( made [ i ] == 0, body ) end
	collectgarbage ()
end
print ( 'ordinary lengths: right and zeroed' )
