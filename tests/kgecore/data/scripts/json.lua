-- JSON text to tables and back: the value mapping, the flags, and text or
-- tables with no JSON form.

local JSON = KGEJsonParser
local NULL = JSON.JSON_NULL
local function count ( ... ) return select ( '#', ... ) end

-- what the function writes to the log
local function logOf ( fn )
	KGELogMgr.openFile ( "json.log" )
	fn ()
	KGELogMgr.closeFile ()
	local buffer = KGEDataBuffer.new ()
	return buffer:load ( "json.log" ) and buffer:getString () or ""
end
local function lines ( text ) return select ( 2, text:gsub ( "\n", "" )) end

-- decoding
local t = JSON.decode ( "[1,2,null]" )
assert ( t [ 1 ] == 1 and t [ 2 ] == 2 and t [ 3 ] == NULL and type ( NULL ) == "userdata" )
t = JSON.decode ( '{"a":{"b":[true,false,"x\\u00e9"]},"n":-7,"r":1.5}' )
assert ( t.a.b [ 1 ] == true and t.a.b [ 2 ] == false and t.a.b [ 3 ] == "x\195\169" and t.n == -7 and t.r == 1.5 )
-- every integer becomes the nearest number, exact up to 2 ^ 53: millisecond
-- time stamps, 64-bit ids
local numbers = JSON.decode ( '{"ms":1797346276000,"big":3000000000,"two32":4294967296,"low":-2147483649,"exact":9007199254740991,"tie":-9007199254740993,"huge":99999999999999999999999}' )
assert ( numbers.ms == 1797346276000 and numbers.big == 3000000000 and numbers.two32 == 2 ^ 32 and numbers.low == -2 ^ 31 - 1 )
assert ( numbers.exact == 2 ^ 53 - 1 and numbers.tie == -2 ^ 53 and numbers.huge == 1e23 )
assert ( JSON.decode ( '{"a":1} and then more' ).a == 1 )
for _, text in ipairs ({ "42", '"text"', "", "[1,", "{\"a\":}", "[\"\\ud800\"]", "[\"\255\"]" }) do
	assert ( count ( JSON.decode ( text )) == 0, text )
end
assert ( count ( JSON.decode ( 42 )) == 0 and count ( JSON.decode ()) == 0 )
-- nesting far beyond any use is refused, not followed
assert ( count ( JSON.decode ( string.rep ( "[", 100000 ) .. string.rep ( "]", 100000 ))) == 0 )
assert ( count ( JSON.decode ( string.rep ( "[", 100000 ))) == 0 )
-- each refusal says why, in one line
for _, text in ipairs ({ "[1,", string.rep ( "[", 100000 ), string.rep ( "[", 3000 ) .. string.rep ( "]", 3000 ) }) do
	local logged = logOf ( function () JSON.decode ( text ) end )
	assert ( logged:find ( "KGEJsonParser.decode: " ) and lines ( logged ) == 1, logged )
end
assert ( logOf ( function () JSON.decode ( "[1,2]" ) end ) == "" )

-- encoding
assert ( JSON.encode ({}) == "{}" )
assert ( JSON.encode ({ 1, 2 }) == "[1.0, 2.0]" )
assert ( JSON.encode ({ 0.5, -3 }, JSON.JSON_COMPACT ) == "[0.5,-3.0]" )
assert ( JSON.encode ({ 1, 2, name = "dropped" }, JSON.JSON_COMPACT ) == "[1.0,2.0]" )
assert ( JSON.encode ({ [ 5 ] = "x" }) == "{}" )
assert ( JSON.encode ({ a = NULL }) == '{"a": null}' )
assert ( JSON.encode ({ 1, function () end, 3 }) == "[1.0]" )
assert ( JSON.encode ({ a = true, b = "text", c = function () end, d = coroutine.create ( print )}, JSON.JSON_SORT_KEYS ) == '{"a": true, "b": "text"}' )
assert ( JSON.encode ({ a = "\255bad", b = 1 }, JSON.JSON_COMPACT ) == '{"b":1.0}' )      -- invalid UTF-8 is left out
assert ( JSON.encode ({ "\255bad", 2 }) == "[]" )
assert ( JSON.encode ({ b = 1, a = { 2 }}, JSON.JSON_INDENT + JSON.JSON_SORT_KEYS ) == '{\n    "a": [\n        2.0\n    ],\n    "b": 1.0\n}' )
assert ( JSON.encode ({ "\195\169" }, JSON.JSON_ENSURE_ASCII ) == '["\\u00E9"]' )
assert ( JSON.encode ({ 0 / 0, 1 }) == "[]" )                                   -- no JSON for NaN
-- an array cut short says where and why
local logged = logOf ( function () assert ( JSON.encode ({ 1, 0 / 0, 2 }) == "[1.0]" ) end )
assert ( logged:find ( "array item 2 %(a number that is not finite%)" ) and lines ( logged ) == 1, logged )
logged = logOf ( function () JSON.encode ({ 1, function () end }) end )
assert ( logged:find ( "array item 2 %(function%)" ), logged )
assert ( count ( JSON.encode ( "not a table" )) == 0 and count ( JSON.encode ()) == 0 )
assert ( JSON.JSON_INDENT == 4 and JSON.JSON_COMPACT == 32 and JSON.JSON_ENSURE_ASCII == 64 )
assert ( JSON.JSON_SORT_KEYS == 128 and JSON.JSON_PRESERVE_ORDER == 256 and JSON.JSON_ENCODE_ANY == 512 )

-- round trip
local value = { list = { 1, 2.5, "three", { deep = { true }}}, flag = false, none = NULL }
local back = JSON.decode ( JSON.encode ( value ))
assert ( back.list [ 2 ] == 2.5 and back.list [ 3 ] == "three" and back.list [ 4 ].deep [ 1 ] == true )
assert ( back.flag == false and back.none == NULL )

-- a table that holds itself, or nesting beyond the limit, ends the encoding
local loop = { 1 }
loop [ 2 ] = loop
assert ( count ( JSON.encode ( loop )) == 0 )
local named = {}
named.self = named
assert ( count ( JSON.encode ( named )) == 0 )
local deep = {}
for i = 1, 100000 do deep = { deep } end
assert ( count ( JSON.encode ( deep )) == 0 )
local fine = {}
for i = 1, 100 do fine = { fine } end
assert ( JSON.encode ( fine ))
