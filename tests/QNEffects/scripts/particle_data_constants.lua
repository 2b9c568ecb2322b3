-- The class constants of QNParticleSystemData: each list counts from 0 in
-- its order, and there are no others.
local failures = {}
local function expect ( ok, what )
	if not ok then failures [ #failures + 1 ] = what end
end

local lists = {
	{ "TYPE_ENUM", "TYPE_UINT", "TYPE_BOOL", "TYPE_FLOAT", "TYPE_VEC2", "TYPE_VEC3", "TYPE_VEC4", "TYPE_CURVE", "TYPE_MATERIAL", "TYPE_TEXTURE" },
	{ "kDURATION_Limited", "kDURATION_Infinite", "kDURATION_Burst" },
	{ "kEMITTER_Point", "kEMITTER_Box", "kEMITTER_Sphere", "kEMITTER_Spline", "kEMITTER_Cylinder" },
	{ "kINHERITSCALE_None", "kINHERITSCALE_Local", "kINHERITSCALE_World" },
	{ "kFADE_None", "kFADE_Constant", "kFADE_CameraDistance", "kFADE_CameraDistanceZ" },
	{ "BILLBOARDORIENTATION_None", "BILLBOARDORIENTATION_CameraFacing", "BILLBOARDORIENTATION_Velocity",
	  "BILLBOARDORIENTATION_ProportionalVelocity", "BILLBOARDORIENTATION_FixedAxis", "BILLBOARDORIENTATION_FixedAxisVelocity",
	  "BILLBOARDORIENTATION_Radial", "BILLBOARDORIENTATION_Rotation3D" },
	{ "LIGHTINGNORMAL_None", "LIGHTINGNORMAL_Facing", "LIGHTINGNORMAL_CenterToVert", "LIGHTINGNORMAL_Velocity" },
	{ "LIGHTINGMODEL_None", "LIGHTINGMODEL_TopDown" },
	{ "ANIMATION_None", "ANIMATION_Looping", "ANIMATION_LoopingNoBlend" },
	{ "UVDISPLACEMENT_None", "UVDISPLACEMENT_ScreenSpaceNormalMap", "UVDISPLACEMENT_ParticleSpaceNormalMap" },
	{ "LIFETIME", "RATE", "DURATION", "EMITTER_DURATION", "EMITTER_TYPE", "EMITTER_SIZE_X", "EMITTER_SIZE_Y",
	  "EMITTER_SIZE_Z", "EMITTER_NORMAL_INFLUENCE", "MAX_PER_METER", "DIRECTION_CONE", "SMOOTH_EMISSION",
	  "SMOOTH_TENSION_CONTINUITY_BIAS", "INITIAL_SPEED", "GLOBAL_FORCE_X", "GLOBAL_FORCE_Y", "GLOBAL_FORCE_Z",
	  "GLOBAL_DRAG_X", "GLOBAL_DRAG_Y", "GLOBAL_DRAG_Z", "WARMUP_TIME", "INITIAL_ROTATION", "INHERIT_VELOCITY",
	  "INHERIT_TRANSFORM", "INHERIT_TRANSFORM_RATE", "BOUNDING_BOX_SORT_SCALE", "PROPORTIONAL_VELOCITY",
	  "ROTATION_3D", "ROTATION_3D_FACTOR", "INHERIT_SCALE_TYPE", "SEEK_GOAL_POSITION", "SEEK_GOAL_ORIENTATION",
	  "GOAL_OFFSET", "GOAL_KILL_RADIUS", "GOAL_CURVE_T", "GOAL_CURVE_X", "GOAL_CURVE_Y", "GOAL_CURVE_Z",
	  "GOAL_USE_FLOW_ROTATION", "NOISE_PARAMS", "NOISE_RESOLUTION", "NOISE_GAIN", "NOISE_FORCE",
	  "NOISE_ACCELERATION", "NOISE_ROTATION", "NOISE_MAGNITUDE", "SIZE", "Y_SCALE_FACTOR", "ROTATION_SPEED",
	  "COLOR_R", "COLOR_G", "COLOR_B", "ALPHA", "INCANDESCENCE", "FAR_CULL_RANGE", "NEAR_CULL_RANGE",
	  "DISTANCE_CULL_RANGE", "CAMERA_OFFSET", "FADE_TYPE", "FADE_STRENGTH", "FADE_DISTANCE_NEAR",
	  "FADE_DISTANCE_FAR", "FADE_DIRECTION", "PIVOT_LOCATION", "BILLBOARD_ORIENTATION", "BILLBOARD_AXIS",
	  "LIGHTING_MODEL", "LIGHTING_NORMAL", "LIGHT_COLOR_TOP", "LIGHT_COLOR_TOP_INTENSITY", "LIGHT_COLOR_BOTTOM",
	  "LIGHT_COLOR_BOTTOM_INTENSITY", "ANIMATION_TYPE", "ANIMATION_TIME", "ANIMATION_FRAMES_PER_DIMENSION",
	  "UVDISPLACEMENT_TYPE", "UVDISPLACEMENT_SCROLL_RATE", "UVDISPLACEMENT_TILE_RATE", "UVDISPLACEMENT_MAGNITUDE",
	  "UVDISPLACEMENT_FACTOR", "USER_CURVE", "MATERIAL", "TEXTURE" },
}

local D = QNParticleSystemData
local listed = 0
for _, list in ipairs ( lists ) do
	for i, name in ipairs ( list ) do
		expect ( D [ name ] == i - 1, name .. " is " .. tostring ( D [ name ]))
		listed = listed + 1
	end
end

local numbers = 0
for _, value in pairs ( D ) do
	if type ( value ) == "number" then numbers = numbers + 1 end
end
expect ( listed == 128 and numbers == 128, "128 constants, found " .. numbers )
expect ( #lists [ 11 ] == 83, "83 parameter ids" )

-- every parameter takes a value of its kind from a script
local data = D.new ()
local curve = { { { 1, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 0 }}, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }}
local values = {
	EMITTER_DURATION = D.kDURATION_Burst, EMITTER_TYPE = D.kEMITTER_Spline, INHERIT_SCALE_TYPE = D.kINHERITSCALE_None,
	FADE_TYPE = D.kFADE_CameraDistanceZ, BILLBOARD_ORIENTATION = D.BILLBOARDORIENTATION_Radial,
	LIGHTING_MODEL = D.LIGHTINGMODEL_TopDown, LIGHTING_NORMAL = D.LIGHTINGNORMAL_Velocity,
	ANIMATION_TYPE = D.ANIMATION_Looping, UVDISPLACEMENT_TYPE = D.UVDISPLACEMENT_ParticleSpaceNormalMap,
	SMOOTH_EMISSION = true, GOAL_USE_FLOW_ROTATION = true, FADE_DIRECTION = false,
	MATERIAL = KGEMaterial.new (), TEXTURE = KGETexture.new (),
}
for name in ( "LIFETIME RATE EMITTER_SIZE_X EMITTER_SIZE_Y EMITTER_SIZE_Z INITIAL_SPEED GLOBAL_FORCE_X GLOBAL_FORCE_Y "
	.. "GLOBAL_FORCE_Z GLOBAL_DRAG_X GLOBAL_DRAG_Y GLOBAL_DRAG_Z ROTATION_3D_FACTOR SEEK_GOAL_POSITION SEEK_GOAL_ORIENTATION "
	.. "GOAL_CURVE_T GOAL_CURVE_X GOAL_CURVE_Y GOAL_CURVE_Z NOISE_MAGNITUDE SIZE Y_SCALE_FACTOR ROTATION_SPEED COLOR_R "
	.. "COLOR_G COLOR_B ALPHA INCANDESCENCE ANIMATION_TIME UVDISPLACEMENT_FACTOR USER_CURVE" ):gmatch ( "%S+" ) do
	values [ name ] = curve
end
for name in ( "DIRECTION_CONE INITIAL_ROTATION PROPORTIONAL_VELOCITY FAR_CULL_RANGE NEAR_CULL_RANGE DISTANCE_CULL_RANGE "
	.. "PIVOT_LOCATION UVDISPLACEMENT_SCROLL_RATE UVDISPLACEMENT_TILE_RATE UVDISPLACEMENT_MAGNITUDE INHERIT_VELOCITY "
	.. "GOAL_OFFSET NOISE_PARAMS NOISE_RESOLUTION NOISE_GAIN BILLBOARD_AXIS LIGHT_COLOR_TOP LIGHT_COLOR_BOTTOM "
	.. "SMOOTH_TENSION_CONTINUITY_BIAS" ):gmatch ( "%S+" ) do
	values [ name ] = { 1, 2, 3, 4 }
end
-- the rest are numbers; any error the engine logs fails the test
for _, name in ipairs ( lists [ 11 ]) do
	data:setValue ( D [ name ], values [ name ] == nil and 1 or values [ name ])
end
data:setDebugName ( "every kind" )
data:resetValues ()

function check ()
	return #failures == 0, table.concat ( failures, "; " )
end
