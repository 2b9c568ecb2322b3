/*
 * Stores the settings of a particle effect as one aligned parameter block plus a material and a
 * texture slot, and lets C++ and Lua set them by numeric id. Compile-time tables give each id its
 * value type, its byte offset in the block and, for enumerations, its list of names; static
 * assertions tie the tables together. A Lua value is parsed and checked into locals, then takes
 * the same typed store as a C++ value, or goes to a slot. A store into the block only marks it
 * stale, and GetParams refreshes it before handing it out. Class registration must run before
 * names are looked up, because it fills the shared name arrays.
 */
#include "QNEffects/Inc/QNParticleSystemData.h"
#include "QNEffects/Src/Core/Common.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/gfx/KGETexture.h"
#include "uslscore/math/USFloat.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

// Lets the tables in the unnamed namespace reach the class's enumerators by a short name, since
// they stand outside the class scope.
typedef QNParticleSystemData Data;

namespace {

//================================================================//
// Names
//================================================================//

// The interned names of the value types, the parameter ids and the values
// of each enumeration, by code; empty until the class is registered.
USHashedString sTypeNames [ Data::TOTAL_TYPES ];
// Indexed by parameter id. RegisterClassTable fills it, and DescribeParameters copies from it; log
// messages take the literal from sConstants instead, so they do not depend on this array.
USHashedString sParamNames [ Data::TOTAL_PARAMS ];
USHashedString sDurationNames [ Data::kTOTAL_DURATIONS ];
USHashedString sEmitterNames [ Data::kTOTAL_EMITTERS ];
USHashedString sInheritScaleNames [ Data::kTOTAL_INHERITSCALES ];
USHashedString sFadeNames [ Data::kTOTAL_FADES ];
USHashedString sBillboardOrientationNames [ Data::TOTAL_BILLBOARDORIENTATIONS ];
USHashedString sLightingNormalNames [ Data::TOTAL_LIGHTINGNORMALS ];
USHashedString sLightingModelNames [ Data::TOTAL_LIGHTINGMODELS ];
USHashedString sAnimationNames [ Data::TOTAL_ANIMATIONS ];
USHashedString sUVDisplacementNames [ Data::TOTAL_UVDISPLACEMENTS ];

// The name tables: the enumerations by their ENUM_ index, then the types
// and the parameter ids.
enum { NAMES_TYPES = Data::TOTAL_ENUMS, NAMES_PARAMS, TOTAL_NAME_TABLES };

// The position is the table index used by ConstantRow::mTable and ParamRow::mEnum, so this list
// and sNameCounts must keep the same order. A new enumeration needs its array at the same place in
// both, ahead of the type and parameter names; otherwise names would be interned into another
// enumeration's array.
USHashedString* const sNameTables [ TOTAL_NAME_TABLES ] = {
	sDurationNames, sEmitterNames, sInheritScaleNames, sFadeNames, sBillboardOrientationNames,
	sLightingNormalNames, sLightingModelNames, sAnimationNames, sUVDisplacementNames,
	sTypeNames, sParamNames,
};

// Each count is both the size of the matching name array and the limit GetEnumName tests against.
// ConstantsAreInOrder walks the same counts, so a value added to an enumeration without a row in
// sConstants stops the build.
constexpr u32 sNameCounts [ TOTAL_NAME_TABLES ] = {
	Data::kTOTAL_DURATIONS, Data::kTOTAL_EMITTERS, Data::kTOTAL_INHERITSCALES, Data::kTOTAL_FADES, Data::TOTAL_BILLBOARDORIENTATIONS,
	Data::TOTAL_LIGHTINGNORMALS, Data::TOTAL_LIGHTINGMODELS, Data::TOTAL_ANIMATIONS, Data::TOTAL_UVDISPLACEMENTS,
	Data::TOTAL_TYPES, Data::TOTAL_PARAMS,
};

// The values an enumeration takes: as many as it has names, but for the
// emitter type, which picks a shape and names none.
constexpr u32 AcceptedValues ( u32 enumeration ) {
	// SetTyped and SetValueFromLua both take their upper limit from here, so C++ and Lua refuse
	// the same values. The duration has three names, for instance, so 0, 1 and 2 are accepted and
	// 3 is not.
	return enumeration == Data::ENUM_EMITTER ? ( u32 )Data::kTOTAL_EMITTER_SHAPES : sNameCounts [ enumeration ];
}

// The class constants in the order they are registered: the types, the
// enumerations, the parameter ids. Each is interned into its name table.
struct ConstantRow {
	// The literal serves as the Lua constant, the interned name and, for parameters, the name
	// printed in error messages.
	const char*     mName;
	// Both the number a script sees and the index of the name within its table, which is why the
	// values of a table must run from 0 without gaps.
	u32             mValue;
	// Index into sNameTables: an ENUM_ value for an enumeration, or NAMES_TYPES or NAMES_PARAMS.
	u32             mTable;
};

// Row order matters beyond registration: SetValueFromLua finds a parameter's name by adding its id
// to the first parameter row. Parameters must therefore stay last and sorted by id, and new types
// or enumeration values go before them, each in its own group.
constexpr ConstantRow sConstants [] = {
	{ "TYPE_ENUM",          Data::TYPE_ENUM,        NAMES_TYPES },
	{ "TYPE_UINT",          Data::TYPE_UINT,        NAMES_TYPES },
	{ "TYPE_BOOL",          Data::TYPE_BOOL,        NAMES_TYPES },
	{ "TYPE_FLOAT",         Data::TYPE_FLOAT,       NAMES_TYPES },
	{ "TYPE_VEC2",          Data::TYPE_VEC2,        NAMES_TYPES },
	{ "TYPE_VEC3",          Data::TYPE_VEC3,        NAMES_TYPES },
	{ "TYPE_VEC4",          Data::TYPE_VEC4,        NAMES_TYPES },
	{ "TYPE_CURVE",         Data::TYPE_CURVE,       NAMES_TYPES },
	{ "TYPE_MATERIAL",      Data::TYPE_MATERIAL,    NAMES_TYPES },
	{ "TYPE_TEXTURE",       Data::TYPE_TEXTURE,     NAMES_TYPES },

	{ "kDURATION_Limited",          Data::kDURATION_Limited,        Data::ENUM_DURATION },
	{ "kDURATION_Infinite",         Data::kDURATION_Infinite,       Data::ENUM_DURATION },
	{ "kDURATION_Burst",            Data::kDURATION_Burst,          Data::ENUM_DURATION },
	{ "kEMITTER_Point",             Data::kEMITTER_Point,           Data::ENUM_EMITTER },
	{ "kEMITTER_Box",               Data::kEMITTER_Box,             Data::ENUM_EMITTER },
	{ "kEMITTER_Sphere",            Data::kEMITTER_Sphere,          Data::ENUM_EMITTER },
	{ "kEMITTER_Spline",            Data::kEMITTER_Spline,          Data::ENUM_EMITTER },
	{ "kEMITTER_Cylinder",          Data::kEMITTER_Cylinder,        Data::ENUM_EMITTER },
	{ "kINHERITSCALE_None",         Data::kINHERITSCALE_None,       Data::ENUM_INHERITSCALE },
	{ "kINHERITSCALE_Local",        Data::kINHERITSCALE_Local,      Data::ENUM_INHERITSCALE },
	{ "kINHERITSCALE_World",        Data::kINHERITSCALE_World,      Data::ENUM_INHERITSCALE },
	{ "kFADE_None",                 Data::kFADE_None,               Data::ENUM_FADE },
	{ "kFADE_Constant",             Data::kFADE_Constant,           Data::ENUM_FADE },
	{ "kFADE_CameraDistance",       Data::kFADE_CameraDistance,     Data::ENUM_FADE },
	{ "kFADE_CameraDistanceZ",      Data::kFADE_CameraDistanceZ,    Data::ENUM_FADE },
	{ "BILLBOARDORIENTATION_None",                  Data::BILLBOARDORIENTATION_None,                    Data::ENUM_BILLBOARDORIENTATION },
	{ "BILLBOARDORIENTATION_CameraFacing",          Data::BILLBOARDORIENTATION_CameraFacing,            Data::ENUM_BILLBOARDORIENTATION },
	{ "BILLBOARDORIENTATION_Velocity",              Data::BILLBOARDORIENTATION_Velocity,                Data::ENUM_BILLBOARDORIENTATION },
	{ "BILLBOARDORIENTATION_ProportionalVelocity",  Data::BILLBOARDORIENTATION_ProportionalVelocity,    Data::ENUM_BILLBOARDORIENTATION },
	{ "BILLBOARDORIENTATION_FixedAxis",             Data::BILLBOARDORIENTATION_FixedAxis,               Data::ENUM_BILLBOARDORIENTATION },
	{ "BILLBOARDORIENTATION_FixedAxisVelocity",     Data::BILLBOARDORIENTATION_FixedAxisVelocity,       Data::ENUM_BILLBOARDORIENTATION },
	{ "BILLBOARDORIENTATION_Radial",                Data::BILLBOARDORIENTATION_Radial,                  Data::ENUM_BILLBOARDORIENTATION },
	{ "BILLBOARDORIENTATION_Rotation3D",            Data::BILLBOARDORIENTATION_Rotation3D,              Data::ENUM_BILLBOARDORIENTATION },
	{ "LIGHTINGNORMAL_None",            Data::LIGHTINGNORMAL_None,          Data::ENUM_LIGHTINGNORMAL },
	{ "LIGHTINGNORMAL_Facing",          Data::LIGHTINGNORMAL_Facing,        Data::ENUM_LIGHTINGNORMAL },
	{ "LIGHTINGNORMAL_CenterToVert",    Data::LIGHTINGNORMAL_CenterToVert,  Data::ENUM_LIGHTINGNORMAL },
	{ "LIGHTINGNORMAL_Velocity",        Data::LIGHTINGNORMAL_Velocity,      Data::ENUM_LIGHTINGNORMAL },
	{ "LIGHTINGMODEL_None",             Data::LIGHTINGMODEL_None,           Data::ENUM_LIGHTINGMODEL },
	{ "LIGHTINGMODEL_TopDown",          Data::LIGHTINGMODEL_TopDown,        Data::ENUM_LIGHTINGMODEL },
	{ "ANIMATION_None",                 Data::ANIMATION_None,               Data::ENUM_ANIMATION },
	{ "ANIMATION_Looping",              Data::ANIMATION_Looping,            Data::ENUM_ANIMATION },
	{ "ANIMATION_LoopingNoBlend",       Data::ANIMATION_LoopingNoBlend,     Data::ENUM_ANIMATION },
	{ "UVDISPLACEMENT_None",                    Data::UVDISPLACEMENT_None,                      Data::ENUM_UVDISPLACEMENT },
	{ "UVDISPLACEMENT_ScreenSpaceNormalMap",    Data::UVDISPLACEMENT_ScreenSpaceNormalMap,      Data::ENUM_UVDISPLACEMENT },
	{ "UVDISPLACEMENT_ParticleSpaceNormalMap",  Data::UVDISPLACEMENT_ParticleSpaceNormalMap,    Data::ENUM_UVDISPLACEMENT },

	{ "LIFETIME",                       Data::LIFETIME,                         NAMES_PARAMS },
	{ "RATE",                           Data::RATE,                             NAMES_PARAMS },
	{ "DURATION",                       Data::DURATION,                         NAMES_PARAMS },
	{ "EMITTER_DURATION",               Data::EMITTER_DURATION,                 NAMES_PARAMS },
	{ "EMITTER_TYPE",                   Data::EMITTER_TYPE,                     NAMES_PARAMS },
	{ "EMITTER_SIZE_X",                 Data::EMITTER_SIZE_X,                   NAMES_PARAMS },
	{ "EMITTER_SIZE_Y",                 Data::EMITTER_SIZE_Y,                   NAMES_PARAMS },
	{ "EMITTER_SIZE_Z",                 Data::EMITTER_SIZE_Z,                   NAMES_PARAMS },
	{ "EMITTER_NORMAL_INFLUENCE",       Data::EMITTER_NORMAL_INFLUENCE,         NAMES_PARAMS },
	{ "MAX_PER_METER",                  Data::MAX_PER_METER,                    NAMES_PARAMS },
	{ "DIRECTION_CONE",                 Data::DIRECTION_CONE,                   NAMES_PARAMS },
	{ "SMOOTH_EMISSION",                Data::SMOOTH_EMISSION,                  NAMES_PARAMS },
	{ "SMOOTH_TENSION_CONTINUITY_BIAS", Data::SMOOTH_TENSION_CONTINUITY_BIAS,   NAMES_PARAMS },
	{ "INITIAL_SPEED",                  Data::INITIAL_SPEED,                    NAMES_PARAMS },
	{ "GLOBAL_FORCE_X",                 Data::GLOBAL_FORCE_X,                   NAMES_PARAMS },
	{ "GLOBAL_FORCE_Y",                 Data::GLOBAL_FORCE_Y,                   NAMES_PARAMS },
	{ "GLOBAL_FORCE_Z",                 Data::GLOBAL_FORCE_Z,                   NAMES_PARAMS },
	{ "GLOBAL_DRAG_X",                  Data::GLOBAL_DRAG_X,                    NAMES_PARAMS },
	{ "GLOBAL_DRAG_Y",                  Data::GLOBAL_DRAG_Y,                    NAMES_PARAMS },
	{ "GLOBAL_DRAG_Z",                  Data::GLOBAL_DRAG_Z,                    NAMES_PARAMS },
	{ "WARMUP_TIME",                    Data::WARMUP_TIME,                      NAMES_PARAMS },
	{ "INITIAL_ROTATION",               Data::INITIAL_ROTATION,                 NAMES_PARAMS },
	{ "INHERIT_VELOCITY",               Data::INHERIT_VELOCITY,                 NAMES_PARAMS },
	{ "INHERIT_TRANSFORM",              Data::INHERIT_TRANSFORM,                NAMES_PARAMS },
	{ "INHERIT_TRANSFORM_RATE",         Data::INHERIT_TRANSFORM_RATE,           NAMES_PARAMS },
	{ "BOUNDING_BOX_SORT_SCALE",        Data::BOUNDING_BOX_SORT_SCALE,          NAMES_PARAMS },
	{ "PROPORTIONAL_VELOCITY",          Data::PROPORTIONAL_VELOCITY,            NAMES_PARAMS },
	{ "ROTATION_3D",                    Data::ROTATION_3D,                      NAMES_PARAMS },
	{ "ROTATION_3D_FACTOR",             Data::ROTATION_3D_FACTOR,               NAMES_PARAMS },
	{ "INHERIT_SCALE_TYPE",             Data::INHERIT_SCALE_TYPE,               NAMES_PARAMS },
	{ "SEEK_GOAL_POSITION",             Data::SEEK_GOAL_POSITION,               NAMES_PARAMS },
	{ "SEEK_GOAL_ORIENTATION",          Data::SEEK_GOAL_ORIENTATION,            NAMES_PARAMS },
	{ "GOAL_OFFSET",                    Data::GOAL_OFFSET,                      NAMES_PARAMS },
	{ "GOAL_KILL_RADIUS",               Data::GOAL_KILL_RADIUS,                 NAMES_PARAMS },
	{ "GOAL_CURVE_T",                   Data::GOAL_CURVE_T,                     NAMES_PARAMS },
	{ "GOAL_CURVE_X",                   Data::GOAL_CURVE_X,                     NAMES_PARAMS },
	{ "GOAL_CURVE_Y",                   Data::GOAL_CURVE_Y,                     NAMES_PARAMS },
	{ "GOAL_CURVE_Z",                   Data::GOAL_CURVE_Z,                     NAMES_PARAMS },
	{ "GOAL_USE_FLOW_ROTATION",         Data::GOAL_USE_FLOW_ROTATION,           NAMES_PARAMS },
	{ "NOISE_PARAMS",                   Data::NOISE_PARAMS,                     NAMES_PARAMS },
	{ "NOISE_RESOLUTION",               Data::NOISE_RESOLUTION,                 NAMES_PARAMS },
	{ "NOISE_GAIN",                     Data::NOISE_GAIN,                       NAMES_PARAMS },
	{ "NOISE_FORCE",                    Data::NOISE_FORCE,                      NAMES_PARAMS },
	{ "NOISE_ACCELERATION",             Data::NOISE_ACCELERATION,               NAMES_PARAMS },
	{ "NOISE_ROTATION",                 Data::NOISE_ROTATION,                   NAMES_PARAMS },
	{ "NOISE_MAGNITUDE",                Data::NOISE_MAGNITUDE,                  NAMES_PARAMS },
	{ "SIZE",                           Data::SIZE,                             NAMES_PARAMS },
	{ "Y_SCALE_FACTOR",                 Data::Y_SCALE_FACTOR,                   NAMES_PARAMS },
	{ "ROTATION_SPEED",                 Data::ROTATION_SPEED,                   NAMES_PARAMS },
	{ "COLOR_R",                        Data::COLOR_R,                          NAMES_PARAMS },
	{ "COLOR_G",                        Data::COLOR_G,                          NAMES_PARAMS },
	{ "COLOR_B",                        Data::COLOR_B,                          NAMES_PARAMS },
	{ "ALPHA",                          Data::ALPHA,                            NAMES_PARAMS },
	{ "INCANDESCENCE",                  Data::INCANDESCENCE,                    NAMES_PARAMS },
	{ "FAR_CULL_RANGE",                 Data::FAR_CULL_RANGE,                   NAMES_PARAMS },
	{ "NEAR_CULL_RANGE",                Data::NEAR_CULL_RANGE,                  NAMES_PARAMS },
	{ "DISTANCE_CULL_RANGE",            Data::DISTANCE_CULL_RANGE,              NAMES_PARAMS },
	{ "CAMERA_OFFSET",                  Data::CAMERA_OFFSET,                    NAMES_PARAMS },
	{ "FADE_TYPE",                      Data::FADE_TYPE,                        NAMES_PARAMS },
	{ "FADE_STRENGTH",                  Data::FADE_STRENGTH,                    NAMES_PARAMS },
	{ "FADE_DISTANCE_NEAR",             Data::FADE_DISTANCE_NEAR,               NAMES_PARAMS },
	{ "FADE_DISTANCE_FAR",              Data::FADE_DISTANCE_FAR,                NAMES_PARAMS },
	{ "FADE_DIRECTION",                 Data::FADE_DIRECTION,                   NAMES_PARAMS },
	{ "PIVOT_LOCATION",                 Data::PIVOT_LOCATION,                   NAMES_PARAMS },
	{ "BILLBOARD_ORIENTATION",          Data::BILLBOARD_ORIENTATION,            NAMES_PARAMS },
	{ "BILLBOARD_AXIS",                 Data::BILLBOARD_AXIS,                   NAMES_PARAMS },
	{ "LIGHTING_MODEL",                 Data::LIGHTING_MODEL,                   NAMES_PARAMS },
	{ "LIGHTING_NORMAL",                Data::LIGHTING_NORMAL,                  NAMES_PARAMS },
	{ "LIGHT_COLOR_TOP",                Data::LIGHT_COLOR_TOP,                  NAMES_PARAMS },
	{ "LIGHT_COLOR_TOP_INTENSITY",      Data::LIGHT_COLOR_TOP_INTENSITY,        NAMES_PARAMS },
	{ "LIGHT_COLOR_BOTTOM",             Data::LIGHT_COLOR_BOTTOM,               NAMES_PARAMS },
	{ "LIGHT_COLOR_BOTTOM_INTENSITY",   Data::LIGHT_COLOR_BOTTOM_INTENSITY,     NAMES_PARAMS },
	{ "ANIMATION_TYPE",                 Data::ANIMATION_TYPE,                   NAMES_PARAMS },
	{ "ANIMATION_TIME",                 Data::ANIMATION_TIME,                   NAMES_PARAMS },
	{ "ANIMATION_FRAMES_PER_DIMENSION", Data::ANIMATION_FRAMES_PER_DIMENSION,   NAMES_PARAMS },
	{ "UVDISPLACEMENT_TYPE",            Data::UVDISPLACEMENT_TYPE,              NAMES_PARAMS },
	{ "UVDISPLACEMENT_SCROLL_RATE",     Data::UVDISPLACEMENT_SCROLL_RATE,       NAMES_PARAMS },
	{ "UVDISPLACEMENT_TILE_RATE",       Data::UVDISPLACEMENT_TILE_RATE,         NAMES_PARAMS },
	{ "UVDISPLACEMENT_MAGNITUDE",       Data::UVDISPLACEMENT_MAGNITUDE,         NAMES_PARAMS },
	{ "UVDISPLACEMENT_FACTOR",          Data::UVDISPLACEMENT_FACTOR,            NAMES_PARAMS },
	{ "USER_CURVE",                     Data::USER_CURVE,                       NAMES_PARAMS },
	{ "MATERIAL",                       Data::MATERIAL,                         NAMES_PARAMS },
	{ "TEXTURE",                        Data::TEXTURE,                          NAMES_PARAMS },
};

//----------------------------------------------------------------//
// Every table's values run from 0 without a gap, the tables follow each
// other in the order of registration, and each is complete.
constexpr bool ConstantsAreInOrder () {
	// The sequence of groups in sConstants, which differs from the numbering of the tables: the
	// types come first here, although their table index follows the enumerations.
	constexpr u32 aOrder [ TOTAL_NAME_TABLES ] = {
		NAMES_TYPES, Data::ENUM_DURATION, Data::ENUM_EMITTER, Data::ENUM_INHERITSCALE, Data::ENUM_FADE,
		Data::ENUM_BILLBOARDORIENTATION, Data::ENUM_LIGHTINGNORMAL, Data::ENUM_LIGHTINGMODEL,
		Data::ENUM_ANIMATION, Data::ENUM_UVDISPLACEMENT, NAMES_PARAMS,
	};
	// Runs on across all groups instead of restarting for each one, so every row has exactly one
	// expected table and value. The ten types take rows 0 to 9, so row 10 has to be value 0 of the
	// durations.
	u32 uRow = 0;
	for ( u32 uTable : aOrder ) {
		for ( u32 uValue = 0; uValue < sNameCounts [ uTable ]; ++uValue, ++uRow ) {
			// A missing row shows up here as the next row carrying the wrong value or table, and a
			// row in the wrong group shows up the same way.
			if (( sConstants [ uRow ].mTable != uTable ) || ( sConstants [ uRow ].mValue != uValue )) return false;
		}
	}
	// Catches surplus rows after the last parameter, which the loops above never visit.
	return uRow == sizeof ( sConstants ) / sizeof ( sConstants [ 0 ]);
}
static_assert ( ConstantsAreInOrder (), "the class constants are complete and in order" );
// The total is 10 types, 35 enumeration values and 83 parameters. The same 128 is used again for
// kuFirstParamRow, giving 128 - 83 = 45, so a new constant means changing both numbers together.
static_assert ( sizeof ( sConstants ) / sizeof ( sConstants [ 0 ]) == 128, "the class has 128 constants" );

// The parameter ids close the list.
constexpr u32 kuFirstParamRow = 128 - Data::TOTAL_PARAMS;

//================================================================//
// Parameters
//================================================================//

static_assert ( std::is_standard_layout < ParticleSystemParams >::value, "fields of the block are found by offset" );

// One past the last ENUM_ index, so it can't be mistaken for an enumeration. As a number it equals
// NAMES_TYPES, so indexing sNameTables with it would reach the type names; code has to compare
// against it first, as GetParamInfo does.
constexpr u32 kuNoEnum = Data::TOTAL_ENUMS;

// Where each parameter lives in the block and what it holds, by id;
// MATERIAL and TEXTURE live in the data object.
struct ParamRow {
	// Repeats the row's own position, only so that ParamsAreInOrder can prove that sParams may be
	// indexed directly by id.
	u32             mID;
	// The Data::TYPE_ code that a setter's type argument must equal, and that selects how
	// SetValueFromLua parses the Lua value.
	u32             mType;
	// Bytes from the start of ParticleSystemParams. The 0 given for the material and the texture
	// is a filler: GetParamInfo answers for those two ids before it uses the offset.
	size_t          mOffset;
	// The ENUM_ index whose names and limit apply, or kuNoEnum for a parameter that is no
	// enumeration.
	u32             mEnum;
};

// Relies on the standard-layout assertion above, because offsetof is only guaranteed for such
// types.
#define QN_FIELD(name) offsetof ( ParticleSystemParams, name )

// The type column must agree with the C++ type of the member named beside it: SetTyped picks the
// type to write from this column and stores through an untyped pointer. A new parameter needs its
// row at the position of its id, a row in sConstants, and a place before MATERIAL if it lives in
// the block.
constexpr ParamRow sParams [ Data::TOTAL_PARAMS ] = {
	{ Data::LIFETIME,                       Data::TYPE_CURVE,   QN_FIELD ( m_lifetime ),                    kuNoEnum },
	{ Data::RATE,                           Data::TYPE_CURVE,   QN_FIELD ( m_rate ),                        kuNoEnum },
	{ Data::DURATION,                       Data::TYPE_FLOAT,   QN_FIELD ( m_duration ),                    kuNoEnum },
	{ Data::EMITTER_DURATION,               Data::TYPE_ENUM,    QN_FIELD ( m_emitterDuration ),             Data::ENUM_DURATION },
	{ Data::EMITTER_TYPE,                   Data::TYPE_ENUM,    QN_FIELD ( m_emitterType ),                 Data::ENUM_EMITTER },
	{ Data::EMITTER_SIZE_X,                 Data::TYPE_CURVE,   QN_FIELD ( m_emitterSizeX ),                kuNoEnum },
	{ Data::EMITTER_SIZE_Y,                 Data::TYPE_CURVE,   QN_FIELD ( m_emitterSizeY ),                kuNoEnum },
	{ Data::EMITTER_SIZE_Z,                 Data::TYPE_CURVE,   QN_FIELD ( m_emitterSizeZ ),                kuNoEnum },
	{ Data::EMITTER_NORMAL_INFLUENCE,       Data::TYPE_FLOAT,   QN_FIELD ( m_emitterNormalInfluence ),      kuNoEnum },
	{ Data::MAX_PER_METER,                  Data::TYPE_FLOAT,   QN_FIELD ( m_maxPerMeter ),                 kuNoEnum },
	{ Data::DIRECTION_CONE,                 Data::TYPE_VEC2,    QN_FIELD ( m_directionCone ),               kuNoEnum },
	{ Data::SMOOTH_EMISSION,                Data::TYPE_BOOL,    QN_FIELD ( m_smoothEmission ),              kuNoEnum },
	{ Data::SMOOTH_TENSION_CONTINUITY_BIAS, Data::TYPE_VEC4,    QN_FIELD ( m_smoothTensionContinuityBias ), kuNoEnum },
	{ Data::INITIAL_SPEED,                  Data::TYPE_CURVE,   QN_FIELD ( m_initialSpeed ),                kuNoEnum },
	{ Data::GLOBAL_FORCE_X,                 Data::TYPE_CURVE,   QN_FIELD ( m_globalForceX ),                kuNoEnum },
	{ Data::GLOBAL_FORCE_Y,                 Data::TYPE_CURVE,   QN_FIELD ( m_globalForceY ),                kuNoEnum },
	{ Data::GLOBAL_FORCE_Z,                 Data::TYPE_CURVE,   QN_FIELD ( m_globalForceZ ),                kuNoEnum },
	{ Data::GLOBAL_DRAG_X,                  Data::TYPE_CURVE,   QN_FIELD ( m_globalDragX ),                 kuNoEnum },
	{ Data::GLOBAL_DRAG_Y,                  Data::TYPE_CURVE,   QN_FIELD ( m_globalDragY ),                 kuNoEnum },
	{ Data::GLOBAL_DRAG_Z,                  Data::TYPE_CURVE,   QN_FIELD ( m_globalDragZ ),                 kuNoEnum },
	{ Data::WARMUP_TIME,                    Data::TYPE_FLOAT,   QN_FIELD ( m_warmupTime ),                  kuNoEnum },
	{ Data::INITIAL_ROTATION,               Data::TYPE_VEC2,    QN_FIELD ( m_initialRotation ),             kuNoEnum },
	{ Data::INHERIT_VELOCITY,               Data::TYPE_VEC3,    QN_FIELD ( m_inheritVelocity ),             kuNoEnum },
	{ Data::INHERIT_TRANSFORM,              Data::TYPE_FLOAT,   QN_FIELD ( m_inheritTransform ),            kuNoEnum },
	{ Data::INHERIT_TRANSFORM_RATE,         Data::TYPE_FLOAT,   QN_FIELD ( m_inheritTransformRate ),        kuNoEnum },
	{ Data::BOUNDING_BOX_SORT_SCALE,        Data::TYPE_FLOAT,   QN_FIELD ( m_boundingBoxSortScale ),        kuNoEnum },
	{ Data::PROPORTIONAL_VELOCITY,          Data::TYPE_VEC2,    QN_FIELD ( m_proportionalVelocity ),        kuNoEnum },
	{ Data::ROTATION_3D,                    Data::TYPE_FLOAT,   QN_FIELD ( m_rotation3D ),                  kuNoEnum },
	{ Data::ROTATION_3D_FACTOR,             Data::TYPE_CURVE,   QN_FIELD ( m_rotation3DFactor ),            kuNoEnum },
	{ Data::INHERIT_SCALE_TYPE,             Data::TYPE_ENUM,    QN_FIELD ( m_inheritScaleType ),            Data::ENUM_INHERITSCALE },
	{ Data::SEEK_GOAL_POSITION,             Data::TYPE_CURVE,   QN_FIELD ( m_seekGoalPosition ),            kuNoEnum },
	{ Data::SEEK_GOAL_ORIENTATION,          Data::TYPE_CURVE,   QN_FIELD ( m_seekGoalOrientation ),         kuNoEnum },
	{ Data::GOAL_OFFSET,                    Data::TYPE_VEC3,    QN_FIELD ( m_goalOffset ),                  kuNoEnum },
	{ Data::GOAL_KILL_RADIUS,               Data::TYPE_FLOAT,   QN_FIELD ( m_goalKillRadius ),              kuNoEnum },
	{ Data::GOAL_CURVE_T,                   Data::TYPE_CURVE,   QN_FIELD ( m_goalCurveT ),                  kuNoEnum },
	{ Data::GOAL_CURVE_X,                   Data::TYPE_CURVE,   QN_FIELD ( m_goalCurveX ),                  kuNoEnum },
	{ Data::GOAL_CURVE_Y,                   Data::TYPE_CURVE,   QN_FIELD ( m_goalCurveY ),                  kuNoEnum },
	{ Data::GOAL_CURVE_Z,                   Data::TYPE_CURVE,   QN_FIELD ( m_goalCurveZ ),                  kuNoEnum },
	{ Data::GOAL_USE_FLOW_ROTATION,         Data::TYPE_BOOL,    QN_FIELD ( m_goalUseFlowRotation ),         kuNoEnum },
	{ Data::NOISE_PARAMS,                   Data::TYPE_VEC3,    QN_FIELD ( m_noiseParams ),                 kuNoEnum },
	{ Data::NOISE_RESOLUTION,               Data::TYPE_VEC3,    QN_FIELD ( m_noiseResolution ),             kuNoEnum },
	{ Data::NOISE_GAIN,                     Data::TYPE_VEC3,    QN_FIELD ( m_noiseGain ),                   kuNoEnum },
	{ Data::NOISE_FORCE,                    Data::TYPE_FLOAT,   QN_FIELD ( m_noiseForce ),                  kuNoEnum },
	{ Data::NOISE_ACCELERATION,             Data::TYPE_FLOAT,   QN_FIELD ( m_noiseAcceleration ),           kuNoEnum },
	{ Data::NOISE_ROTATION,                 Data::TYPE_FLOAT,   QN_FIELD ( m_noiseRotation ),               kuNoEnum },
	{ Data::NOISE_MAGNITUDE,                Data::TYPE_CURVE,   QN_FIELD ( m_noiseMagnitude ),              kuNoEnum },
	{ Data::SIZE,                           Data::TYPE_CURVE,   QN_FIELD ( m_size ),                        kuNoEnum },
	{ Data::Y_SCALE_FACTOR,                 Data::TYPE_CURVE,   QN_FIELD ( m_yScaleFactor ),                kuNoEnum },
	{ Data::ROTATION_SPEED,                 Data::TYPE_CURVE,   QN_FIELD ( m_rotationSpeed ),               kuNoEnum },
	{ Data::COLOR_R,                        Data::TYPE_CURVE,   QN_FIELD ( m_colorR ),                      kuNoEnum },
	{ Data::COLOR_G,                        Data::TYPE_CURVE,   QN_FIELD ( m_colorG ),                      kuNoEnum },
	{ Data::COLOR_B,                        Data::TYPE_CURVE,   QN_FIELD ( m_colorB ),                      kuNoEnum },
	{ Data::ALPHA,                          Data::TYPE_CURVE,   QN_FIELD ( m_alpha ),                       kuNoEnum },
	{ Data::INCANDESCENCE,                  Data::TYPE_CURVE,   QN_FIELD ( m_incandescence ),               kuNoEnum },
	{ Data::FAR_CULL_RANGE,                 Data::TYPE_VEC2,    QN_FIELD ( m_farCullRange ),                kuNoEnum },
	{ Data::NEAR_CULL_RANGE,                Data::TYPE_VEC2,    QN_FIELD ( m_nearCullRange ),               kuNoEnum },
	{ Data::DISTANCE_CULL_RANGE,            Data::TYPE_VEC2,    QN_FIELD ( m_distanceCullRange ),           kuNoEnum },
	{ Data::CAMERA_OFFSET,                  Data::TYPE_FLOAT,   QN_FIELD ( m_cameraOffset ),                kuNoEnum },
	{ Data::FADE_TYPE,                      Data::TYPE_ENUM,    QN_FIELD ( m_fadeType ),                    Data::ENUM_FADE },
	{ Data::FADE_STRENGTH,                  Data::TYPE_FLOAT,   QN_FIELD ( m_fadeStrength ),                kuNoEnum },
	{ Data::FADE_DISTANCE_NEAR,             Data::TYPE_FLOAT,   QN_FIELD ( m_fadeDistanceNear ),            kuNoEnum },
	{ Data::FADE_DISTANCE_FAR,              Data::TYPE_FLOAT,   QN_FIELD ( m_fadeDistanceFar ),             kuNoEnum },
	{ Data::FADE_DIRECTION,                 Data::TYPE_BOOL,    QN_FIELD ( m_fadeDirection ),               kuNoEnum },
	{ Data::PIVOT_LOCATION,                 Data::TYPE_VEC2,    QN_FIELD ( m_pivotLocation ),               kuNoEnum },
	{ Data::BILLBOARD_ORIENTATION,          Data::TYPE_ENUM,    QN_FIELD ( m_billboardOrientation ),        Data::ENUM_BILLBOARDORIENTATION },
	{ Data::BILLBOARD_AXIS,                 Data::TYPE_VEC3,    QN_FIELD ( m_billboardAxis ),               kuNoEnum },
	{ Data::LIGHTING_MODEL,                 Data::TYPE_ENUM,    QN_FIELD ( m_lightingModel ),               Data::ENUM_LIGHTINGMODEL },
	{ Data::LIGHTING_NORMAL,                Data::TYPE_ENUM,    QN_FIELD ( m_lightingNormal ),              Data::ENUM_LIGHTINGNORMAL },
	{ Data::LIGHT_COLOR_TOP,                Data::TYPE_VEC3,    QN_FIELD ( m_lightColorTop ),               kuNoEnum },
	{ Data::LIGHT_COLOR_TOP_INTENSITY,      Data::TYPE_FLOAT,   QN_FIELD ( m_lightColorTopIntensity ),      kuNoEnum },
	{ Data::LIGHT_COLOR_BOTTOM,             Data::TYPE_VEC3,    QN_FIELD ( m_lightColorBottom ),            kuNoEnum },
	{ Data::LIGHT_COLOR_BOTTOM_INTENSITY,   Data::TYPE_FLOAT,   QN_FIELD ( m_lightColorBottomIntensity ),   kuNoEnum },
	{ Data::ANIMATION_TYPE,                 Data::TYPE_ENUM,    QN_FIELD ( m_animationType ),               Data::ENUM_ANIMATION },
	{ Data::ANIMATION_TIME,                 Data::TYPE_CURVE,   QN_FIELD ( m_animationTime ),               kuNoEnum },
	{ Data::ANIMATION_FRAMES_PER_DIMENSION, Data::TYPE_FLOAT,   QN_FIELD ( m_animationFramesPerDimension ), kuNoEnum },
	{ Data::UVDISPLACEMENT_TYPE,            Data::TYPE_ENUM,    QN_FIELD ( m_uvDisplacementType ),          Data::ENUM_UVDISPLACEMENT },
	{ Data::UVDISPLACEMENT_SCROLL_RATE,     Data::TYPE_VEC2,    QN_FIELD ( m_uvDisplacementScrollRate ),    kuNoEnum },
	{ Data::UVDISPLACEMENT_TILE_RATE,       Data::TYPE_VEC2,    QN_FIELD ( m_uvDisplacementTileRate ),      kuNoEnum },
	{ Data::UVDISPLACEMENT_MAGNITUDE,       Data::TYPE_VEC2,    QN_FIELD ( m_uvDisplacementMagnitude ),     kuNoEnum },
	{ Data::UVDISPLACEMENT_FACTOR,          Data::TYPE_CURVE,   QN_FIELD ( m_uvDisplacementFactor ),        kuNoEnum },
	{ Data::USER_CURVE,                     Data::TYPE_CURVE,   QN_FIELD ( m_userCurve ),                   kuNoEnum },
	{ Data::MATERIAL,                       Data::TYPE_MATERIAL, 0,                                         kuNoEnum },
	{ Data::TEXTURE,                        Data::TYPE_TEXTURE, 0,                                          kuNoEnum },
};

#undef QN_FIELD

//----------------------------------------------------------------//
constexpr bool ParamsAreInOrder () {
	for ( u32 id = 0; id < Data::TOTAL_PARAMS; ++id ) {
		// Lookups elsewhere use sParams [ id ] without searching, so a row out of place would send
		// a value to another parameter's field.
		if ( sParams [ id ].mID != id ) return false;
		// Both directions are tested: an enumeration must have a list of names, and anything else
		// must have none. Without the first half, AcceptedValues could be asked about kuNoEnum and
		// return the number of types as the limit.
		if (( sParams [ id ].mType == Data::TYPE_ENUM ) != ( sParams [ id ].mEnum != kuNoEnum )) return false;
		// Only the offset is tested here. The address of a curve also depends on the start of the
		// block, which the constructor allocates with the alignment of ParticleSystemParams.
		if (( sParams [ id ].mType == Data::TYPE_CURVE ) && ( sParams [ id ].mOffset % 16 != 0 )) return false;
	}
	return true;
}
static_assert ( ParamsAreInOrder (), "parameters are listed by id, enumerations with their names, curves on 16-byte boundaries" );

//----------------------------------------------------------------//
// Whether a value of the C++ type may be stored as the value type.
template < typename TYPE > constexpr bool IsStorageOf ( u32 type );
// The general template is declared without a body, so using SetTyped with a C++ type that has no
// specialization here fails to build. An unsigned value serves two type codes, while each of the
// other C++ types serves one.
template <> constexpr bool IsStorageOf < u32 > ( u32 type ) { return type == Data::TYPE_ENUM || type == Data::TYPE_UINT; }
template <> constexpr bool IsStorageOf < bool > ( u32 type ) { return type == Data::TYPE_BOOL; }
template <> constexpr bool IsStorageOf < float > ( u32 type ) { return type == Data::TYPE_FLOAT; }
template <> constexpr bool IsStorageOf < ParticleSystemParams::Vec2 > ( u32 type ) { return type == Data::TYPE_VEC2; }
template <> constexpr bool IsStorageOf < ParticleSystemParams::Vec3 > ( u32 type ) { return type == Data::TYPE_VEC3; }
template <> constexpr bool IsStorageOf < ParticleSystemParams::Vec4 > ( u32 type ) { return type == Data::TYPE_VEC4; }
template <> constexpr bool IsStorageOf < AttributeCurve > ( u32 type ) { return type == Data::TYPE_CURVE; }

//================================================================//
// Values from Lua
//================================================================//

const char* const kSetValue = "QNParticleSystemData:setValue";

//----------------------------------------------------------------//
bool IsFloat ( double value ) {
	// Rejects infinities and NaN as well as finite doubles too large for a float, such as 1e39
	// against a limit of about 3.4e38. Callers narrow to float only afterwards, because converting
	// an out-of-range double is undefined. Tiny values pass and may round to 0.
	return std::isfinite ( value ) && ( std::fabs ( value ) <= FLT_MAX );
}

//----------------------------------------------------------------//
// Why the value at the index is no float, for reports: "1e+300, out of a
// float's range", "inf, not a finite number" or "string, not a number".
std::string WhyNoFloat ( KGELuaState& state, int index, int type ) {
	// The type is tested before the number is read, because lua_tonumber would turn the string
	// "12" into 12 and the report would then call a valid number out of range.
	if ( type != LUA_TNUMBER ) return std::string ( KGELuaState::LuaTypeName ( type )) + ", not a number";
	double value = lua_tonumber ( state, index );
	// The longest result fits easily: a number such as -1.79769e+308 takes 13 characters and the
	// range text after it 24.
	char text [ 64 ];
	snprintf ( text, sizeof ( text ), "%g, %s", value, std::isfinite ( value ) ? "out of a float's range" : "not a finite number" );
	return text;
}

//----------------------------------------------------------------//
// What a value is, for reports: an engine object's class, else its Lua type.
const char* Describe ( KGELuaState& state, int index ) {
	// Asking for an engine object first makes a report name its class, so a texture passed where a
	// material belongs is not just called userdata.
	KGELuaObject* object = state.GetObjectArg < KGELuaObject >( index, false );
	return object ? object->TypeName () : KGELuaState::LuaTypeName ( lua_type ( state, index ));
}

//----------------------------------------------------------------//
// The number at the index; nothing or nil reads as 0. Anything but a
// number within the range of a float is reported.
bool ReadNumber ( KGELuaState& state, int index, const char* name, double& value ) {

	int type = lua_type ( state, index );
	// Calling setValue with nil therefore stores 0 in a float parameter and selects value 0 of an
	// enumeration, without a report.
	if ( type == LUA_TNONE || type == LUA_TNIL ) {
		value = 0.0;
		return true;
	}
	value = lua_tonumber ( state, index );
	// The Lua type has to be a number as well, since lua_tonumber also converts numeric strings:
	// "5" reads as 5 but is refused here. The value has already been written by then, so the
	// caller must look at the result before using it.
	if (( type != LUA_TNUMBER ) || !IsFloat ( value )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "%s: the value of %s is %s", kSetValue, name, WhyNoFloat ( state, index, type ).c_str ());
		return false;
	}
	return true;
}

