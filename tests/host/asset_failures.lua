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
-- Every loader is given a folder too, which is no regular file either.
-- Then what a game does next with some kinds of failed file.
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
-- a truncated real file (nil: no truncated case) and the cause it gives when
-- that is not the bad file's
local loaders = {
	{ "bmfont", function ( f ) KGEFont.new ():loadFromBMFont ( f ) end, "fnt", "cannot open", "no BMFont text description", "Fonts/pixel5x7.fnt", "cut short" },
	{ "font", function ( f ) KGEFont.new ():load ( f ) end, "ttf", "was not found" },
	{ "page", function ( f ) KGEBitmapFontReader.new ():loadPage ( f, "AB", 12 ) end, "png", "cannot open", "could not be read as an image", "Textures/ball.png" },
	{ "texture", function ( f ) KGETexture.new ():load ( f ) end, "png", "was not found", "could not be read as an image", "Textures/ball.png" },
	{ "backgroundtexture", function ( f ) KGETexture.new ():loadAsync ( f ) end, "png", "the file was not found" },
	{ "image", function ( f ) KGEImage.new ():load ( f ) end, "png", "cannot open", "could not be read as an image", "Textures/ball.png" },
	{ "rig", function ( f ) QNRigData.new ():load ( f ) end, "rig", "was not found", "could not be loaded", "Meshes/figure.rig" },
	{ "clip", function ( f ) QNAnimData.new ():load ( f ) end, "anm", "was not found", "could not be loaded", "Meshes/wave.anm" },
	{ "project", function ( f ) KGEFmodEventMgr.loadProject ( f ) end, "json", "failed to load", "not well-formed JSON: line 1, column ", "Audio/sample.json", "not well-formed JSON: line " },
	{ "voices", function ( f ) KGEFmodEventMgr.loadVoiceProject ( f ) end, "vox", "failed to load", "failed to load" },
	{ "particles", function ( f ) KGEParticlePexPlugin.load ( f ) end, "pex", "File not found", "is no XML document" },
	{ "bundle", function ( f ) KGETextBundle.new ():load ( f ) end, "mo", "cannot read", "is no message catalogue" },
	{ "grammar", function ( f ) KGEParser.new ():loadRules ( f ) end, "cgt", "File not found", "holds no grammar tables" },
	{ "parsed", function ( f ) KGEParser.new ():loadFile ( f ) end, "txt", "File not found" },
	{ "xml", function ( f ) KGEXmlParser.parseFile ( f ) end, "xml", "File not found", "is no XML document" },
}

