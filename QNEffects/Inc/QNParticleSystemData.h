#ifndef QN_PARTICLE_SYSTEM_DATA_H
#define QN_PARTICLE_SYSTEM_DATA_H

#include "QNEffects/Inc/ParticleSystemParams.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/util/USHashedString.h"

class KGEMaterial;
class KGETexture;

//================================================================//
// QNParticleSystemData
//================================================================//
// The scriptable description of one kind of particle effect: 83 numbered
// parameters (curves, numbers, switches, vectors, enumerations, a material
// and a texture) that scripts fill with setValue. Ids 0 to 80 live in the
// parameter block (ParticleSystemParams), MATERIAL and TEXTURE in the
// object. Many particle systems may bind one data object; each instance made
// for it reads the block, so every write marks the block's derived fields
// stale, and the next GetParams re-derives them and raises the change flag
// the bound systems read and clear.
//
// Values that scripts give are checked before anything is stored: an
// unknown id, a number that is not finite, an enumeration value beyond its
// list, a malformed curve table or an object of the wrong class is logged
// and changes nothing.
class QNParticleSystemData :
	public KGELuaObject {
public:

	// Value types.
	enum {
		TYPE_ENUM,
		TYPE_UINT,
		TYPE_BOOL,
		TYPE_FLOAT,
		TYPE_VEC2,
		TYPE_VEC3,
		TYPE_VEC4,
		TYPE_CURVE,
		TYPE_MATERIAL,
		TYPE_TEXTURE,
		TOTAL_TYPES,
	};

	// Enumerations, each counted from 0.
	enum { kDURATION_Limited, kDURATION_Infinite, kDURATION_Burst, kTOTAL_DURATIONS };
	enum { kEMITTER_Point, kEMITTER_Box, kEMITTER_Sphere, kEMITTER_Spline, kEMITTER_Cylinder, kTOTAL_EMITTERS };
	// Two more shapes, which scripts set as plain numbers: no constant names them.
	enum { kEMITTER_Dome = kTOTAL_EMITTERS, kEMITTER_SmoothedPoint, kTOTAL_EMITTER_SHAPES };
	enum { kINHERITSCALE_None, kINHERITSCALE_Local, kINHERITSCALE_World, kTOTAL_INHERITSCALES };
	enum { kFADE_None, kFADE_Constant, kFADE_CameraDistance, kFADE_CameraDistanceZ, kTOTAL_FADES };
	enum {
		BILLBOARDORIENTATION_None,
		BILLBOARDORIENTATION_CameraFacing,
		BILLBOARDORIENTATION_Velocity,
		BILLBOARDORIENTATION_ProportionalVelocity,
		BILLBOARDORIENTATION_FixedAxis,
		BILLBOARDORIENTATION_FixedAxisVelocity,
		BILLBOARDORIENTATION_Radial,
		BILLBOARDORIENTATION_Rotation3D,
		TOTAL_BILLBOARDORIENTATIONS,
	};
	enum { LIGHTINGNORMAL_None, LIGHTINGNORMAL_Facing, LIGHTINGNORMAL_CenterToVert, LIGHTINGNORMAL_Velocity, TOTAL_LIGHTINGNORMALS };
	enum { LIGHTINGMODEL_None, LIGHTINGMODEL_TopDown, TOTAL_LIGHTINGMODELS };
	enum { ANIMATION_None, ANIMATION_Looping, ANIMATION_LoopingNoBlend, TOTAL_ANIMATIONS };
	enum { UVDISPLACEMENT_None, UVDISPLACEMENT_ScreenSpaceNormalMap, UVDISPLACEMENT_ParticleSpaceNormalMap, TOTAL_UVDISPLACEMENTS };

	// The enumerations in the order of their name tables.
	enum {
		ENUM_DURATION,
		ENUM_EMITTER,
		ENUM_INHERITSCALE,
		ENUM_FADE,
		ENUM_BILLBOARDORIENTATION,
		ENUM_LIGHTINGNORMAL,
		ENUM_LIGHTINGMODEL,
		ENUM_ANIMATION,
		ENUM_UVDISPLACEMENT,
		TOTAL_ENUMS,
	};

	// Parameter ids.
	enum {
		LIFETIME,
		RATE,
		DURATION,
		EMITTER_DURATION,
		EMITTER_TYPE,
		EMITTER_SIZE_X,
		EMITTER_SIZE_Y,
		EMITTER_SIZE_Z,
		EMITTER_NORMAL_INFLUENCE,
		MAX_PER_METER,
		DIRECTION_CONE,
		SMOOTH_EMISSION,
		SMOOTH_TENSION_CONTINUITY_BIAS,
		INITIAL_SPEED,
		GLOBAL_FORCE_X,
		GLOBAL_FORCE_Y,
		GLOBAL_FORCE_Z,
		GLOBAL_DRAG_X,
		GLOBAL_DRAG_Y,
		GLOBAL_DRAG_Z,
		WARMUP_TIME,
		INITIAL_ROTATION,
		INHERIT_VELOCITY,
		INHERIT_TRANSFORM,
		INHERIT_TRANSFORM_RATE,
		BOUNDING_BOX_SORT_SCALE,
		PROPORTIONAL_VELOCITY,
		ROTATION_3D,
		ROTATION_3D_FACTOR,
		INHERIT_SCALE_TYPE,
		SEEK_GOAL_POSITION,
		SEEK_GOAL_ORIENTATION,
		GOAL_OFFSET,
		GOAL_KILL_RADIUS,
		GOAL_CURVE_T,
		GOAL_CURVE_X,
		GOAL_CURVE_Y,
		GOAL_CURVE_Z,
		GOAL_USE_FLOW_ROTATION,
		NOISE_PARAMS,
		NOISE_RESOLUTION,
		NOISE_GAIN,
		NOISE_FORCE,
		NOISE_ACCELERATION,
		NOISE_ROTATION,
		NOISE_MAGNITUDE,
		SIZE,
		Y_SCALE_FACTOR,
		ROTATION_SPEED,
		COLOR_R,
		COLOR_G,
		COLOR_B,
		ALPHA,
		INCANDESCENCE,
		FAR_CULL_RANGE,
		NEAR_CULL_RANGE,
		DISTANCE_CULL_RANGE,
		CAMERA_OFFSET,
		FADE_TYPE,
		FADE_STRENGTH,
		FADE_DISTANCE_NEAR,
		FADE_DISTANCE_FAR,
		FADE_DIRECTION,
		PIVOT_LOCATION,
		BILLBOARD_ORIENTATION,
		BILLBOARD_AXIS,
		LIGHTING_MODEL,
		LIGHTING_NORMAL,
		LIGHT_COLOR_TOP,
		LIGHT_COLOR_TOP_INTENSITY,
		LIGHT_COLOR_BOTTOM,
		LIGHT_COLOR_BOTTOM_INTENSITY,
		ANIMATION_TYPE,
		ANIMATION_TIME,
		ANIMATION_FRAMES_PER_DIMENSION,
		UVDISPLACEMENT_TYPE,
		UVDISPLACEMENT_SCROLL_RATE,
		UVDISPLACEMENT_TILE_RATE,
		UVDISPLACEMENT_MAGNITUDE,
		UVDISPLACEMENT_FACTOR,
		USER_CURVE,
		MATERIAL,
		TEXTURE,
		TOTAL_PARAMS,
	};

	// One parameter as DescribeParameters lists it.
	struct ParamDescription {
		u32                     mID;
		USHashedString          mName;
		u32                     mType;
		USHashedString          mTypeName;
		const USHashedString*   mEnumNames;     // null but for TYPE_ENUM
		u32                     mEnumCount;
	};

private:

	ParticleSystemParams*                   mParams = nullptr;
	bool                                    mParamsValid = false;
	bool                                    mParamsChanged = false;
	KGELuaSharedPtr < KGEMaterial >         mMaterial;
	KGELuaSharedPtr < KGETexture >          mTexture;
	USHashedString                          mDebugName;

	//----------------------------------------------------------------//
	template < typename TYPE >
	bool            SetTyped                ( u32 id, u32 type, const TYPE& value );
	bool            SetSlotFromLua          ( KGELuaState& state, u32 id, u32 type, const char* name );
	bool            SetValueFromLua         ( KGELuaState& state, u32 id );

	//----------------------------------------------------------------//
	static int      _resetValues            ( lua_State* L );
	static int      _setDebugName           ( lua_State* L );
	static int      _setValue               ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( QNParticleSystemData )

	//----------------------------------------------------------------//
	// The interned name of a value of an enumeration, empty before the class
	// is registered or for a value beyond the enumeration.
	static USHashedString   GetEnumName                 ( u32 enumeration, u32 index );
	static USHashedString   GetAnimationName            ( u32 index ) { return GetEnumName ( ENUM_ANIMATION, index ); }
	static USHashedString   GetBillboardOrientationName ( u32 index ) { return GetEnumName ( ENUM_BILLBOARDORIENTATION, index ); }
	static USHashedString   GetLightingModelName        ( u32 index ) { return GetEnumName ( ENUM_LIGHTINGMODEL, index ); }
	static USHashedString   GetLightingNormalName       ( u32 index ) { return GetEnumName ( ENUM_LIGHTINGNORMAL, index ); }
	static USHashedString   GetUVDisplacementName       ( u32 index ) { return GetEnumName ( ENUM_UVDISPLACEMENT, index ); }

	//----------------------------------------------------------------//
	void            ClearParamsChanged      () { this->mParamsChanged = false; }
	// One record per id, in order.
	static void     DescribeParameters      ( ParamDescription ( &records )[ TOTAL_PARAMS ]);
	const char*     GetDebugName            () const { return this->mDebugName.GetText (); }
	KGEMaterial*    GetMaterial             ( u32 id ) const;
	// Where the parameter lives and its value type; for TYPE_ENUM also the
	// enumeration's names and count (else null and 0). Null for an unknown
	// id (and for ids of the block when it could not be allocated).
	void*           GetParamInfo            ( u32 id, u32& type, const USHashedString*& enumNames, u32& enumCount );
	// The block, its derived fields brought up to date first; null when it
	// could not be allocated.
	ParticleSystemParams* GetParams         ();
	KGETexture*     GetTexture              ( u32 id ) const;
	bool            IsParamsChanged         () const { return this->mParamsChanged; }
	bool            IsParamsValid           () const { return this->mParamsValid; }
	void            ResetValues             ();
	// Stores a curve (80 bytes of rows, 32 of spread) for a curve id.
	bool            SetCurve                ( u32 id, u32 type, const AttributeCurve::Rows& rows, const AttributeCurve::Spread& spread );
	bool            SetCurveConstant        ( u32 id, float value );
	void            SetDebugName            ( const char* text ) { this->mDebugName = USHashedString ( text ); }
	// For id MATERIAL (TEXTURE) only; other ids are ignored.
	void            SetMaterial             ( u32 id, KGEMaterial* material );
	void            SetTexture              ( u32 id, KGETexture* texture );
	// The typed setters: false, storing nothing, for an unknown id, an id of
	// another type or an enumeration value beyond its list.
	bool            SetParam                ( u32 id, u32 type, u32 value );
	bool            SetParam                ( u32 id, u32 type, bool value );
	bool            SetParam                ( u32 id, u32 type, float value );
	bool            SetParam                ( u32 id, u32 type, const USMetaVec2D < float >& value );
	bool            SetParam                ( u32 id, u32 type, const USMetaVec3D < float >& value );
	bool            SetParam                ( u32 id, u32 type, const USMetaVec4D < float >& value );
	// A consistent sample effect: an infinite sphere emitter.
	void            SetSampleValues         ();

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                QNParticleSystemData    ();
	                ~QNParticleSystemData   () override;
};

#endif