//----------------------------------------------------------------//
// Entry i (from 1) of the array at the index, pushed; false (popped and
// reported) when it is present but not a number within the range of a
// float, or when it is absent and required.
bool PushArrayNumber ( KGELuaState& state, int index, int i, const char* name, bool required ) {

	// The table is looked up before anything is pushed, so callers may pass -1 for a table on top
	// of the stack. After a true result exactly one entry lies above it and the caller must pop
	// it.
	lua_rawgeti ( state, index, i );
	int type = lua_type ( state, -1 );
	// The nil stays on the stack as the entry, so the caller pops it like any other; lua_tonumber
	// reads it as 0.
	if (( type == LUA_TNIL ) && !required ) return true;
	if (( type == LUA_TNUMBER ) && IsFloat ( lua_tonumber ( state, -1 ))) return true;

	// The report has to come before the pop, because WhyNoFloat reads the rejected entry at -1. A
	// missing required entry is reported as nil, not a number.
	KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "%s: entry %d of %s's array is %s", kSetValue, i, name, WhyNoFloat ( state, -1, type ).c_str ());
	lua_pop ( state, 1 );
	return false;
}

//----------------------------------------------------------------//
// The first count entries of the array at the index; missing ones are 0
// and entries beyond the count are not read.
bool ReadVector ( KGELuaState& state, int index, const char* name, u32 count, float* values ) {

	if ( !lua_istable ( state, index )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "%s: %s takes an array of %u numbers, not %s", kSetValue, name, count, Describe ( state, index ));
		return false;
	}
	// Given a count of 3, { 1, 2 } yields 1, 2, 0, and { 1, 2, 3, 9 } yields 1, 2, 3. A bad entry
	// stops the loop with earlier values already written, so the output may be used only after a
	// true result; SetValueFromLua passes a local array for that reason.
	for ( u32 i = 0; i < count; ++i ) {
		if ( !PushArrayNumber ( state, index, ( int )i + 1, name, false )) return false;
		values [ i ] = ( float )lua_tonumber ( state, -1 );
		lua_pop ( state, 1 );
	}
	return true;
}

