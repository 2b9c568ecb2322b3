-- Saves asked before the game ends, however it ends (ENDING): by KGESim.exit
-- ("sim"), by os.exit ("os"), or by the main chunk ending without a window
-- ("chunk"). WHEN they are asked: in the main chunk, without a window
-- ("chunk"); in a frame of a window, the game ending in that frame
-- ("frame"); or in a frame, the game ending two frames later, the saves'
-- tasks by then queued on the IO thread, the first one large ("next"). A
-- save whose action was stopped is no longer asked for.
local MIB = 1048576

local function saveAsync ( name, bytes )
	local buffer = KGEDataBuffer.new ()
	buffer:setString ( bytes )
	return buffer:saveAsync ( name )
end

local function askSaves ()
	saveAsync ( "first.bin", string.rep ( "F", 16 * MIB ))
	saveAsync ( "second.bin", "second" )
	saveAsync ( "stopped.bin", "stopped" ):stop ()
end

local function endGame ()
	if ENDING == "sim" then
		KGESim.exit ()
	elseif ENDING == "os" then
		os.exit ( 0 )
	end
end

if WHEN == "chunk" then
	askSaves ()
	endGame ()
else
	KGESim.openWindow ( "saves at exit", 64, 48 )
	KGECoroutine.new ():run ( function ()
		coroutine.yield ()
		askSaves ()
		if WHEN == "next" then
			coroutine.yield ()
			coroutine.yield ()
		end
		endGame ()
	end )
end
