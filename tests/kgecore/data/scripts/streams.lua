-- Stream methods over memory and file streams: fixed-width values, formats,
-- raw reads and writes, seeking, and streams with nothing open.

local function count ( ... ) return select ( '#', ... ) end

local function openMem ()
	local stream = KGEMemStream.new ()
	assert ( stream:open ())
	return stream
end

local function pack ( ... ) return { n = select ( '#', ... ), ... } end

-- a new stream has nothing open
local idle = KGEMemStream.new ()
assert ( count ( idle:getCursor ()) == 0 and count ( idle:getLength ()) == 0 )
local r = pack ( idle:readU8 ( 2 ))
assert ( r.n == 3 and r [ 1 ] == nil and r [ 2 ] == nil and r [ 3 ] == 0 )
r = pack ( idle:read ())
assert ( r.n == 2 and r [ 1 ] == nil and r [ 2 ] == 0 )
assert ( idle:write8 ( 1 ) == 0 and count ( idle:write ( "abc" )) == 0 and idle:writeFormat ( "u8", 1 ) == 0 )
r = pack ( idle:readFormat ( "u8,f" ))
assert ( r.n == 3 and r [ 3 ] == 0 )
idle:seek ( 3 )
idle:flush ()

-- values in little-endian order, signed and unsigned
local stream = openMem ()
assert ( stream:writeU16 ( 0x1234 ) == 2 )
stream:seek ( 0 )
r = pack ( stream:readU8 ( 2 ))
assert ( r [ 1 ] == 0x34 and r [ 2 ] == 0x12 and r [ 3 ] == 2 )
stream:seek ( 0 )
assert ( stream:write8 ( 200 ) == 1 )
stream:seek ( 0 )
assert ( stream:read8 () == -56 )
stream:seek ( 0 )
assert ( stream:readU8 () == 200 )

local widths = {
	{ "write8", "read8", -128, 1 }, { "write16", "read16", -32768, 2 }, { "write32", "read32", -2147483648, 4 },
	{ "writeU8", "readU8", 255, 1 }, { "writeU16", "readU16", 65535, 2 }, { "writeU32", "readU32", 4294967295, 4 },
	{ "writeFloat", "readFloat", 0.5, 4 }, { "writeDouble", "readDouble", 1 / 3, 8 },
}
for _, case in ipairs ( widths ) do
	stream = openMem ()
	assert ( stream [ case [ 1 ]]( stream, case [ 3 ], case [ 3 ], "not a number" ) == 3 * case [ 4 ], case [ 1 ])
	stream:seek ( 0 )
	r = pack ( stream [ case [ 2 ]]( stream, 4 ))
	assert ( r [ 1 ] == case [ 3 ] and r [ 2 ] == case [ 3 ] and r [ 3 ] == 0 and r [ 4 ] == nil and r [ 5 ] == 3 * case [ 4 ], case [ 2 ])
end
stream = openMem ()
stream:writeU8 ( 256 + 7, -1 )                          -- low 8 bits
stream:writeFloat ( 0.1 )                               -- narrowed to single precision
stream:seek ( 0 )
r = pack ( stream:readU8 ( 2 ))
assert ( r [ 1 ] == 7 and r [ 2 ] == 255 )
assert ( stream:readFloat () ~= 0.1 and math.abs ( stream:readFloat () or 0 ) == 0 )

-- short reads: values not read whole are nil; the count includes partial bytes
stream = openMem ()
stream:write ( "123456" )
stream:seek ( 0 )
r = pack ( stream:readU32 ( 3 ))
assert ( r.n == 4 and r [ 1 ] == 0x34333231 and r [ 2 ] == nil and r [ 3 ] == nil and r [ 4 ] == 6 )

-- formats
stream = openMem ()
assert ( stream:writeFormat ( "u8,s16,f", 255, -2, 1.5 ) == 7 )
stream:seek ( 0 )
r = pack ( stream:readFormat ( "u8,s16,f" ))
assert ( r.n == 4 and r [ 1 ] == 255 and r [ 2 ] == -2 and r [ 3 ] == 1.5 and r [ 4 ] == 7 )
stream:seek ( 5 )
r = pack ( stream:readFormat ( "u8,s16,f" ))                -- two bytes left: the float's last two
assert ( r.n == 4 and r [ 1 ] == 0xC0 and r [ 2 ] == nil and r [ 3 ] == nil and r [ 4 ] == 2 )
r = pack ( stream:readFormat ( "" ))
assert ( r.n == 1 and r [ 1 ] == 0 )
assert ( stream:writeFormat ( "", 1 ) == 0 )
stream = openMem ()
assert ( stream:writeFormat ( "u8,u8", 1 ) == 2 )           -- a missing value writes 0
stream:seek ( 0 )
assert ( stream:read () == "\1\0" )

