-- Animation and rig data as scripts load them. The test sets CLIP_PATH and
-- RIG_PATH to good files and MISSING_PATH to a file that does not exist.

local function expectState ( data, loaded, succeeded, what )
	assert ( data:isLoaded () == loaded, what .. ": isLoaded" )
	assert ( data:loadSucceeded () == succeeded, what .. ": loadSucceeded" )
end

-- load blocks until the load has finished
local clip = QNAnimData.new ()
expectState ( clip, false, false, "a new clip" )
assert ( clip:sync () == false, "sync without a load answers at once" )
clip:load ( CLIP_PATH )
expectState ( clip, true, true, "a loaded clip" )
assert ( clip:sync () == true )

-- loadAsync returns at once; polling settles the load
local rig = QNRigData.new ()
rig:loadAsync ( RIG_PATH )
local polls = 0
while not rig:isLoaded () do
	polls = polls + 1
end
expectState ( rig, true, true, "a polled rig" )
assert ( rig:sync () == true )

-- sync blocks as load does
local synced = QNAnimData.new ()
synced:loadAsync ( CLIP_PATH )
assert ( synced:sync () == true )
expectState ( synced, true, true, "a synced clip" )

-- a missing file ends loaded but failed
for _, class in ipairs { QNAnimData, QNRigData } do
	local missing = class.new ()
	missing:load ( MISSING_PATH )
	expectState ( missing, true, false, class:getClassName () .. " of a missing file" )
	assert ( missing:sync () == false )
end

-- an object the script lets go of while it loads lives until the load is done
QNRigData.new ():loadAsync ( RIG_PATH )
QNAnimData.new ():loadAsync ( CLIP_PATH )
collectgarbage ()
