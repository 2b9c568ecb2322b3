-- Every writer that replaces a whole file, over an old file on a full and on a
-- read-only file system (the folders full and ro, made by failing_saves.sh):
-- each prints what it answered; the shell checks the lines and the old files.
-- The new contents are larger than a stream's buffer, so a full disk stops
-- them part-way.
local big = string.rep ( "0123456789abcdef", 4096 )

-- Writers in place say why they cannot: a stream opened to write a new file
-- and a log file on the read-only disk, and the first write of a stream and
-- the first log line the full disk refuses, once each (the log lines after it
-- go on to standard output alone). First, while the full disk has no room at
-- all.
print ( "stream ro", KGEFileStream.new ():open ( "ro/stream.bin", KGEFileStream.READ_WRITE_NEW ))
local stream = KGEFileStream.new ()
stream:open ( "full/stream.bin", KGEFileStream.READ_WRITE_NEW )
print ( "stream full", stream:write ( big ) < #big )
stream:write ( big )
stream:close ()
os.remove ( "full/stream.bin" )
KGELogMgr.openFile ( "ro/log.txt" )
KGELogMgr.openFile ( "full/log.txt" )
for line = 1, 3 do KGELogMgr.log ( "log line " .. line ) end
KGELogMgr.closeFile ()

math.randomseed ( 115 )
local image = KGEImage.new ()
image:init ( 128, 128 )
for y = 0, 127 do
	for x = 0, 127 do image:setRGBA ( x, y, math.random (), math.random (), math.random (), 1 ) end
end

local grid = KGEGrid.new ()
grid:setSize ( 128, 128 )
for y = 1, 128 do
	for x = 1, 128 do grid:setTile ( x, y, math.random ( 1, 1000000 )) end
end

local writers = {
	{ "save", "save.bin", function ( name ) local buffer = KGEDataBuffer.new () buffer:setString ( big ) return buffer:save ( name ) end },
	{ "png", "image.png", function ( name ) return image:writePNG ( name ) end },
	{ "copy", "copy.bin", function ( name ) return KGEFileSystem.copy ( "source.bin", name ) end },
	{ "rename", "rename.txt", function ( name, disk ) return KGEFileSystem.rename ( disk .. "/moving.txt", name ) end },
	{ "serializeToFile", "serial.lua", function ( name ) return KGESerializer.serializeToFile ( name, { big }) end },
	{ "exportToFile", "export.lua", function ( name )
		local serializer = KGESerializer.new ()
		serializer:serialize ({ big })
		return serializer:exportToFile ( name )
	end },
	{ "grid", "grid.lua", function ( name ) return KGESerializer.serializeToFile ( name, grid ) end },
}
for _, disk in ipairs { "full", "ro" } do
	for _, writer in ipairs ( writers ) do
		print ( writer [ 1 ] .. " " .. disk, writer [ 3 ]( disk .. "/" .. writer [ 2 ], disk ))
	end
end