//----------------------------------------------------------------//
// Pushes entry i of the table at the index when it is an array of exactly
// count entries; else reports, pushing nothing.
bool PushArrayOf ( KGELuaState& state, int index, int i, size_t count, const char* name, const char* what ) {

	lua_rawgeti ( state, index, i );
	// The table test must come first, because lua_objlen also answers for strings: a string of
	// four characters would otherwise pass as a row of four numbers.
	if ( lua_istable ( state, -1 ) && ( lua_objlen ( state, -1 ) == count )) return true;

	// The text for a failure separates a table of the wrong size from a value that is no table, as
	// both end up in the same report.
	const char* found = lua_istable ( state, -1 ) ? "an array of another length" : KGELuaState::LuaTypeName ( lua_type ( state, -1 ));
	KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "%s: %s's %s must be an array of %u entries, not %s", kSetValue, name, what, ( u32 )count, found );
	lua_pop ( state, 1 );
	return false;
}

//----------------------------------------------------------------//
// A curve is { rows, spread }: 5 rows of exactly 4 numbers (coefficient
// row k, all four columns), then 16 numbers whose integer parts give the
// 16-bit spread coefficients (their low 16 bits, so -1 is 0xFFFF).
bool ReadCurve ( KGELuaState& state, int index, const char* name, AttributeCurve::Rows& rows, AttributeCurve::Spread& spread ) {

	// Exactly two entries are needed: the rows at 1 and the spread at 2. A flat list of 20
	// coefficients is refused here, before any output is written.
	if ( !lua_istable ( state, index ) || ( lua_objlen ( state, index ) != 2 )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "%s: %s takes a curve { rows, spread }, not %s", kSetValue, name, lua_istable ( state, index ) ? "a table of another length" : Describe ( state, index ));
		return false;
	}
	// The rows and spread arrays stay pushed on success, and an early return can also leave a
	// partly read row behind, so the stack has to be restored by this guard and not by matching
	// pops.
	KGELuaStateGuard guard ( state );
	// A relative index would point elsewhere once the rows array is pushed, and the curve is
	// needed again for its second entry.
	int curve = state.AbsoluteIndex ( index );

	if ( !PushArrayOf ( state, curve, 1, AttributeCurve::kuNumRows, name, "rows" )) return false;
	// Remembered as a fixed position, because each row and its numbers are pushed above the rows
	// array while it is being read.
	int rowArray = state.StackTop ();
	for ( u32 k = 0; k < AttributeCurve::kuNumRows; ++k ) {
		if ( !PushArrayOf ( state, rowArray, ( int )k + 1, AttributeCurve::kuNumColumns, name, "row" )) return false;
		for ( u32 column = 0; column < AttributeCurve::kuNumColumns; ++column ) {
			// At each call the current row is on top, so -1 means the row; the number is popped
			// after use to bring the row back to the top. Entries are required, so a hole in a row
			// is reported and not read as 0.
			if ( !PushArrayNumber ( state, -1, ( int )column + 1, name, true )) return false;
			rows [ k ][ column ] = ( float )lua_tonumber ( state, -1 );
			lua_pop ( state, 1 );
		}
		// Drops the finished row, so the stack does not grow by one table for each of the five
		// rows.
		lua_pop ( state, 1 );
	}

	if ( !PushArrayOf ( state, curve, 2, AttributeCurve::kuNumSpread, name, "spread" )) return false;
	for ( u32 i = 0; i < AttributeCurve::kuNumSpread; ++i ) {
		if ( !PushArrayNumber ( state, -1, ( int )i + 1, name, true )) return false;
		// The conversion passes through a signed 64-bit integer because turning a negative double
		// directly into an unsigned 16-bit value is undefined. By the mask, -2.5 becomes -2 and
		// then 0xFFFE, while 65537 wraps to 1; values outside 16 bits are not reported.
		spread [ i ] = ( u16 )( USFloat::TruncateToS64 ( lua_tonumber ( state, -1 )) & 0xFFFF );
		lua_pop ( state, 1 );
	}
	return true;
}

} // namespace

