#ifndef QN_LIGHT_PROBE_H
#define QN_LIGHT_PROBE_H

#include "kgecore/core/KGEWeakPtr.h"
#include "kgecore/lua/KGELuaClass.h"
#include "natives/Src/QNLightState.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/util/USHashedString.h"

class KGETransform;

//================================================================//
// QNLightProbe
//================================================================//
// A light state placed in the world. Ambient probes light a whole light
// layer of the light environment; positional ones light the unit disc of
// their transform's local x-y plane, fully within the inner range and
// fading linearly to nothing at radius 1. A probe can pulse (a sine) or
// flicker (value noise) between its base state and an animation state; it
// animates only while it is in the environment, which steps it once a frame.
class QNLightProbe :
	public KGELuaObject {
public:

	enum {
		ANIMMODE_NONE,
		ANIMMODE_SIN,
		ANIMMODE_FLICKER,
		TOTAL_ANIMMODES,
	};

	// A flicker reads the value noise this many times faster than its
	// frequency.
	static constexpr float FLICKER_NOISE_FREQUENCY = 10.0f;

private:

	USHashedString              mLayerName;             // empty: the unnamed layer
	bool                        mPositional = false;    // else ambient
	USHashedString              mGroupName;
	float                       mIntensity = 1.0f;      // the group's intensity
	KGEWeakPtr < KGETransform > mTransform;
	QNLightState                mBaseState;
	QNLightState                mAnimState;             // what the animation moves towards
	u32                         mAnimMode = ANIMMODE_NONE;
	float                       mAnimFrequency = 1.0f;  // cycles a second, or the noise's speed
	float                       mAnimAmplitude = 1.0f;
	float                       mAnimTime = 0.0f;       // seconds animated so far
	QNLightState                mCurrentState;          // what the environment reads
	bool                        mInEnvironment = false;
	USHashedString              mDebugName;             // for diagnostics only

	//----------------------------------------------------------------//
	static bool     ReadStateTable          ( KGELuaState& state, int index, const char* function, QNLightState& target );
	static void     ReadStateVector         ( KGELuaState& state, int entry, const char* function, USMetaVec4D < float >& vector );

	//----------------------------------------------------------------//
	static int      _addToEnvironment       ( lua_State* L );
	static int      _removeFromEnvironment  ( lua_State* L );
	static int      _setAnimState           ( lua_State* L );
	static int      _setDebugName           ( lua_State* L );
	static int      _setGroupName           ( lua_State* L );
	static int      _setState               ( lua_State* L );
	static int      _setTransform           ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( QNLightProbe )

	//----------------------------------------------------------------//
	// Joins the named layer of the light environment, leaving any layer it
	// is in first; false when the environment has no slot for a new name
	// (the probe is then in no layer, though marked as in the environment).
	bool            AddToEnvironment        ( const USHashedString& layerName, bool positional );
	// How far the animation has moved from the base state towards the
	// animation state, from the animation time so far.
	float           ComputeAnimFactor       () const;
	u32             GetAnimMode             () const { return this->mAnimMode; }
	float           GetAnimTime             () const { return this->mAnimTime; }
	const QNLightState& GetBaseState        () const { return this->mBaseState; }
	const QNLightState& GetCurrentState     () const { return this->mCurrentState; }
	const USHashedString& GetDebugName      () const { return this->mDebugName; }
	const USHashedString& GetGroupName      () const { return this->mGroupName; }
	float           GetIntensity            () const { return this->mIntensity; }
	const USHashedString& GetLayerName      () const { return this->mLayerName; }
	KGETransform*   GetTransform            ();
	// In [ 0, 1 ]: 0 without a living transform.
	float           GetWeight               ( const USMetaVec3D < float >& position );
	bool            IsInEnvironment         () const { return this->mInEnvironment; }
	bool            IsPositional            () const { return this->mPositional; }
	// The weight at a distance from the centre of the unit disc: 1 up to the
	// inner range, falling linearly to 0 at 1. An inner range of 1 or more
	// leaves no room to fall: the weight is 1 inside the disc, 0 from its edge.
	static float    RangeWeight             ( float distance, float innerRange );
	void            RemoveFromEnvironment   ();
	// False, changing nothing, for an unknown mode. The animation state is
	// taken only with a mode other than none; the animation time goes on.
	bool            SetAnimation            ( u32 mode, float frequency, float amplitude, const QNLightState& animState );
	void            SetBaseState            ( const QNLightState& state ) { this->mBaseState = state; }
	void            SetDebugName            ( const USHashedString& name ) { this->mDebugName = name; }
	void            SetGroupName            ( const USHashedString& name ) { this->mGroupName = name; }
	void            SetIntensityIfGroup     ( const USHashedString& name, float value );
	void            SetTransform            ( KGETransform* transform );
	void            UpdateAnimation         ( float step );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                QNLightProbe            ();
	                ~QNLightProbe           () override;
};

#endif
