-- What a game goes on to do with a rig that failed to load: a controller
-- built on it, with a layer of a clip and the joint setters; a mesh of the
-- failed rig, and one of a loaded rig skinned against that controller;
-- then frames. The load names the failure; nothing after it adds a line,
-- and nothing of the failed rig is played. MISSING names no file, CLIP a
-- clip of joint 1; rig is a loaded rig of two skinned squares.
local failures = {}
local function expect ( ok, what )
	if not ok then failures [ #failures + 1 ] = what end
end

failed = QNRigData.new ()
failed:load ( MISSING )
clip = QNAnimData.new ()
clip:load ( CLIP )

controller = QNAnimController.new ()
controller:initJointHierarchy ( failed )
controller:reserveLayers ( 2 )
mesh = QNDynamicMesh.new ()
mesh:setAnimController ( controller )
mesh:setRigData ( failed )
skinned = QNDynamicMesh.new ()
skinned:setAnimController ( controller )
skinned:setRigData ( rig )
controller:initRestPose ( 2, mesh, skinned )
expect ( controller:addLayerAndTracks {{ "wave", clip, 2, 1, 100, false }, { 1, 1, 9 }} == 0, "a layer over the failed rig" )
controller:start ()
mesh:start ()
skinned:start ()
controller:setJointLoc ( nil, 1, 5 )
controller:setJointScl ( nil, 1, 2 )
controller:setLinkedJointTransform ( 1, KGETransform.new ())
expect ( controller:getLinkedJointTransform ( 1 ) == nil, "a joint to link" )

FRAMES = 3

function check ()
	expect ( controller:getNumActiveLayers ( 0 ) == 0, "layers over the failed rig" )
	expect ( controller:getNumAnimsPlaying () == 0, "a clip playing" )
	expect ( mesh:getSubsetName ( 0 ) == nil, "subsets of the failed rig" )
	expect ( skinned:getSubsetName ( 0 ) == "body", "the loaded rig's mesh is bound" )
	return #failures == 0, table.concat ( failures, "; " )
end
