#ifndef QN_LIGHT_ENVIRONMENT_H
#define QN_LIGHT_ENVIRONMENT_H

#include "QNEffects/Src/GroupIntensityMap.h"
#include "kgecore/core/KGEEventSource.h"
#include "kgecore/lua/KGELuaClass.h"
#include "natives/Src/QNLightState.h"
#include "uslscore/math/USMetaVec3D.h"

#include <vector>

class QNLightProbe;

//================================================================//
// QNLightEnvironment
//================================================================//
// The singleton that holds every light probe in one of 16 light layers:
// the unnamed layer 0 and up to 15 named ones, each taken by the first
// probe of its name and freed in the first update after its last probe
// left. Once a frame, after the simulation's steps, it moves the named
// group intensities on, animates the probes and blends each layer's
// ambient probes into the layer's ambient state; while gameplay actions
// are paused all of that stands still. A sample of a layer at a position
// blends the positional probes that cover it, filling what they leave
// uncovered with the ambient state.
class QNLightEnvironment :
	public KGEGlobalClass < QNLightEnvironment, KGEGlobalEventSource > {
public:

	static constexpr u32 TOTAL_LAYERS = 16;

	//================================================================//
	// Layer
	//================================================================//
	// The probes do not belong to it: each leaves before it dies.
	struct Layer {

		USHashedString                  mName;                  // empty: a free slot, or layer 0
		std::vector < QNLightProbe* >   mAmbientLightProbes;    // in order of addition
		QNLightState                    mAmbientState;          // their blend, each frame
		std::vector < QNLightProbe* >   mLightProbes;           // positional, in order of addition

		//----------------------------------------------------------------//
		void            Clear                   ();
		bool            HasProbes               () const { return !( this->mAmbientLightProbes.empty () && this->mLightProbes.empty ()); }
		std::vector < QNLightProbe* >& ListOf   ( const QNLightProbe& probe );
		void            SetIntensityIfGroup     ( const GroupIntensity& intensity );
		void            Update                  ( float step );
		void            UpdateAmbientState      ( float step );
	};

private:

	Layer               mLayers [ TOTAL_LAYERS ];
	GroupIntensityMap   mGroupIntensities;
	bool                mLightingEnabled = true;    // false: every sample fails

	//----------------------------------------------------------------//
	void            ApplyGroupIntensity     ( const GroupIntensity& intensity );
	// How far the positional probes of a layer cover the position.
	static float    Coverage                ( Layer& layer, const USMetaVec3D < float >& position );
	static void     OnPostStep              ( void* userData );
	void            UpdateLayers            ( float step );

	//----------------------------------------------------------------//
	static int      _clearGroupIntensities  ( lua_State* L );
	static int      _clearLightProbes       ( lua_State* L );
	static int      _debugGetGroupIntensities ( lua_State* L );
	static int      _enableLighting         ( lua_State* L );
	static int      _getShadowSample        ( lua_State* L );
	static int      _seekGroupIntensity     ( lua_State* L );
	static int      _setGroupIntensity      ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( QNLightEnvironment )

	//----------------------------------------------------------------//
	// Files the probe in the layer of its layer name and hands it every
	// known group intensity; false when no layer slot is free for a new name.
	bool            AddLightProbe           ( QNLightProbe& probe );
	// The probes keep the intensities they last received.
	void            ClearGroupIntensities   () { this->mGroupIntensities.Clear (); }
	// Empties every layer and frees every named slot, without telling the
	// probes: their later removal finds nothing to remove.
	void            ClearLightProbes        ();
	void            EnableLighting          ( bool enabled ) { this->mLightingEnabled = enabled; }
	const GroupIntensity* FindGroupIntensity ( const USHashedString& name ) const { return this->mGroupIntensities.Find ( name ); }
	// The empty name is layer 0. A new name takes the first free slot when
	// asked to create; null when it is unknown, or no slot is free.
	Layer*          FindLayer               ( const USHashedString& name, bool create );
	const Layer&    GetLayer                ( u32 index ) const { return this->mLayers [ index < TOTAL_LAYERS ? index : 0 ]; }
	bool            IsLightingEnabled       () const { return this->mLightingEnabled; }
	void            RemoveLightProbe        ( QNLightProbe& probe );
	// The light at a position of the named layer; an unknown name samples
	// layer 0's ambient state. False, leaving out as it is, while lighting
	// is disabled.
	bool            SampleLightProbes       ( const USHashedString& layerName, const USMetaVec3D < float >& position, QNLightState& out );
	// Starts a fade of a known group; a group never set takes the target at once.
	void            SeekGroupIntensity      ( const USHashedString& name, float target, float duration );
	// Settles the group on the value, ending any fade, and tells its probes.
	void            SetGroupIntensity       ( const USHashedString& name, float value );
	void            Update                  ( float step );

	void            RegisterClassTable      ( KGELuaState& state ) override;

	                QNLightEnvironment      ();
	                ~QNLightEnvironment     () override;
};

#endif
