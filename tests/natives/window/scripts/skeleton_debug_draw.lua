-- The skeleton of the rig at RIG_PATH (written by the test), drawn for
-- debugging by a script deck in a window layer, one unit a pixel, y up: world
-- (x, y) is window (32 + x, 32 - y). Joint 1 "root" at (-15.5, 0.5), joint 2
-- "arm" 24 to its right and joint 3 "hand" 16 above the arm land on the pixel
-- centres (16.5, 31.5), (40.5, 31.5) and (40.5, 15.5). The deck's prop is
-- moved off the origin; a white sprite is drawn after it.
local layer = windowLayer ()
layer:setSortMode ( KGELayer.SORT_PRIORITY_ASCENDING )

local rig = QNRigData.new ()
rig:load ( RIG_PATH )
local controller = QNAnimController.new ()
controller:initJointHierarchy ( rig )

local deck = KGEScriptDeck.new ()
deck:setRect ( -32, -32, 32, 32 )
deck:setDrawCallback ( function () controller:debugDrawJointHierarchy ( layer ) end )
local drawer = KGEProp.new ()
drawer:setDeck ( deck )
drawer:setLoc ( -7, 9 )
drawer:setPriority ( 1 )
layer:insertProp ( drawer )

local white = KGETexture.new ()
white:load ( solidImage ( 1, 1, 1 ))
local after = sprite ( layer, white, -20, -20, 8 )
after:setPriority ( 2 )

frames ( 1 )
local frame = grab ()
expectColor ( frame, 28, 31, 255, 0, 255, 'the bone from the arm to the root' )
expectColor ( frame, 40, 23, 255, 0, 255, 'the bone from the hand to the arm' )
expectColor ( frame, 42, 33, 255, 0, 255, "the arm's square" )
expectColor ( frame, 42, 17, 255, 0, 255, "the hand's square" )
expectColor ( frame, 18, 34, 0, 0, 0, 'no square at the root' )
expectColor ( frame, 28, 24, 0, 0, 0, 'nothing off the skeleton' )
expectColor ( frame, 12, 52, 255, 255, 255, 'the sprite drawn after the skeleton' )
