#ifndef TESTS_ANIM_FIXTURE_H
#define TESTS_ANIM_FIXTURE_H

#include "kgecore/scene/KGEColor.h"
#include "kgecore/serial/KGEDeserializer.h"
#include "kgecore/anim/KGEEaseDriver.h"
#include "kgecore/anim/KGEEaseType.h"
#include "kgecore/serial/KGESerializer.h"
#include "kgecore/anim/KGETimerKeys.h"
#include "kgecore/space/KGETransform.h"
#include "support/NodeScriptFixture.h"

#include <vector>

//================================================================//
// TestCurve
//================================================================//
// Keys at the times a script gives, each with the sample time × 10: just
// what a timer reads of a curve.
class TestCurve :
	public KGENode,
	public KGETimerKeys {
public:

	std::vector < float > mTimes;

	KGE_LUA_FACTORY_CLASS ( TestCurve )

	u32 CountKeys () override { return ( u32 )mTimes.size (); }
	float GetKeyTime ( u32 index ) override { return mTimes [ index ]; }
	float GetKeySample ( u32 index ) override { return mTimes [ index ] * 10.0f; }

	// k ( i ) <= time < k ( i + 1 ), the second-to-last key at the last key's time.
	s32 FindKey ( float time ) override {
		s32 count = ( s32 )mTimes.size ();
		if ( !count || ( time < mTimes.front ()) || ( time > mTimes.back ())) return -1;
		for ( s32 i = count - 1; i > 0; --i ) {
			if ( mTimes [ i - 1 ] <= time && (( time < mTimes [ i ]) || ( i == count - 1 ))) return i - 1;
		}
		return 0;
	}

	// lua: curve:setKeys ( t1, t2, ... )
	static int _setKeys ( lua_State* L ) {
		KGE_LUA_SETUP ( TestCurve, "U" )
		self->mTimes.clear ();
		for ( int i = 2; i <= state.StackTop (); ++i ) {
			self->mTimes.push_back ( state.ValueOr < float >( i, 0.0f ));
		}
		return 0;
	}

	void RegisterInterfaceTable ( KGELuaState& state ) override {
		KGENode::RegisterInterfaceTable ( state );
		lua_pushcfunction ( state, _setKeys );
		lua_setfield ( state, -2, "setKeys" );
	}

	TestCurve () {
		RTTI_BEGIN
			RTTI_EXTEND ( KGENode )
			RTTI_EXTEND ( KGETimerKeys )
		RTTI_END
	}
};

//================================================================//
// AnimFixture
//================================================================//
// A context with the node and action managers and the animation classes.
// Scripts drive it with step ( seconds ): one simulation step, the action
// tree then the node updates; logged ( text ) tells whether a log line or
// error report since clearLog () held the text. The helpers of AnimHelpers.lua
// are loaded.
class AnimFixture : public NodeScriptFixture {
protected:

	void SetUp () override {
		NodeScriptFixture::SetUp ();
		RegisterClass < KGENode >();
		RegisterClass < KGEAction >();
		RegisterClass < KGETimer >();
		RegisterClass < KGEEaseDriver >();
		RegisterClass < KGEEaseType >();
		RegisterClass < KGETransform >();
		RegisterClass < KGEColor >();
		RegisterClass < TestCurve >();
		lua_register ( mState, "step", LuaStep );
		RegisterLogFunctions ();
		ScriptPath ( std::string ( KGE_TEST_SUPPORT_DIR ) + "AnimHelpers.lua" );
	}

	static int LuaStep ( lua_State* L ) {
		Step (( float )luaL_optnumber ( L, 1, 0.0 ));
		return 0;
	}

	// Runs one of the folder's Lua scripts, which must finish without error.
	void ScriptFile ( const char* name ) {
		ScriptPath ( std::string ( ANIM_SCRIPT_DIR ) + name );
	}
};

#endif
