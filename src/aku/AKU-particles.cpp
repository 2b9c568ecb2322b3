/*
 * Publishes native particle functions to Lua scripts as plug-in objects held in a global table,
 * and supplies one built-in preset. RegisterTestPreset hands TestPresetRender to
 * AKUSetParticlePreset, which finds or makes the table and stores the new plug-in under the
 * preset's name.
 */
#include "aku/AKU.h"
#include "aku/AKU-particles.h"
#include "kgecore/lua/KGELuaState.h"
#include "zlcore/ZLAssert.h"

//----------------------------------------------------------------//
void AKUNewParticleCallbackPlugin ( lua_State* L, KGEParticleInitFunc initFunc, KGEParticleRenderFunc renderFunc, int size ) {
	KGEParticleCallbackPlugin* plugin = new KGEParticleCallbackPlugin ();
	// A negative size becomes 0; cast directly, -1 would ask for 4294967295 registers.
	plugin->Init ( initFunc, renderFunc, size > 0 ? ( u32 )size : 0 );
	KGELuaState state ( L );
	// The userdata is left on the stack, where AKUSetParticlePreset expects it.
	plugin->PushUserdata ( state );
}

//----------------------------------------------------------------//
void AKUSetParticlePreset ( const char* tableName, const char* presetName, KGEParticleInitFunc initFunc, KGEParticleRenderFunc renderFunc, int size ) {

	KGELuaStateGuard state ( AKUGetLuaState ());
	if ( state.IsNull () || !tableName || !presetName ) return;

	lua_getglobal ( state, tableName );
	if ( lua_isnil ( state, -1 )) {
		lua_newtable ( state );
		lua_setglobal ( state, tableName );
	}
	// Drops the nil or the value found; lua_setglobal has already popped a new table.
	lua_pop ( state, 1 );

	lua_getglobal ( state, tableName );
	KGE_ASSERT_TEXT ( lua_isnil ( state, -1 ) == false, "lua_isnil ( L, -1 ) == false" );
	if ( !lua_istable ( state, -1 )) return;     // a script took the name for something else

	AKUNewParticleCallbackPlugin ( state, initFunc, renderFunc, size );
	// Pops the plug-in into the table at -2, replacing an earlier preset of that name.
	lua_setfield ( state, -2, presetName );
}

//----------------------------------------------------------------//
void RegisterTestPreset () {
	// The size 6 covers r0 to r5, which TestPresetRender reads.
	AKUSetParticlePreset ( "ParticlePresets", "test", nullptr, TestPresetRender, 6 );
}

//----------------------------------------------------------------//
// Registers r0 to r5: x and y speed, start and end rotation, start and end scale.
void TestPresetRender ( float* particle, float* registers, KGEParticleSprite* sprite, float t0, float t1, float term ) {

	// Linear blend: with r4 = 1, r5 = 3 and t1 = 0.5 the scale is 2.
	float scale = registers [ 4 ] + ( registers [ 5 ] - registers [ 4 ]) * t1;
	float fade = 1.0f - t1;

	sprite->mXLoc = registers [ 0 ] * t1;
	sprite->mYLoc = registers [ 1 ] * t1;
	sprite->mZRot = registers [ 2 ] + ( registers [ 3 ] - registers [ 2 ]) * t1;
	sprite->mXScl = scale;
	sprite->mYScl = scale;
	sprite->mRed = fade;
	sprite->mGreen = fade;
	sprite->mBlue = fade;
	sprite->mAlpha = fade;
	sprite->mGfxID = 1;
}
