-- Readers and writers chained over other streams, data-buffer streams, and
-- what happens when a link of a chain closes or goes away.

local function count ( ... ) return select ( '#', ... ) end

local function openMem ( bytes )
	local stream = KGEMemStream.new ()
	assert ( stream:open ())
	if bytes then
		stream:write ( bytes )
		stream:seek ( 0 )
	end
	return stream
end

-- bytes that don't compress much, so damage to their deflate data shows
local seed = 12345
local parts = {}
for i = 1, 6000 do
	seed = ( seed * 1103515245 + 12345 ) % 2147483648
	parts [ i ] = string.char ( 32 + math.floor ( seed / 65536 ) % 95 )
end
local TEXT = table.concat ( parts )

-- base64: the writer holds its text until close; the reader decodes it
local mem = openMem ()
local writer = KGEStreamWriter.new ()
assert ( writer:openBase64 ( mem ))
assert ( writer:write ( "ab" ) == 2 and mem:getLength () == 0 )
assert ( writer:write ( "c" ) == 1 and writer:getLength () == 3 and mem:getLength () == 0 )
writer:close ()
mem:seek ( 0 )
assert ( mem:read () == "YWJj" )
mem:seek ( 0 )
local reader = KGEStreamReader.new ()
assert ( reader:openBase64 ( mem ))
assert ( reader:getLength () == 4294967295 )               -- unknown until the end is met
assert ( reader:read () == "abc" )
reader:seek ( 1 )
assert ( reader:read ( 4e9 ) == "bc" )

-- deflate both ways, with each framing
for _, bits in ipairs ({ -15, 15, 31 }) do
	mem = openMem ()
	writer = KGEStreamWriter.new ()
	assert ( writer:openDeflate ( mem, 9, bits ))
	assert ( writer:write ( TEXT ) == #TEXT )
	writer:close ()
	assert ( mem:getLength () < #TEXT )
	mem:seek ( 0 )
	reader = KGEStreamReader.new ()
	assert ( reader:openDeflate ( mem, bits ))
	local head = reader:read ( 100 )
	reader:seek ( 0 )                                       -- back: inflates again from the start
	assert ( reader:read ( 100 ) == head and head == TEXT:sub ( 1, 100 ))
	reader:seek ( 0 )
	assert ( reader:read () == TEXT, bits )
	assert ( reader:getLength () == #TEXT )
end
assert ( KGEStreamReader.DEFAULT_WBITS == -15 and KGEStreamWriter.DEFAULT_WBITS == -15 and KGEStreamWriter.DEFAULT_LEVEL == 9 )

-- a reader starts at its source's cursor when opened
mem = openMem ( "junkYWJj" )
mem:seek ( 4 )
reader = KGEStreamReader.new ()
reader:openBase64 ( mem )
assert ( reader:read () == "abc" )

-- corrupt input ends the data early, at once
mem = openMem ( KGEDataBuffer.deflate ( TEXT ):sub ( 1, 200 ))
reader = KGEStreamReader.new ()
reader:openDeflate ( mem )
local partial = reader:read ()
assert ( #partial < #TEXT and TEXT:sub ( 1, #partial ) == partial )
mem = openMem ( "not deflate at all" )
reader:openDeflate ( mem, 99 )                              -- the decoder can't start: reads nothing
local r = { reader:read () }
assert ( r [ 1 ] == nil and r [ 2 ] == 0 )

-- opening needs a stream that is open
local idle = KGEMemStream.new ()
assert ( reader:openBase64 ( idle ) == false and count ( reader:getLength ()) == 0 )
assert ( count ( reader:openBase64 ( KGEDataBuffer.new ())) == 0 )
assert ( reader:openBase64 ( reader ) == false )
assert ( writer:openDeflate ( idle ) == false and writer:write ( "x" ) == nil )

-- a data-buffer stream reads and overwrites the bytes in place, never more
local buffer = KGEDataBuffer.new ()
buffer:setString ( "abcd" )
local view = KGEDataBufferStream.new ()
assert ( view:open ( buffer ) and view:getLength () == 4 )
assert ( view:write ( "123456" ) == 4 and view:getLength () == 4 )
view:seek ( 0 )
assert ( view:read () == "1234" )
view:close ()
assert ( buffer:getString () == "1234" and count ( view:getLength ()) == 0 )
assert ( count ( view:open ( KGEMemStream.new ())) == 0 )

-- a chain over a data buffer: base64 text in the buffer, decoded through it
buffer:setString ( KGEDataBuffer.base64Encode ( TEXT ))
view:open ( buffer )
reader = KGEStreamReader.new ()
reader:openBase64 ( view )
assert ( reader:read () == TEXT )

-- closing or reopening a source closes what reads from it first
mem = openMem ( "YWJj" )
reader = KGEStreamReader.new ()
reader:openBase64 ( mem )
local outer = KGEStreamReader.new ()
outer:openBase64 ( reader )
mem:close ()
assert ( count ( reader:getLength ()) == 0 and count ( outer:getLength ()) == 0 )
r = { reader:read () }
assert ( r [ 1 ] == nil and r [ 2 ] == 0 )
mem = openMem ( "YWJj" )
reader:openBase64 ( mem )
outer:openBase64 ( reader )
reader:openBase64 ( mem )                                   -- the inner decoder is replaced
r = { outer:read () }
assert ( r [ 1 ] == nil and r [ 2 ] == 0 )
view:open ( buffer )
reader:openBase64 ( view )
view:open ( buffer )
assert ( count ( reader:getCursor ()) == 0 )
view:close ()

-- a writer finishes into its target before the target closes
local file = KGEFileStream.new ()
assert ( file:open ( "out/base64.txt", KGEFileStream.READ_WRITE_NEW ))
writer = KGEStreamWriter.new ()
writer:openBase64 ( file )
writer:write ( "abcd" )
file:close ()
assert ( count ( writer:getLength ()) == 0 )
file:open ( "out/base64.txt" )
assert ( file:read () == "YWJjZA==" )
file:close ()

-- readers and writers keep their sources alive; a dropped writer finishes its output
reader = KGEStreamReader.new ()
reader:openBase64 ( openMem ( "YWJj" ))
collectgarbage ()
assert ( reader:read () == "abc" )
mem = openMem ()
writer = KGEStreamWriter.new ()
writer:openBase64 ( mem )
writer:write ( "abc" )
writer = nil
collectgarbage ()
mem:seek ( 0 )
assert ( mem:read () == "YWJj" )
