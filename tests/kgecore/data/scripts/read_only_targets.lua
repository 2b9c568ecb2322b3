-- Every writer over a read-only file of the user's own (made by the test,
-- which runs this as an ordinary user): each refuses it, answering false
-- where it answers, and the file stays as it was; the test reads the lines
-- that say why. Streams opened to write a new file refuse the same file and
-- a folder the user cannot write to, and so does the log file.

FRAMES = 3

local image = KGEImage.new ()
image:init ( 2, 2 )
local grid = KGEGrid.new ()
grid:setSize ( 2, 2 )

local function buffer ()
	local bytes = KGEDataBuffer.new ()
	bytes:setString ( "new" )
	return bytes
end

local asyncDone = false
local writers = {
	save = function ( name ) return buffer ():save ( name ) end,
	saveAsync = function ( name )
		buffer ():saveAsync ( name ):setCallback ( function () asyncDone = true end )
		return false
	end,
	writePNG = function ( name ) return image:writePNG ( name ) end,
	copy = function ( name ) return KGEFileSystem.copy ( "text.txt", name ) end,
	serializeToFile = function ( name ) return KGESerializer.serializeToFile ( name, { 1 }) end,
	exportToFile = function ( name )
		local serializer = KGESerializer.new ()
		serializer:serialize ({ 1 })
		return serializer:exportToFile ( name )
	end,
	grid = function ( name ) return KGESerializer.serializeToFile ( name, grid ) end,
	stream = function ( name ) return KGEFileStream.new ():open ( name, KGEFileStream.READ_WRITE_NEW ) end,
	streamInLocked = function () return KGEFileStream.new ():open ( "locked/new.bin", KGEFileStream.READ_WRITE_NEW ) end,
	streamBelowLocked = function () return KGEFileStream.new ():open ( "locked/sub/new.bin", KGEFileStream.READ_WRITE_NEW ) end,
}

local answers = {}
for name, write in pairs ( writers ) do
	answers [ name ] = write ( name .. ".ro" )
end
KGELogMgr.openFile ( "log.ro" )
KGELogMgr.log ( "not in log.ro" )

function check ()
	if not asyncDone then return false, "saveAsync has not called back" end
	for name, answer in pairs ( answers ) do
		if answer ~= false then return false, name .. " answered " .. tostring ( answer ) end
	end
	return true
end