//================================================================//
// QNParticleSystemData
//================================================================//

//----------------------------------------------------------------//
// Records for every id, found through a data object of their own.
void QNParticleSystemData::DescribeParameters ( ParamDescription ( &records )[ TOTAL_PARAMS ]) {

	// Needed because GetParamInfo is not static. The object ends with this method, but the records
	// stay valid: they keep ids, counts, copied names and pointers into the static name arrays,
	// while the storage address returned by GetParamInfo is dropped.
	QNParticleSystemData data;
	for ( u32 id = 0; id < TOTAL_PARAMS; ++id ) {
		ParamDescription& record = records [ id ];
		record.mID = id;
		// Still an empty name if RegisterClassTable has not run yet, and the same holds for the
		// type name below.
		record.mName = sParamNames [ id ];
		data.GetParamInfo ( id, record.mType, record.mEnumNames, record.mEnumCount );
		record.mTypeName = sTypeNames [ record.mType ];
	}
}

//----------------------------------------------------------------//
USHashedString QNParticleSystemData::GetEnumName ( u32 enumeration, u32 index ) {
	// Bounded by the number of names and not by AcceptedValues, as the two can differ for the
	// emitter type. Either index out of range gives an empty name.
	if (( enumeration >= TOTAL_ENUMS ) || ( index >= sNameCounts [ enumeration ])) return USHashedString ();
	return sNameTables [ enumeration ][ index ];
}

