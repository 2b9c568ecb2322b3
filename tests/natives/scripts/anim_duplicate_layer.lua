-- Two layers of one name over the rig of RIG_PATH ("arm" at ( 1, 2, 3 ) on
-- the root at the origin). The first "wave" plays FIRST_PATH: the arm's x
-- location 10 and y location 20. The second asks for SECOND_PATH (the arm's
-- z location 30) and an extra track putting the arm's x location at 99.
dofile ( debug.getinfo ( 1, "S" ).source:match ( "^@(.*/)" ) .. "expect.lua" )

local function loaded ( class, path )
	local data = class.new ()
	data:load ( path )
	return data
end

local rig = loaded ( QNRigData, RIG_PATH )
local first = loaded ( QNAnimData, FIRST_PATH )
local second = loaded ( QNAnimData, SECOND_PATH )

controller = QNAnimController.new ()
controller:initJointHierarchy ( rig )
controller:reserveLayers ( 4 )
controller:initRestPose ( 0 )
local id = controller:addLayerAndTracks {{ "wave", first, 2, 0, 100, false }}
local again = controller:addLayerAndTracks {{ "wave", second, 2, 1, 100, false }, { 99, 1, 3, 1 }}
expect ( id ~= 0 and again == id, "the second layer of the name has the first's id" )
expect ( controller:getNumActiveLayers () == 2, "both layers count" )
controller:start ()

FRAMES = 2

-- The arm, alone in the bounds without the root.
local function arm ()
	local x, y, z = controller:getWorldBounds ( false )
	return x, y, z
end

function check ()
	expectNumbers ( "the first layer plays as it was", { 10, 20, 3 }, arm ())
	expect ( controller:getNumAnimsPlaying () == 1, "one clip plays" )

	expect ( controller:removeLayer ( "wave" ), "the first is removed" )
	expect ( controller:getNumActiveLayers () == 1, "the second is left" )
	expectNumbers ( "the rest pose is back", { 1, 2, 3 }, arm ())
	expect ( controller:removeLayer ( "wave" ), "the second is removed" )
	expect ( not controller:removeLayer ( "wave" ), "no layer of the name is left" )
	return #failures == 0, table.concat ( failures, "; " )
end
