-- Every loader a script calls, given a file that is missing, empty,
-- truncated or of another format: each case prints its marker, then the
-- loader runs; asset_failures.sh checks that exactly one line of what
-- follows names the file, and that it gives the cause. SAMPLE names the
-- sample game's folder, whose real assets are cut short for the truncated
-- cases. The script runs on to the end: nothing of a failed file is used.
-- Then every loader that reads its file is given one no loader can read: a
-- named pipe and a file of more than 4 GiB (sparse) are refused
-- at once by the file layer, whose line gives the cause beside the loader's
-- own ("+" in the marker: one line or more); a name holding a NUL byte is
-- refused as a whole, so the file its first part names is not touched.
local function write ( name, bytes )
	local file = assert ( io.open ( name, "wb" ))
	file:write ( bytes )
	file:close ()
end

local function head ( path, count )
	local file = assert ( io.open ( SAMPLE .. path, "rb" ))
	local bytes = file:read ( count )
	file:close ()
	return bytes
end

local WRONG = "plain text, not the format asked for\n"

KGEFmodEventMgr.init {}

-- loader, the name's extension, the cause a missing file and a bad file give,
-- and a truncated real file (nil: no truncated case)
local loaders = {
	{ "bmfont", function ( f ) KGEFont.new ():loadFromBMFont ( f ) end, "fnt", "cannot open", "no BMFont text description" },
	{ "font", function ( f ) KGEFont.new ():load ( f ) end, "ttf", "was not found" },
	{ "page", function ( f ) KGEBitmapFontReader.new ():loadPage ( f, "AB", 12 ) end, "png", "cannot open", "could not be read as an image", "Textures/ball.png" },
	{ "texture", function ( f ) KGETexture.new ():load ( f ) end, "png", "was not found", "could not be read as an image", "Textures/ball.png" },
	{ "image", function ( f ) KGEImage.new ():load ( f ) end, "png", "cannot open", "could not be read as an image", "Textures/ball.png" },
	{ "rig", function ( f ) QNRigData.new ():load ( f ) end, "rig", "was not found", "could not be loaded", "Meshes/figure.rig" },
	{ "clip", function ( f ) QNAnimData.new ():load ( f ) end, "anm", "was not found", "could not be loaded", "Meshes/wave.anm" },
	{ "project", function ( f ) KGEFmodEventMgr.loadProject ( f ) end, "json", "failed to load", "garbage", "Audio/sample.json" },
	{ "voices", function ( f ) KGEFmodEventMgr.loadVoiceProject ( f ) end, "vox", "failed to load", "failed to load" },
	{ "particles", function ( f ) KGEParticlePexPlugin.load ( f ) end, "pex", "File not found", "is no XML document" },
	{ "bundle", function ( f ) KGETextBundle.new ():load ( f ) end, "mo", "cannot read", "is no message catalogue" },
	{ "grammar", function ( f ) KGEParser.new ():loadRules ( f ) end, "cgt", "File not found", "holds no grammar tables" },
	{ "xml", function ( f ) KGEXmlParser.parseFile ( f ) end, "xml", "File not found", "is no XML document" },
}

for _, loader in ipairs ( loaders ) do
	local name, load, extension, missing, bad, real = unpack ( loader )
	local cases = {{ "missing", missing }}
	if bad then
		write ( "empty_" .. name .. "." .. extension, "" )
		write ( "wrong_" .. name .. "." .. extension, WRONG )
		cases [ #cases + 1 ] = { "empty", bad }
		cases [ #cases + 1 ] = { "wrong", bad }
	end
	if real then
		local whole = head ( real, 1e9 )
		write ( "truncated_" .. name .. "." .. extension, whole:sub ( 1, math.floor ( #whole / 2 )))
		cases [ #cases + 1 ] = { "truncated", bad }
	end
	for _, case in ipairs ( cases ) do
		local file = case [ 1 ] .. "_" .. name .. "." .. extension
		print ( "@@case " .. file .. "|" .. case [ 2 ])
		load ( file )
	end
end
-- loaders that answer false and say nothing of a missing file
local silent = {
	{ "buffer", function ( f ) KGEDataBuffer.new ():load ( f ) end, "bin" },
	{ "stream", function ( f ) KGEFileStream.new ():open ( f ) end, "bin" },
}
for _, loader in ipairs ( silent ) do
	loaders [ #loaders + 1 ] = { loader [ 1 ], loader [ 2 ], loader [ 3 ], nil, true }
end

local unreadable = {
	{ "pipe", "not a regular file|+", function ( file ) os.execute ( "mkfifo " .. file ) end },
	{ "huge", "bytes are more than the 4294967295|+", function ( file ) os.execute ( "truncate -s 4294967396 " .. file ) end },
	{ "nul", "a NUL byte follows", function ( file ) write ( file, WRONG ) return file .. "\0.tail" end },
}
for _, loader in ipairs ( loaders ) do
	local name, load, extension, _, bad = unpack ( loader )
	for _, case in ipairs ( bad and unreadable or {}) do
		local file = case [ 1 ] .. "_" .. name .. "." .. extension
		local given = case [ 3 ]( file )
		print ( "@@case " .. file .. "|" .. case [ 2 ])
		load ( given or file )
	end
end
print ( "@@end" )