//----------------------------------------------------------------//
KGEMaterial* QNParticleSystemData::GetMaterial ( u32 id ) const {
	// The id is tested again in the return, so where execution goes on after the assertion a wrong
	// id yields null and not the material.
	KGE_ASSERT_TEXT ( id == MATERIAL, "0" );
	return id == MATERIAL ? this->mMaterial.Get () : nullptr;
}

//----------------------------------------------------------------//
void* QNParticleSystemData::GetParamInfo ( u32 id, u32& type, const USHashedString*& enumNames, u32& enumCount ) {

	// The outputs are cleared before the id is tested, so a caller that ignores the null result
	// still finds no names and a count of 0.
	enumNames = nullptr;
	enumCount = 0;
	KGE_ASSERT_TEXT ( id < TOTAL_PARAMS, "0" );
	if ( id >= TOTAL_PARAMS ) {
		// TOTAL_TYPES lies one past the last type code, so it matches no parameter's type. It is
		// no index into sTypeNames either, so a caller must validate the id before looking up the
		// type's name, as the loop in DescribeParameters does by its bound.
		type = TOTAL_TYPES;
		return nullptr;
	}

	const ParamRow& row = sParams [ id ];
	type = row.mType;
	if ( row.mEnum != kuNoEnum ) {
		enumNames = sNameTables [ row.mEnum ];
		enumCount = sNameCounts [ row.mEnum ];
	}
	// For the two slots the result is the address of the slot object and not of a field in the
	// block, so it must not be written as a plain value. SetTyped keeps clear of it by refusing
	// ids from MATERIAL upwards.
	if ( id == MATERIAL ) return &this->mMaterial;
	if ( id == TEXTURE ) return &this->mTexture;
	// The offset counts bytes, hence the char pointer. The result is null when there is no block,
	// although the type and names are still filled in. Writing through this address does not mark
	// the block stale; SetTyped does that itself.
	return this->mParams ? reinterpret_cast < char* >( this->mParams ) + row.mOffset : nullptr;
}

