-- A skeleton from a rig the test writes to RIG_PATH: "root" at ( 1, 2, 3 ),
-- "spine" ( 4, 0, 0 ) from the root, "head" ( 0, 5, 0 ) from the spine, all
-- unrotated and unscaled. MISSING_PATH names no file.
dofile ( debug.getinfo ( 1, "S" ).source:match ( "^@(.*/)" ) .. "expect.lua" )

local rig = QNRigData.new ()
rig:load ( RIG_PATH )

controller = QNAnimController.new ()
expectNumbers ( "no joints: bounds", { 0, 0, 0, 0, 0, 0 }, controller:getWorldBounds ())
expectNumbers ( "no joints: centre", { 0, 0, 0 }, controller:getCenterOfMass ())

-- a rig whose load failed leaves the skeleton as it is
local failed = QNRigData.new ()
failed:load ( MISSING_PATH )
controller:initJointHierarchy ( failed )
expectNumbers ( "failed rig: bounds", { 0, 0, 0, 0, 0, 0 }, controller:getWorldBounds ())

controller:initJointHierarchy ( rig )
expectNumbers ( "rest: bounds", { 1, 2, 3, 5, 7, 3 }, controller:getWorldBounds ())
expectNumbers ( "rest: bounds without the root", { 5, 2, 3, 5, 7, 3 }, controller:getWorldBounds ( false ))
expectNumbers ( "rest: centre", { 11 / 3, 11 / 3, 3 }, controller:getCenterOfMass ())
expectNumbers ( "rest: centre without the root", { 5, 4.5, 3 }, controller:getCenterOfMass ( false ))

-- the root transform places the whole rig: world = 2 × rest + ( 10, 20, 30 )
root = KGETransform.new ()
root:setLoc ( 10, 20, 30 )
root:setScl ( 2, 2, 2 )
controller:setRootTransform ( root )

-- a transform linked to the head follows it; the frame step poses the
-- joints before the simulation step builds the root transform, so the hat
-- sits right from the frame after the root's first build
controller:start ()
hat = KGETransform.new ()
hat:setLoc ( 0, 1, 0 )
controller:setLinkedJointTransform ( 3, hat )
expect ( controller:getLinkedJointTransform ( 3 ) == hat, "the hat is linked" )
expect ( controller:getLinkedJointTransform ( 2 ) == nil, "the spine has no link" )

-- a second controller on the same rig and root, stepped after the first
twin = QNAnimController.new ()
twin:initJointHierarchy ( rig )
twin:setRootTransform ( root )
twin:start ()
twin:updateLast ()

-- setJointLoc without a layer sets the rest pose's tracks of the joint
local posed = QNAnimController.new ()
posed:initJointHierarchy ( rig )
posed:reserveLayers ( 1 )
posed:initRestPose ( 0 )
posed:setJointLoc ( nil, 1, 5 )
expectNumbers ( "rest pose moved: bounds", { 5, 5, 5, 9, 10, 5 }, posed:getWorldBounds ())

-- a y or z that is no finite number reads as x, an x as 0
posed:setJointLoc ( nil, 1, 5, 'y', 0 / 0 )
expectNumbers ( "y and z as x: bounds", { 5, 5, 5, 9, 10, 5 }, posed:getWorldBounds ())
posed:setJointLoc ( nil, 1, {}, 1 / 0 )
expectNumbers ( "x as 0: bounds", { 0, 0, 0, 4, 5, 0 }, posed:getWorldBounds ())

FRAMES = 3

function check ()
	expectNumbers ( "placed: bounds", { 12, 24, 36, 20, 34, 36 }, controller:getWorldBounds ())
	expectNumbers ( "placed: centre", { 52 / 3, 82 / 3, 36 }, controller:getCenterOfMass ())
	expectNumbers ( "placed: centre without the root", { 20, 29, 36 }, controller:getCenterOfMass ( false ))
	expectNumbers ( "the hat on the head", { 20, 36, 36 }, hat:getWorldLoc ())
	expectNumbers ( "the twin: bounds", { 12, 24, 36, 20, 34, 36 }, twin:getWorldBounds ())
	return #failures == 0, table.concat ( failures, "; " )
end
