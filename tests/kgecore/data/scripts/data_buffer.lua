-- Data buffers: the codecs as class functions and in place, header tests,
-- the salt, C header dumps, files, and calls that must refuse.

local function count ( ... ) return select ( '#', ... ) end

local function bufferOf ( bytes )
	local buffer = KGEDataBuffer.new ()
	buffer:setString ( bytes )
	return buffer
end

local TEXT = string.rep ( "The quick brown fox jumps over the lazy dog. ", 40 )

-- base64 both ways; empty strings give no values
assert ( KGEDataBuffer.base64Encode ( "abc" ) == "YWJj" )
assert ( KGEDataBuffer.base64Decode ( "YWJj" ) == "abc" )
assert ( KGEDataBuffer.base64Encode ( "ab\0" ) == "YWIA" )
assert ( KGEDataBuffer.base64Encode ( "a" ) == "YQ==" )
assert ( count ( KGEDataBuffer.base64Encode ( "" )) == 0 )
assert ( count ( KGEDataBuffer.base64Decode ( "" )) == 0 )
assert ( count ( KGEDataBuffer.deflate ( "" )) == 0 )
assert ( count ( KGEDataBuffer.inflate ( "" )) == 0 )

-- deflate and inflate with raw (-15), zlib (15) and gzip (31) framing
local framings = {
	{ bits = -15, check = function ( packed ) return true end },
	{ bits = 15, check = function ( packed ) return packed:byte ( 1 ) == 0x78 end },
	{ bits = 31, check = function ( packed ) return packed:byte ( 1 ) == 0x1f and packed:byte ( 2 ) == 0x8b end },
}
for _, framing in ipairs ( framings ) do
	local packed = KGEDataBuffer.deflate ( TEXT, 9, framing.bits )
	assert ( #packed < #TEXT and framing.check ( packed ), framing.bits )
	assert ( KGEDataBuffer.inflate ( packed, framing.bits ) == TEXT, framing.bits )
	local buffer = bufferOf ( TEXT )
	buffer:deflate ( 1, framing.bits )
	buffer:inflate ( framing.bits )
	assert ( buffer:getString () == TEXT, framing.bits )
end
assert ( KGEDataBuffer.inflate ( KGEDataBuffer.deflate ( TEXT )) == TEXT )         -- -15 by default

-- bad codec input gives what could be decoded, at once
local packed = KGEDataBuffer.deflate ( TEXT )
local truncated = KGEDataBuffer.inflate ( packed:sub ( 1, #packed / 2 ))
assert ( #truncated < #TEXT and TEXT:sub ( 1, #truncated ) == truncated )
assert ( #KGEDataBuffer.inflate ( "this is not deflate data at all" ) < 31 )
assert ( KGEDataBuffer.inflate ( KGEDataBuffer.deflate ( TEXT, 9, 15 ), -15 ) ~= TEXT )  -- framing mismatch
assert ( KGEDataBuffer.base64Decode ( "YWJjYW!j" ) == "abc" )
assert ( #KGEDataBuffer.base64Decode ( "%%%%" ) == 0 )
-- window bits or a level the codec can't start with give no values
assert ( count ( KGEDataBuffer.deflate ( TEXT, 9, 99 )) == 0 )
assert ( count ( KGEDataBuffer.deflate ( TEXT, 42 )) == 0 )
assert ( count ( KGEDataBuffer.inflate ( packed, 3 )) == 0 )

-- the buffer forms: a string argument replaces the bytes first, a number doesn't
local buffer = KGEDataBuffer.new ()
buffer:base64Decode ( "YWJj" )
assert ( buffer:getString () == "abc" )
buffer:setString ( "YWJj" )
buffer:base64Decode ( 5 )
assert ( buffer:getString () == "abc" )
buffer:base64Encode ()
assert ( buffer:getString () == "YWJj" and buffer:getSize () == 4 )
buffer:base64Encode ( "abcd" )
assert ( buffer:getString () == "YWJjZA==" )

-- bytes of any value survive; an empty buffer gives an empty string
buffer:setString ( "a\0b\255" )
assert ( buffer:getSize () == 4 and buffer:getString () == "a\0b\255" )
assert ( KGEDataBuffer.new ():getString () == "" )

-- testHeader
local headers = {
	{ "PNG!data", "PNG", true }, { "PNG!data", "", true }, { "", "", false },
	{ "PNG", "PNG", false },                                -- as long as the buffer
	{ "PN\0G data", "PN", true }, { "P\0NG data", "PNG", false },
	{ string.rep ( "h", 200 ), string.rep ( "h", 127 ), true },
	{ string.rep ( "h", 200 ), string.rep ( "h", 128 ), false },
}
for _, case in ipairs ( headers ) do
	assert ( bufferOf ( case [ 1 ]):testHeader ( case [ 2 ]) == case [ 3 ], case [ 2 ])
end

-- salt: whole 32-bit words only; twice restores; the default key is fixed
buffer = bufferOf ( "12345" )
buffer:salt ( 0x01010101 )
assert ( buffer:getString () == "03255" and buffer:getSize () == 5 )
buffer:salt ( 0x01010101 )
assert ( buffer:getString () == "12345" )
buffer:salt ()
assert ( buffer:getString ():sub ( 5 ) == "5" and buffer:getString () ~= "12345" )
local other = bufferOf ( "12345" )
other:salt ( "not a key" )
assert ( other:getString () == buffer:getString ())
buffer:salt ()
assert ( buffer:getString () == "12345" )

-- C header dumps
local dumps = {
	{ "abc", "X", 12, "#ifndef _X_H\n#define _X_H\n\n#define X_SIZE 0x00000003\n\nunsigned char X [] = {\n\t0x61, 0x62, 0x63,\n};\n\n#endif\n" },
	{ "a", "X", 12, "#ifndef _X_H\n#define _X_H\n\n#define X_SIZE 0x00000001\n\nunsigned char X [] = {\n\t0x61,};\n\n#endif\n" },
	{ "", "N", 12, "#ifndef _N_H\n#define _N_H\n\n#define N_SIZE 0x00000000\n\nunsigned char N [] = {\n\t\n};\n\n#endif\n" },
	{ "abcde", "R", 2, "#ifndef _R_H\n#define _R_H\n\n#define R_SIZE 0x00000005\n\nunsigned char R [] = {\n\t0x61, 0x62,\n\t0x63, 0x64,\n\t0x65,};\n\n#endif\n" },
	{ "\255\0", "B", nil, "#ifndef _B_H\n#define _B_H\n\n#define B_SIZE 0x00000002\n\nunsigned char B [] = {\n\t0xFF, 0x00,\n};\n\n#endif\n" },
}
for _, case in ipairs ( dumps ) do
	assert ( KGEDataBuffer.toCppHeader ( case [ 1 ], case [ 2 ], case [ 3 ]) == case [ 4 ], case [ 2 ])
	assert ( KGEDataBuffer.toCppHeader ( bufferOf ( case [ 1 ]), case [ 2 ], case [ 3 ]) == case [ 4 ], case [ 2 ])
end
assert ( count ( KGEDataBuffer.toCppHeader ( "abc", "" )) == 0 )
assert ( count ( KGEDataBuffer.toCppHeader ( "abc" )) == 0 )
assert ( count ( KGEDataBuffer.toCppHeader ( "abc", "X", 0 )) == 0 )      -- no row can hold a byte
assert ( count ( KGEDataBuffer.toCppHeader ( 42, "X" )) == 0 )

-- files: save makes folders and replaces; a failed load keeps the bytes
buffer = bufferOf ( "saved\0bytes" )
assert ( buffer:save ( "made/for/it/out.bin" ))
assert ( bufferOf ( "longer old contents" ):save ( "made/for/it/again.bin" ))
assert ( buffer:save ( "made/for/it/again.bin" ))
local loaded = KGEDataBuffer.new ()
assert ( loaded:load ( "made/for/it/again.bin" ) and loaded:getString () == "saved\0bytes" )
assert ( loaded:load ( "no/such/file.bin" ) == false and loaded:getString () == "saved\0bytes" )
assert ( KGEDataBuffer.new ():save ( "empty.bin" ))
assert ( loaded:load ( "empty.bin" ) and loaded:getSize () == 0 )
assert ( buffer:save ( "" ) == false )

-- while a stream has the bytes open, nothing may replace them
buffer = bufferOf ( "held" )
local stream = KGEDataBufferStream.new ()
assert ( stream:open ( buffer ))
buffer:setString ( "other" )
buffer:base64Encode ()
buffer:deflate ()
buffer:inflate ()
assert ( buffer:load ( "text.txt" ) == nil )
assert ( buffer:getString () == "held" and stream:read () == "held" )
buffer:salt ( 0 )                                       -- in place: allowed
stream:close ()
buffer:setString ( "other" )
assert ( buffer:getString () == "other" )

-- a dump leaves the buffer unlocked for the file thread
assert ( KGEDataBuffer.toCppHeader ( buffer, "U" ))