//----------------------------------------------------------------//
ParticleSystemParams* QNParticleSystemData::GetParams () {

	// Refreshes at most once for any number of stores, since each of them only clears
	// mParamsValid. Setting ten parameters and then calling this twice runs Refresh once. The
	// values derived by Refresh are current only when the block is fetched through here, so a
	// pointer kept from before a store can show stale ones.
	if ( this->mParams && !this->mParamsValid ) {
		this->mParamsValid = true;
		this->mParams->Refresh ();
		// Raised only when a refresh has run, so fetching an unchanged block leaves the flag as it
		// was.
		this->mParamsChanged = true;
	}
	return this->mParams;
}

//----------------------------------------------------------------//
KGETexture* QNParticleSystemData::GetTexture ( u32 id ) const {
	// As with GetMaterial, an id other than the slot's own gives null if execution continues past
	// the assertion.
	KGE_ASSERT_TEXT ( id == TEXTURE, "0" );
	return id == TEXTURE ? this->mTexture.Get () : nullptr;
}

//----------------------------------------------------------------//
// The block is zero-filled first, so the fields Reset leaves alone (the
// duration, emitter type and cone) and the padding start out defined.
QNParticleSystemData::QNParticleSystemData () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END

	void* block = AlignedAlloc ( sizeof ( ParticleSystemParams ), alignof ( ParticleSystemParams ));
	// Without memory the object can still be used: GetParams returns null, SetTyped returns false,
	// and the material and texture slots keep working because they lie outside the block.
	if ( block ) {
		memset ( block, 0, sizeof ( ParticleSystemParams ));
		this->mParams = new ( block ) ParticleSystemParams ();
	}
}

