/*
 * Registers the built-in test preset and checks it from both sides: the plug-in draws the expected
 * sprite from its registers, and registration respects whatever the script already keeps in the
 * global ParticlePresets. The tests fetch the plug-in back through that Lua table, as a script
 * would find it, and then call it directly with no particle system.
 */
#include "aku/AKU.h"
#include "aku/AKU-particles.h"
#include "kgecore/lua/KGELuaState.h"

#include <gtest/gtest.h>

namespace {

class AKUParticles : public ::testing::Test {
protected:

	lua_State*  mState = nullptr;

	void SetUp () override {
		AKUCreateContext ();
		mState = AKUGetLuaState ();
	}

	void TearDown () override {
		AKUDeleteContext ( AKUGetContext ());
	}

	// The plug-in stored under ParticlePresets.test, or null.
	KGEParticleCallbackPlugin* TestPreset () {
		KGELuaStateGuard state ( mState );
		lua_getglobal ( mState, "ParticlePresets" );
		// Indexing a number or nil would raise a Lua error outside any protected call, so a
		// missing table is answered with null first.
		if ( !lua_istable ( mState, -1 )) return nullptr;
		lua_getfield ( mState, -1, "test" );
		return dynamic_cast < KGEParticleCallbackPlugin* >( state.RawObjectAt ( -1 ));
	}
};

struct RenderCase {
	float       mT1;
	float       mX, mY, mRot, mScale, mFade;
};

} // namespace

//----------------------------------------------------------------//
TEST_F ( AKUParticles, TheTestPresetRendersFromItsSixRegisters ) {

	RegisterTestPreset ();
	KGEParticleCallbackPlugin* plugin = TestPreset ();
	ASSERT_NE ( plugin, nullptr );
	EXPECT_EQ ( plugin->GetSize (), 6 );

	// x speed, y speed, start and end rotation, start and end scale
	float registers [ 6 ] = { 2.0f, 4.0f, 10.0f, 30.0f, 1.0f, 3.0f };
	// Position is speed times time, rotation and scale run linearly from start to end, and color
	// fades as one minus time. At 0.5 that gives x 2 * 0.5 = 1, rotation 10 + 20 * 0.5 = 20, scale
	// 1 + 2 * 0.5 = 2 and fade 0.5.
	const RenderCase cases [] = {
		{ 0.0f,     0.0f, 0.0f, 10.0f, 1.0f, 1.0f },
		{ 0.5f,     1.0f, 2.0f, 20.0f, 2.0f, 0.5f },
		{ 1.0f,     2.0f, 4.0f, 30.0f, 3.0f, 0.0f },
	};
	for ( const RenderCase& c : cases ) {
		KGEParticleSprite sprite = {};
		plugin->OnInit ( nullptr, registers );          // no init function: nothing happens
		plugin->OnRender ( nullptr, registers, sprite, 0.0f, c.mT1, 0.0f );
		SCOPED_TRACE ( c.mT1 );
		EXPECT_FLOAT_EQ ( sprite.mXLoc, c.mX );
		EXPECT_FLOAT_EQ ( sprite.mYLoc, c.mY );
		EXPECT_FLOAT_EQ ( sprite.mZRot, c.mRot );
		EXPECT_FLOAT_EQ ( sprite.mXScl, c.mScale );
		EXPECT_FLOAT_EQ ( sprite.mYScl, c.mScale );
		EXPECT_FLOAT_EQ ( sprite.mRed, c.mFade );
		EXPECT_FLOAT_EQ ( sprite.mAlpha, c.mFade );
		EXPECT_EQ ( sprite.mGfxID, 1 );
	}
}

//----------------------------------------------------------------//
TEST_F ( AKUParticles, PresetsJoinATableTheScriptAlreadyMade ) {
	int top = lua_gettop ( mState );
	luaL_dostring ( mState, "ParticlePresets = { mine = 1 }" );
	RegisterTestPreset ();
	EXPECT_NE ( TestPreset (), nullptr );
	luaL_dostring ( mState, "assert ( ParticlePresets.mine == 1 )" );
	// Also catches a failed chunk above: luaL_dostring leaves its error message on the stack,
	// which would raise the top.
	EXPECT_EQ ( lua_gettop ( mState ), top );
}

//----------------------------------------------------------------//
TEST_F ( AKUParticles, AGlobalThatIsNoTableIsLeftAlone ) {
	int top = lua_gettop ( mState );
	luaL_dostring ( mState, "ParticlePresets = 5" );
	RegisterTestPreset ();
	lua_getglobal ( mState, "ParticlePresets" );
	EXPECT_EQ ( lua_tonumber ( mState, -1 ), 5 );
	lua_settop ( mState, top );
}
