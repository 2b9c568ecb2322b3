-- Saves of one file stay in the order they were asked, whichever finishes
-- last: a save asked after saveAsyncs of its file, or a rename onto it, is
-- not replaced by them, in the same frame or the next. Every save and
-- rename answers true and every saveAsync calls back with its buffer, its
-- bytes superseded or not; the file ends whole with the bytes of the last
-- request.

FRAMES = 3

-- Large enough that the file thread is still at work a frame later.
local ASYNC_SIZE = 1024 * 1024

local function steps ( asyncs, ... )
	local list = {}
	for i = 1, asyncs do list [ i ] = "saveAsync" end
	for _, step in ipairs { ... } do list [ #list + 1 ] = step end
	return list
end

-- "frame" waits for the next frame between two requests.
local cases = {
	steps ( 1, "save" ),
	steps ( 1, "frame", "save" ),
	steps ( 2, "save" ),
	steps ( 5, "save" ),
	steps ( 20, "save" ),
	steps ( 0, "save", "saveAsync" ),
	steps ( 2 ),
	steps ( 1, "save", "saveAsync", "frame", "save" ),
	steps ( 1, "rename" ),
	steps ( 1, "frame", "rename" ),
	steps ( 5, "rename" ),
	steps ( 0, "rename", "saveAsync" ),
	steps ( 1, "rename", "saveAsync", "frame", "rename" ),
}

local saves = {}
local callbacks = {}
local asked = 0

-- Each request's bytes tell it from the others. A rename moves a file of
-- another name, saved just before, onto the file.
local function run ( index, case )
	local name = "order" .. index .. ".bin"
	local last
	for number, step in ipairs ( case ) do
		if step == "frame" then
			coroutine.yield ()
		else
			local buffer = KGEDataBuffer.new ()
			local size = step == "saveAsync" and ASYNC_SIZE or ( 1000 + number )
			buffer:setString ( string.rep ( string.char ( 64 + number ), size ))
			last = buffer:getString ()
			if step == "save" then
				saves [ #saves + 1 ] = buffer:save ( name )
			elseif step == "rename" then
				saves [ #saves + 1 ] = buffer:save ( name .. ".moved" ) and KGEFileSystem.rename ( name .. ".moved", name )
			else
				asked = asked + 1
				buffer:saveAsync ( name ):setCallback ( function ( given )
					callbacks [ #callbacks + 1 ] = given == buffer
				end )
			end
		end
	end
	case.name = name
	case.last = last
end

for index, case in ipairs ( cases ) do
	KGECoroutine.new ():run ( run, index, case )
end

function check ()
	if #callbacks < asked then return false, #callbacks .. " of " .. asked .. " saveAsyncs called back" end
	for _, same in ipairs ( callbacks ) do
		if not same then return false, "a callback got another buffer" end
	end
	for _, saved in ipairs ( saves ) do
		if saved ~= true then return false, "a save answered " .. tostring ( saved ) end
	end
	local file = KGEDataBuffer.new ()
	for _, case in ipairs ( cases ) do
		if not file:load ( case.name ) then return false, case.name .. " is missing" end
		local held = file:getString ()
		if held ~= case.last then
			return false, table.concat ( case, " " ) .. ": " .. case.name .. " holds " .. #held .. " bytes of '" .. held:sub ( 1, 1 ) .. "', not the last request's"
		end
	end
	return true
end