//----------------------------------------------------------------//
QNParticleSystemData::~QNParticleSystemData () {

	// Set takes this object as the owner, so both slots are emptied explicitly while the object is
	// still whole.
	this->mMaterial.Set ( *this, nullptr );
	this->mTexture.Set ( *this, nullptr );
	if ( this->mParams ) {
		// The block was built by placement new in memory from AlignedAlloc, so its destructor is
		// called by hand and the memory goes back through AlignedFree; a plain delete would not
		// match that allocation.
		this->mParams->~ParticleSystemParams ();
		AlignedFree ( this->mParams );
	}
}

//----------------------------------------------------------------//
void QNParticleSystemData::ResetValues () {
	if ( this->mParams ) {
		this->mParams->Reset ();
	}
	// The reset writes to the block directly and bypasses SetTyped, so it has to mark the values
	// stale itself. Otherwise GetParams would hand out the block without refreshing it after the
	// reset.
	this->mParamsValid = false;
}

//----------------------------------------------------------------//
bool QNParticleSystemData::SetCurve ( u32 id, u32 type, const AttributeCurve::Rows& rows, const AttributeCurve::Spread& spread ) {
	KGE_ASSERT_TEXT ( type == TYPE_CURVE, "valueType == TYPE_CURVE" );
	// SetTyped tests the type again, so a call with another type returns false where the assertion
	// does not stop it, and no curve is written.
	return this->SetTyped ( id, type, AttributeCurve ( rows, spread ));
}

//----------------------------------------------------------------//
bool QNParticleSystemData::SetCurveConstant ( u32 id, float value ) {
	// Lets a curve parameter be given as a single number. It works only for curve ids:
	// SetCurveConstant ( DURATION, 1.0f ) returns false, because DURATION is a plain float.
	return this->SetTyped ( id, TYPE_CURVE, AttributeCurve ( value ));
}

//----------------------------------------------------------------//
void QNParticleSystemData::SetMaterial ( u32 id, KGEMaterial* material ) {
	// Another id is ignored without a report, and null empties the slot. The slot is no part of
	// the block, so changing it neither marks the parameters stale nor raises mParamsChanged.
	if ( id == MATERIAL ) {
		this->mMaterial.Set ( *this, material );
	}
}

//----------------------------------------------------------------//
bool QNParticleSystemData::SetParam ( u32 id, u32 type, u32 value ) {
	// The overload fixes the C++ type and the type argument states the parameter's value type;
	// both have to fit the id. Nothing is converted, so a float passed for an enumeration or an
	// integer passed for a float parameter is refused.
	return this->SetTyped ( id, type, value );
}

//----------------------------------------------------------------//
bool QNParticleSystemData::SetParam ( u32 id, u32 type, bool value ) {
	return this->SetTyped ( id, type, value );
}

//----------------------------------------------------------------//
bool QNParticleSystemData::SetParam ( u32 id, u32 type, float value ) {
	return this->SetTyped ( id, type, value );
}

//----------------------------------------------------------------//
bool QNParticleSystemData::SetParam ( u32 id, u32 type, const USMetaVec2D < float >& value ) {
	return this->SetTyped ( id, type, value );
}

//----------------------------------------------------------------//
bool QNParticleSystemData::SetParam ( u32 id, u32 type, const USMetaVec3D < float >& value ) {
	return this->SetTyped ( id, type, value );
}

//----------------------------------------------------------------//
bool QNParticleSystemData::SetParam ( u32 id, u32 type, const USMetaVec4D < float >& value ) {
	return this->SetTyped ( id, type, value );
}

//----------------------------------------------------------------//
void QNParticleSystemData::SetSampleValues () {

	// Sets 13 parameters and leaves the rest as they are, so a complete sample needs ResetValues
	// first. The order of the calls does not matter: each one only stores and marks the block
	// stale, and the next GetParams refreshes once for all of them. Results are ignored.
	this->SetParam ( DURATION, TYPE_FLOAT, 1.0f );
	this->SetCurveConstant ( RATE, 10.0f );
	this->SetCurveConstant ( LIFETIME, 2.0f );
	// The cast selects the u32 overload of SetParam, the one whose C++ type may be stored as an
	// enumeration.
	this->SetParam ( EMITTER_DURATION, TYPE_ENUM, ( u32 )kDURATION_Infinite );
	this->SetParam ( EMITTER_TYPE, TYPE_ENUM, ( u32 )kEMITTER_Sphere );
	this->SetCurveConstant ( EMITTER_SIZE_X, 1.0f );
	this->SetCurveConstant ( EMITTER_SIZE_Y, 1.0f );
	this->SetCurveConstant ( EMITTER_SIZE_Z, 1.0f );
	this->SetCurveConstant ( INITIAL_SPEED, 1.0f );
	this->SetParam ( INITIAL_ROTATION, TYPE_VEC2, USMetaVec2D < float > { -3.0f, 3.0f });
	this->SetParam ( DIRECTION_CONE, TYPE_VEC2, USMetaVec2D < float > { 0.0f, 180.0f });
	this->SetCurveConstant ( SIZE, 1.0f );
	this->SetCurveConstant ( Y_SCALE_FACTOR, 1.0f );
}

//----------------------------------------------------------------//
// The material or the texture at 3; nil empties the slot.
bool QNParticleSystemData::SetSlotFromLua ( KGELuaState& state, u32 id, u32 type, const char* name ) {

	bool isMaterial = type == TYPE_MATERIAL;
	// The argument is looked up as both classes, but only the pointer that belongs to the slot's
	// type is judged and stored.
	KGEMaterial* material = state.GetObjectArg < KGEMaterial >( 3, false );
	KGETexture* texture = state.GetObjectArg < KGETexture >( 3, false );

	// A null pointer alone can't tell nil from a wrong object, so the Lua value is tested too. Nil
	// or a missing argument goes on with null and empties the slot; a texture given for MATERIAL,
	// or the value false, is reported and the slot keeps its content.
	if ( !lua_isnoneornil ( state, 3 ) && ( isMaterial ? !material : !texture )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "%s: %s takes a %s or nil, not %s", kSetValue, name, isMaterial ? "KGEMaterial" : "KGETexture", Describe ( state, 3 ));
		return false;
	}
	if ( isMaterial ) {
		this->SetMaterial ( id, material );
	}
	else {
		this->SetTexture ( id, texture );
	}
	return true;
}