local tokens = {
	{ "u3x", 4 }, { "8", 1 }, { "s8", 1 }, { "u16", 2 }, { "32,,,d", 12 }, { "uf", 4 },
	{ "d,,", 8 }, { "hello", 0 }, { "1", 2 }, { "3", 4 }, { "x8y16z", 3 }, { "sssuuu8", 1 },
}
for _, case in ipairs ( tokens ) do
	stream = openMem ()
	stream:write ( string.rep ( "\0", 16 ))
	stream:seek ( 0 )
	r = pack ( stream:readFormat ( case [ 1 ]))
	assert ( r [ r.n ] == case [ 2 ], case [ 1 ])
end
stream = openMem ()
stream:write ( "\255" )
stream:seek ( 0 )
assert ( stream:readFormat ( "su8" ) == 255 )               -- the last sign mark counts
stream:seek ( 0 )
assert ( stream:readFormat ( "us8" ) == -1 )

-- more values than a call can return are refused, not pushed
assert ( count ( stream:readU8 ( 100000 )) == 0 )
assert ( count ( stream:readFormat ( string.rep ( "u8,", 100000 ))) == 0 )

-- raw bytes
stream = openMem ()
stream:write ( string.rep ( "x", 100 ))
stream:seek ( 10 )
r = pack ( stream:read ())
assert ( #r [ 1 ] == 90 and r [ 2 ] == 90 )                     -- asks for the length, gets the rest
r = pack ( stream:read ( 0 ))
assert ( r [ 1 ] == nil and r [ 2 ] == 0 )
stream:seek ( 0 )
r = pack ( stream:read ( 4e9 ))                                  -- far more than there is
assert ( #r [ 1 ] == 100 and r [ 2 ] == 100 )
stream = openMem ()
assert ( stream:write ( "abcdef", 3 ) == 3 and stream:write ( "ab", 10 ) == 2 and stream:getLength () == 5 )
stream:seek ( 0 )
assert ( stream:read () == "abcab" )

-- seeking: negative offsets move back; beyond the end is refused
stream:seek ( 0, KGEMemStream.SEEK_END )
assert ( stream:getCursor () == 5 )
stream:seek ( -2, KGEMemStream.SEEK_CUR )
assert ( stream:getCursor () == 3 )
stream:seek ( 99 )
assert ( stream:getCursor () == 3 )
assert ( KGEMemStream.SEEK_SET == 0 and KGEFileStream.SEEK_CUR == 1 and KGEStreamReader.SEEK_END == 2 )

-- writeStream: everything, or at most a size
local source = openMem ()
source:write ( "0123456789" )
source:seek ( 0 )
local target = openMem ()
assert ( target:writeStream ( source, 4 ) == 4 and target:writeStream ( source ) == 6 )
target:seek ( 0 )
assert ( target:read () == "0123456789" and target:writeStream ( idle ) == 0 )
assert ( count ( target:writeStream ( KGEDataBuffer.new ())) == 0 )

-- memory streams: chunk size 0 is refused; close drops the bytes; reopening starts empty
local mem = KGEMemStream.new ()
assert ( mem:open ( 0, 0 ) == false and count ( mem:getLength ()) == 0 )
assert ( mem:open ( 4e9, 1 ))                                    -- a reservation is only a head start
assert ( mem:write ( string.rep ( "z", 5000 )) == 5000 and mem:getLength () == 5000 )
mem:close ()
assert ( count ( mem:getLength ()) == 0 )
assert ( mem:open ( 0, 16 ) and mem:getLength () == 0 )
assert ( mem:open ( 0, 4e9 ) == false )                          -- no single chunk that large
assert ( KGEMemStream.DEFAULT_CHUNK_SIZE == 2048 )

-- file streams
local file = KGEFileStream.new ()
assert ( file:open ( "text.txt" ) and file:getLength () == 11 and file:read () == "hello, file" )
assert ( file:write ( "x" ) == 0 )                               -- read-only
assert ( file:open ( "missing.txt" ) == false )
r = pack ( file:read ())
assert ( r [ 1 ] == nil and r [ 2 ] == 0 and file:getLength () == 0 )
assert ( file:open ( "text.txt", 9 ) == false and file:open ( "" ) == false )
assert ( file:open ( "new/folder/out.bin", KGEFileStream.READ_WRITE_NEW ))
assert ( file:writeU32 ( 7, 8 ) == 8 and file:getLength () == 8 )
file:seek ( 4 )
assert ( file:readU32 () == 8 )
file:close ()
assert ( count ( file:getLength ()) == 0 )
assert ( file:open ( "new/folder/out.bin", KGEFileStream.READ ) and file:readU32 () == 7 )
file:close ()
assert ( KGEFileStream.READ == 0 and KGEFileStream.READ_WRITE == 1 and KGEFileStream.READ_WRITE_AFFIRM == 2 )
assert ( KGEFileStream.READ_WRITE_NEW == 3 and KGEFileStream.WRITE == 4 )
