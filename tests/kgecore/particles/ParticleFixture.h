#ifndef TESTS_PARTICLE_FIXTURE_H
#define TESTS_PARTICLE_FIXTURE_H

#include "aku/AKU-particles.h"
#include "kgecore/anim/KGEEaseType.h"
#include "kgecore/deck/KGEGfxQuad2D.h"
#include "kgecore/particles/KGEParticleCallbackPlugin.h"
#include "kgecore/particles/KGEParticleDistanceEmitter.h"
#include "kgecore/particles/KGEParticleForce.h"
#include "kgecore/particles/KGEParticlePexPlugin.h"
#include "kgecore/particles/KGEParticleScript.h"
#include "kgecore/particles/KGEParticleState.h"
#include "kgecore/particles/KGEParticleSystem.h"
#include "kgecore/particles/KGEParticleTimedEmitter.h"
#include "kgecore/space/KGETransform.h"
#include "support/NodeScriptFixture.h"
#include "support/TempDir.h"
#include "uslscore/math/USRand.h"


// A context with the node and action managers and the particle classes;
// scripts of the folder's scripts/ run in it with step ( seconds ), one
// simulation step; sprites ( system ), the sprites it draws, oldest first,
// as { x, y, rot, xScl, yScl, r, g, b, a, idx }; particles ( system ), its
// live particles, oldest first, as { age, term, mass, registers }; the
// table ParticlePresets holding the host's preset "test"; writeFile ( name,
// text ), which writes a file into a folder of the test's own and answers
// its path; logged ( text ) and clearLog (); and the functions of
// helpers.lua. The emitters' base class is published too, which start-up
// leaves out, and plain transforms to parent emitters to.
class ParticleFixture : public NodeScriptFixture {
protected:

	static TempDir& Folder () {
		static TempDir folder;
		return folder;
	}

	//----------------------------------------------------------------//
	static int _particles ( lua_State* L ) {
		KGELuaState state ( L );
		KGEParticleSystem* system = state.GetObjectArg < KGEParticleSystem >( 1, false );
		lua_newtable ( L );
		int n = 0;
		for ( const KGEParticleSystem::ParticleRecord* p = system ? system->GetOldestParticle () : nullptr; p; p = p->mNext ) {
			lua_newtable ( L );
			state.PushFloat ( p->mAge );
			lua_setfield ( L, -2, "age" );
			state.PushFloat ( p->mTerm );
			lua_setfield ( L, -2, "term" );
			state.PushFloat ( p->mMass );
			lua_setfield ( L, -2, "mass" );
			lua_newtable ( L );
			for ( u32 i = 0; i < system->GetParticleSize (); ++i ) {
				state.PushFloat ( p->mRegisters [ i ]);
				lua_rawseti ( L, -2, ( int )i + 1 );
			}
			lua_setfield ( L, -2, "registers" );
			lua_rawseti ( L, -2, ++n );
		}
		return 1;
	}

	//----------------------------------------------------------------//
	static int _sprites ( lua_State* L ) {
		KGELuaState state ( L );
		KGEParticleSystem* system = state.GetObjectArg < KGEParticleSystem >( 1, false );
		lua_newtable ( L );
		u32 count = system ? system->CountDrawnSprites () : 0;
		for ( u32 i = 0; i < count; ++i ) {
			const KGEParticleSprite& s = system->GetDrawnSprite ( i );
			const float fields [] = { s.mXLoc, s.mYLoc, s.mZRot, s.mXScl, s.mYScl, s.mRed, s.mGreen, s.mBlue, s.mAlpha, ( float )s.mGfxID };
			lua_newtable ( L );
			for ( u32 f = 0; f < 10; ++f ) {
				state.PushFloat ( fields [ f ]);
				lua_rawseti ( L, -2, ( int )f + 1 );
			}
			lua_rawseti ( L, -2, ( int )i + 1 );
		}
		return 1;
	}

	//----------------------------------------------------------------//
	static int _writeFile ( lua_State* L ) {
		size_t size = 0;
		const char* name = luaL_checkstring ( L, 1 );
		const char* text = luaL_checklstring ( L, 2, &size );
		if ( !Folder ().Write ( name, std::string ( text, size ))) return luaL_error ( L, "could not write %s", name );
		lua_pushstring ( L, Folder ().Path ( name ).c_str ());
		return 1;
	}

	//----------------------------------------------------------------//
	static int _step ( lua_State* L ) {
		Step (( float )luaL_checknumber ( L, 1 ));
		return 0;
	}

	//----------------------------------------------------------------//
	// The host's preset as the host makes it: no init function, the test
	// render function, 6 registers.
	void PublishTestPreset () {
		KGEParticleCallbackPlugin* plugin = new KGEParticleCallbackPlugin ();
		plugin->Init ( nullptr, TestPresetRender, 6 );
		lua_newtable ( mState );
		plugin->PushUserdata ( mState );
		lua_setfield ( mState, -2, "test" );
		lua_setglobal ( mState, "ParticlePresets" );
	}

	void SetUp () override {
		NodeScriptFixture::SetUp ();
		USRand::Seed ( USRand::DEFAULT_SEED );
		RegisterClass < KGEEaseType >();
		RegisterClass < KGEGfxQuad2D >();
		RegisterClass < KGEParticleCallbackPlugin >();
		RegisterClass < KGEParticleDistanceEmitter >();
		RegisterClass < KGEParticleEmitter >();
		RegisterClass < KGEParticleForce >();
		RegisterClass < KGEParticlePexPlugin >();
		RegisterClass < KGEParticleScript >();
		RegisterClass < KGEParticleState >();
		RegisterClass < KGEParticleSystem >();
		RegisterClass < KGEParticleTimedEmitter >();
		RegisterClass < KGETransform >();
		RegisterLogFunctions ();
		lua_register ( mState, "particles", _particles );
		lua_register ( mState, "sprites", _sprites );
		lua_register ( mState, "step", _step );
		lua_register ( mState, "writeFile", _writeFile );
		PublishTestPreset ();
		ScriptFile ( "helpers.lua" );
	}

	// Runs one of the folder's scripts, which must finish without error.
	void ScriptFile ( const char* name ) {
		ScriptPath ( std::string ( PARTICLES_SCRIPT_DIR ) + name );
	}
};

#endif
