-- The file system for scripts: tests, copies, deletions, paths, listings,
-- and archives mounted as folders, read through KGEFileSystem and io.

local FS = KGEFileSystem
local function count ( ... ) return select ( '#', ... ) end
local function sorted ( list ) table.sort ( list ) return table.concat ( list, " " ) end
local function write ( path, text )
	local buffer = KGEDataBuffer.new ()
	buffer:setString ( text )
	assert ( buffer:save ( path ))
end
local function read ( path )
	local buffer = KGEDataBuffer.new ()
	return buffer:load ( path ) and buffer:getString () or nil
end

local home = FS.getWorkingDirectory ()
assert ( home:sub ( -1 ) == "/" )

-- existence
assert ( FS.checkFileExists ( "text.txt" ) and not FS.checkPathExists ( "text.txt" ))
FS.affirmPath ( "made/a/b" )
assert ( FS.checkPathExists ( "made/a/b" ) and not FS.checkFileExists ( "made/a" ))
assert ( not FS.checkFileExists ( "missing.txt" ) and not FS.checkPathExists ( "missing" ))

-- paths against the working folder
assert ( FS.getAbsoluteDirectoryPath ( "a/b/../c" ) == home .. "a/c/" )
assert ( FS.getAbsoluteFilePath ( "a/./b.txt" ) == home .. "a/b.txt" )
assert ( FS.getRelativePath ( home .. "made/a" ) == "made/a" )

-- deleting
assert ( FS.deleteFile ( "missing.txt" ) and FS.deleteFile ( "made" ))   -- nothing, or a folder: nothing to delete
write ( "made/a/file.txt", "x" )
assert ( FS.deleteDirectory ( "made" ) == false and FS.checkPathExists ( "made" ))
assert ( FS.deleteDirectory ( "made", true ) and not FS.checkPathExists ( "made" ))
assert ( FS.deleteDirectory ( "missing" ) and FS.deleteDirectory ( "text.txt" ))

-- copies and renames
write ( "tree/one.txt", "1" )
write ( "tree/sub/two.txt", "2" )
FS.affirmPath ( "tree/empty" )
assert ( FS.copy ( "tree", "copied/tree" ))
assert ( read ( "copied/tree/sub/two.txt" ) == "2" and FS.checkPathExists ( "copied/tree/empty" ))
assert ( FS.getWorkingDirectory () == home )
assert ( FS.copy ( "text.txt", "copied/text.txt" ) and read ( "copied/text.txt" ) == "hello, file" )
assert ( FS.copy ( "text.txt", "fresh/deeper/text.txt" ) and read ( "fresh/deeper/text.txt" ) == "hello, file" )   -- folders made
assert ( FS.copy ( "missing", "copied/x" ) == false )
assert ( FS.rename ( "copied/text.txt", "copied/renamed.txt" ) and read ( "copied/renamed.txt" ) == "hello, file" )
assert ( FS.rename ( "copied/none.txt", "copied/x.txt" ) == false )

-- listings: bare names, "." and ".." left out, in the file layer's order
assert ( sorted ( FS.listFiles ( "tree" )) == "one.txt" )
assert ( sorted ( FS.listDirectories ( "tree" )) == "empty sub" )
assert ( sorted ( FS.listFiles ( "copied/tree/" )) == "one.txt" )
assert ( count ( FS.listFiles ( "missing" )) == 0 and FS.getWorkingDirectory () == home )
assert ( count ( FS.listFiles ( "text.txt" )) == 0 )
assert ( FS.setWorkingDirectory ( "tree" ))
assert ( sorted ( FS.listFiles ()) == "one.txt" and sorted ( FS.listDirectories ()) == "empty sub" )
assert ( FS.setWorkingDirectory ( home ) and not FS.setWorkingDirectory ( "missing" ))
assert ( FS.getWorkingDirectory () == home )

-- an archive mounted as a folder: tested, listed, read, never changed
assert ( FS.mountVirtualDirectory ( "packed", "pack.zip" ))
assert ( FS.checkFileExists ( "packed/docs/readme.txt" ) and FS.checkPathExists ( "packed/docs/deep" ))
assert ( sorted ( FS.listFiles ( "packed/docs" )) == "readme.txt" )
assert ( sorted ( FS.listDirectories ( "packed" )) == "docs" )           -- bare names, as on disk
assert ( sorted ( FS.listFiles ( "packed" )) == "top.txt" )
assert ( read ( "packed/docs/readme.txt" ) == "packed text" )
local file = io.open ( "packed/docs/deep/n.txt", "rb" )
assert ( file and file:read ( "*a" ) == "n" )
file:close ()
local stream = KGEFileStream.new ()
assert ( stream:open ( "packed/top.txt" ) and stream:read () == "top" )
stream:close ()
assert ( FS.deleteFile ( "packed/top.txt" ) == false and FS.checkFileExists ( "packed/top.txt" ))
assert ( FS.copy ( "packed/docs", "unpacked" ) and read ( "unpacked/deep/n.txt" ) == "n" )
assert ( FS.setWorkingDirectory ( "packed/docs" ) and sorted ( FS.listDirectories ()) == "deep" )
assert ( FS.setWorkingDirectory ( home ))

-- a second archive at the same folder replaces the first, unless kept
assert ( FS.mountVirtualDirectory ( "packed", "other.zip" ))
assert ( read ( "packed/top.txt" ) == "other top" and not FS.checkFileExists ( "packed/docs/readme.txt" ))
assert ( FS.mountVirtualDirectory ( "packed", "pack.zip", true ))
assert ( read ( "packed/top.txt" ) == "top" and read ( "packed/docs/readme.txt" ) == "packed text" )
assert ( FS.unmountVirtualDirectory ( "pack.zip" ))
assert ( read ( "packed/top.txt" ) == "other top" )
assert ( FS.unmountVirtualDirectory ( "packed" ) == false )        -- takes the archive, not the folder
assert ( FS.mountVirtualDirectory ( "packed" ))                     -- no archive: removes what is there
assert ( not FS.checkFileExists ( "packed/top.txt" ))
assert ( FS.unmountVirtualDirectory ( "other.zip" ) == false and FS.unmountVirtualDirectory () == false )

-- what is not an archive mounts nothing
assert ( FS.mountVirtualDirectory ( "fake", "fake.zip" ) == false and not FS.checkPathExists ( "fake" ))
assert ( FS.mountVirtualDirectory ( "fake", "missing.zip" ) == false )

-- calls that change the file system refuse an empty or missing path: it
-- would name the working folder itself
for _, path in ipairs ({ "", 42, false }) do
	assert ( FS.deleteDirectory ( path, true ) == false and FS.deleteFile ( path ) == false )
	assert ( FS.copy ( path, "x" ) == false and FS.rename ( path, "x" ) == false and FS.mountVirtualDirectory ( path ) == false )
	FS.affirmPath ( path )
end
assert ( FS.deleteDirectory ( nil, true ) == false and FS.copy ( "text.txt" ) == false )
assert ( FS.checkFileExists ( "text.txt" ) and FS.getWorkingDirectory () == home )
assert ( FS.checkFileExists () == false and FS.getAbsoluteDirectoryPath () == home )