for _, loader in ipairs ( loaders ) do
	local name, load, extension, missing, bad, real, cut = unpack ( loader )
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
		cases [ #cases + 1 ] = { "truncated", cut or bad }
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
local folder = { "folder", "not a regular file|+", function ( file ) lfs.mkdir ( file ) end }
for _, loader in ipairs ( loaders ) do
	local name, load, extension, _, bad = unpack ( loader )
	for _, case in ipairs ( bad and { folder, unpack ( unreadable )} or { folder }) do
		local file = case [ 1 ] .. "_" .. name .. "." .. extension
		local given = case [ 3 ]( file )
		print ( "@@case " .. file .. "|" .. case [ 2 ])
		load ( given or file )
	end
end

-- What a game goes on to do with a file that failed to load: each kind is
-- given a missing and a wrong file. "@@only" cases must print nothing but
-- the load's one line; the sound events of a failed project may say, each,
-- that they are not found, as playing an unknown event does.
local figure = QNRigData.new ()
figure:load ( SAMPLE .. "Meshes/figure.rig" )
local wave = QNAnimData.new ()
wave:load ( SAMPLE .. "Meshes/wave.anm" )

local function controllerOver ( rig )
	local controller = QNAnimController.new ()
	controller:initJointHierarchy ( rig )
	controller:reserveLayers ( 2 )
	controller:initRestPose ( 0 )
	return controller
end

local function failedRig ( file )
	local rig = QNRigData.new ()
	rig:load ( file )
	return rig
end

local function styledBox ( font )
	local style = KGETextStyle.new ()
	style:setFont ( font )
	style:setSize ( 9 )
	local box = KGETextBox.new ()
	box:setRect ( 0, 0, 100, 100 )
	box:setStyle ( style )
	box:setString ( "ABC <c:f00>DEF</> ghi" )
	box:getNumLines ()
	box:getStringBounds ( 1, 3 )
	box:revealAll ()
	box:spool ()
	box:nextPage ()
	box:setFont ( font )
	box:setTextSize ( 12 )
	box:getNumLines ()
end

-- kind, extension, the cause a missing file and a wrong file give, the
-- marker, and the steps after the load
local nextSteps = {
	{ "controller", "rig", "was not found", "could not be loaded", "only", function ( f )
		local controller = controllerOver ( failedRig ( f ))
		controller:addLayerAndTracks {{ "wave", wave, 2, 1, 100, true }, { 1, 1, 3, 0 }}
		controller:start ()
		controller:setJointLoc ( nil, 1, 5 )
		controller:setJointRot ( "wave", 2, 1 )
		controller:setJointScl ( nil, 1, 2 )
		controller:setLinkedJointTransform ( 1, KGETransform.new ())
		controller:getLinkedJointTransform ( 1 )
		controller:getWorldBounds ()
		controller:getCenterOfMass ()
	end },
	{ "mesh", "rig", "was not found", "could not be loaded", "only", function ( f )
		local rig = failedRig ( f )
		local controller = controllerOver ( rig )
		local mesh = QNDynamicMesh.new ()
		mesh:setAnimController ( controller )
		mesh:setRigData ( rig )
		mesh:setSubsetAppearance {{ KGETexture.new (), KGEMaterial.new ()}}
		mesh:showSubset ( 1 )
		mesh:isSubsetVisible ( 1 )
		mesh:getBounds ()
		mesh:getWorldBounds ( false )
		mesh:start ()
		-- a mesh of a loaded rig skinned against the controller of the failed one
		local skinned = QNDynamicMesh.new ()
		skinned:setAnimController ( controller )
		skinned:setRigData ( figure )
		skinned:start ()
	end },
	{ "clip", "anm", "was not found", "could not be loaded", "only", function ( f )
		local clip = QNAnimData.new ()
		clip:load ( f )
		local controller = controllerOver ( figure )
		controller:addLayerAndTracks {{ "clip", clip, 2, 1, 100, true }, { 1, 1, 3, 0 }}
		controller:start ()
		controller:setAnimSpeed ( 0, 2 )
		controller:getAnimTime ()
		controller:getNumAnimsPlaying ()
		controller:removeLayer ( "clip" )
	end },
	{ "fontstyle", "fnt", "cannot open", "no BMFont text description", "only", function ( f )
		local font = KGEFont.new ()
		font:loadFromBMFont ( f )
		styledBox ( font )
	end },
	{ "pagestyle", "png", "cannot open", "could not be read as an image", "only", function ( f )
		local reader = KGEBitmapFontReader.new ()
		reader:loadPage ( f, "ABCDEFGHI ", 9 )
		local font = KGEFont.new ()
		font:setReader ( reader )
		font:setCache ( KGEGlyphCache.new ())
		font:preloadGlyphs ( "ABC", 9 )
		styledBox ( font )
	end },
	{ "events", "json", "failed to load", "not well-formed JSON: line 1, column 5: '[' or '{' expected near 'plain'", "case", function ( f )
		KGEFmodEventMgr.loadProject ( f )
		local event = f:match ( "^(.*)%.json$" ) .. "/ui/chime"
		KGEFmodEventMgr.playEvent2D ( event )
		KGEFmodEventMgr.playEvent3D ( event, 1, 2, 3 )
		KGEFmodEventMgr.getEventDuration ( event )
		KGEFmodEventMgr.loadGroup ( event:match ( "^(.*)/chime$" ))
	end },
}

for _, kind in ipairs ( nextSteps ) do
	local name, extension, missing, wrong, marker, steps = unpack ( kind )
	write ( "wrong_" .. name .. "." .. extension, WRONG )
	for _, case in ipairs {{ "missing", missing }, { "wrong", wrong }} do
		local file = case [ 1 ] .. "_" .. name .. "." .. extension
		print ( "@@" .. marker .. " " .. file .. "|" .. case [ 2 ])
		steps ( file )
	end
end
print ( "@@end" )
