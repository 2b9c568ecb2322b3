----------------------------------------------------------------
-- The functions a KGECoroutine's thread runs, made once as the class is
-- registered, from Lua's own functions and the engine's message handler,
-- before a script can replace the globals. run leaves on the thread "start",
-- the coroutine's function and run's arguments, which the first resume
-- passes to it: nothing is built per coroutine.
----------------------------------------------------------------

local xpcall, error, yield, handler = ...

-- Answers as the function did, or raises its error value anew once the
-- handler has reported it: a script that resumes the thread itself gets
-- the answers of a thread of coroutine.create.
local function finish ( ok, ... )
	if ok then return ... end
	error (( ... ), 0 )
end

-- Runs the function with run's arguments under xpcall, whose handler reports
-- an error on the failing frame, before the thread unwinds.
local function start ( func, ... )
	return finish ( xpcall ( func, handler, ... ))
end

-- The same after a yield: a thread handed to a script before its first
-- update is run up to here, so that whoever resumes it next, the script or
-- the update, starts the function with run's arguments. The values of that
-- resume are dropped.
local function startAfterYield ( func, ... )
	yield ()
	return start ( func, ... )
end

return start, startAfterYield