//----------------------------------------------------------------//
void QNParticleSystemData::SetTexture ( u32 id, KGETexture* texture ) {
	// Works like SetMaterial: other ids are ignored, null empties the slot, and the parameter
	// block is not marked stale.
	if ( id == TEXTURE ) {
		this->mTexture.Set ( *this, texture );
	}
}

//----------------------------------------------------------------//
// An enumeration's value must be one it takes: drawing names values
// through their lists.
template < typename TYPE >
bool QNParticleSystemData::SetTyped ( u32 id, u32 type, const TYPE& value ) {

	u32 paramType;
	const USHashedString* enumNames;
	u32 enumCount;
	// For an id out of range this yields TOTAL_TYPES and null, so the tests below refuse it before
	// sParams is indexed with it.
	void* storage = this->GetParamInfo ( id, paramType, enumNames, enumCount );

	// Three things must agree: the id lies in the block (0 to 80, as MATERIAL is 81 and TEXTURE
	// 82), the caller names the parameter's own type, and the C++ type fits it. RATE with
	// TYPE_FLOAT fails the second test, being a curve. DURATION with TYPE_FLOAT and a u32 fails
	// the third, which keeps integer bits out of a float field.
	bool known = ( id < MATERIAL ) && ( paramType == type ) && IsStorageOf < TYPE >( type );
	KGE_ASSERT_TEXT ( known, "0" );
	if ( !known || !storage ) return false;
	// Resolved at compile time, because a vector or a curve can't be compared with a count and the
	// test would not build for those types.
	if constexpr ( std::is_same < TYPE, u32 >::value ) {
		// Refusal here is silent, unlike the Lua path, which reports the allowed range before it
		// gets this far. C++ callers learn of it only from the result.
		if (( type == TYPE_ENUM ) && ( value >= AcceptedValues ( sParams [ id ].mEnum ))) return false;
	}

	*static_cast < TYPE* >( storage ) = value;
	// Every successful store clears the flag, even when the value equals the old one, so the next
	// GetParams refreshes and raises mParamsChanged. A refused value returns earlier and leaves
	// the flag alone.
	this->mParamsValid = false;
	return true;
}

//----------------------------------------------------------------//
// The value at 3, checked in full before anything is stored.
bool QNParticleSystemData::SetValueFromLua ( KGELuaState& state, u32 id ) {

	// The parameter rows start at 45, so DURATION with id 2 is named by row 47. The id is used as
	// an index without a test, so the caller must have limited it to the known parameters, as
	// _setValue does.
	const char* name = sConstants [ kuFirstParamRow + id ].mName;
	u32 type = sParams [ id ].mType;
	double number;
	float vector [ 4 ];

	switch ( type ) {
		case TYPE_ENUM: {
			if ( !ReadNumber ( state, 3, name, number )) return false;
			u32 count = AcceptedValues ( sParams [ id ].mEnum );
			// The range is tested on the double, before the cast, because casting a negative or
			// huge number to u32 is undefined. With three values, 2.7 is accepted and stored as 2,
			// while 3 and -0.5 are refused.
			if (( number < 0.0 ) || ( number >= count )) {
				KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "%s: %s takes a value from 0 to %u, not %g", kSetValue, name, count - 1, number );
				return false;
			}
			return this->SetParam ( id, type, ( u32 )number );
		}
		case TYPE_BOOL:
			return this->SetParam ( id, type, state.ValueOr < bool >( 3, false ));
		case TYPE_FLOAT:
			// The number is narrowed only if ReadNumber succeeded, which guarantees that it lies
			// within a float's range. The vector and curve cases below use the same short circuit,
			// so nothing half read reaches a setter.
			return ReadNumber ( state, 3, name, number ) && this->SetParam ( id, type, ( float )number );
		case TYPE_VEC2:
			return ReadVector ( state, 3, name, 2, vector ) && this->SetParam ( id, type, USMetaVec2D < float > { vector [ 0 ], vector [ 1 ]});
		case TYPE_VEC3:
			return ReadVector ( state, 3, name, 3, vector ) && this->SetParam ( id, type, USMetaVec3D < float > { vector [ 0 ], vector [ 1 ], vector [ 2 ]});
		case TYPE_VEC4:
			return ReadVector ( state, 3, name, 4, vector ) && this->SetParam ( id, type, USMetaVec4D < float > { vector [ 0 ], vector [ 1 ], vector [ 2 ], vector [ 3 ]});
		case TYPE_CURVE: {
			// The curve is read into locals, so a bad spread entry found after five good rows
			// still leaves the stored curve untouched.
			AttributeCurve::Rows rows;
			AttributeCurve::Spread spread;
			return ReadCurve ( state, 3, name, rows, spread ) && this->SetCurve ( id, type, rows, spread );
		}
		case TYPE_MATERIAL:
		case TYPE_TEXTURE:
			return this->SetSlotFromLua ( state, id, type, name );
	}
	return false;   // no parameter is TYPE_UINT
}

//================================================================//
// QNParticleSystemData: Lua
//================================================================//

//----------------------------------------------------------------//
// Interns every constant's name as it sets it.
void QNParticleSystemData::RegisterClassTable ( KGELuaState& state ) {
	// The order check on sConstants guarantees that both indices lie within their arrays; the row
	// for TYPE_BOOL, for example, fills sTypeNames [ 2 ]. The arrays are shared by all data
	// objects, and registering again just writes the same names over the old ones.
	for ( const ConstantRow& row : sConstants ) {
		state.SetConstant ( -1, row.mName, row.mValue );
		sNameTables [ row.mTable ][ row.mValue ] = USHashedString ( row.mName );
	}
}

//----------------------------------------------------------------//
void QNParticleSystemData::RegisterInterfaceTable ( KGELuaState& state ) {
	// The pair of nulls ends the list for SetFunctions, so new methods go before it.
	static const luaL_Reg methods [] = {
		{ "resetValues",        _resetValues },
		{ "setValue",           _setValue },
		{ "setDebugName",       _setDebugName },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: data:resetValues ()
// Every parameter its default but DURATION, EMITTER_TYPE, DIRECTION_CONE,
// MATERIAL and TEXTURE; the debug name stays.
int QNParticleSystemData::_resetValues ( lua_State* L ) {
	// The setup macro supplies self and state, which the code after it uses.
	KGE_LUA_SETUP ( QNParticleSystemData, "U" )
	self->ResetValues ();
	return 0;
}

//----------------------------------------------------------------//
// lua: data:setDebugName ( name )
int QNParticleSystemData::_setDebugName ( lua_State* L ) {
	// Here the setup asks for a string after the object, and ValueOr falls back to an empty name.
	KGE_LUA_SETUP ( QNParticleSystemData, "US" )
	self->SetDebugName ( state.ValueOr < const char* >( 2, "" ));
	return 0;
}

//----------------------------------------------------------------//
// lua: data:setValue ( id, value )
// The value's form follows the id's type: a number for enumerations (one of
// the enumeration's values) and floats, a boolean, an array of 2, 3 or 4
// numbers for vectors (missing entries are 0), a curve { rows, spread } of
// 5 rows of 4 coefficients and 16 spread numbers, a KGEMaterial or a
// KGETexture (nil empties the slot). A value that does not fit is logged
// and nothing is stored.
int QNParticleSystemData::_setValue ( lua_State* L ) {
	KGE_LUA_SETUP ( QNParticleSystemData, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	// The id becomes a signed 64-bit number before the range test. A direct cast to u32 could wrap
	// 4294967296 to 0 and change LIFETIME, whereas here it is reported as unknown. Fractions are
	// cut off, so 2.9 means id 2.
	s64 id = USFloat::TruncateToS64 ( state.ValueOr < double >( 2, 0.0 ));
	// The only bounds test on the way from Lua: SetValueFromLua indexes both sConstants and
	// sParams with the id right away. Valid ids run from 0 to 82.
	if (( id < 0 ) || ( id >= TOTAL_PARAMS )) {
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "%s: unknown parameter id %lld", kSetValue, ( long long )id );
		return 0;
	}
	// The result is dropped, so the script gets no return value whether or not the value was
	// stored; a value of the wrong form shows only in the log.
	self->SetValueFromLua ( state, ( u32 )id );
	return 0;
}
