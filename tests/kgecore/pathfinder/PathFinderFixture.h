#ifndef TESTS_PATH_FINDER_FIXTURE_H
#define TESTS_PATH_FINDER_FIXTURE_H

#include "kgecore/pathfinder/KGEGridPathGraph.h"
#include "kgecore/pathfinder/KGEPathFinder.h"
#include "kgecore/pathfinder/KGEPathTerrainDeck.h"
#include "support/LuaScriptFixture.h"


// A context with grids and the path-finding classes; scripts of the
// folder's scripts/ run in it with logged ( text ), clearLog () and the
// functions of helpers.lua.
class PathFinderFixture : public LuaScriptFixture {
protected:

	void SetUp () override {
		LuaScriptFixture::SetUp ();
		RegisterClass < KGEGridSpace >();
		RegisterClass < KGEGrid >();
		RegisterClass < KGEGridPathGraph >();
		RegisterClass < KGEPathFinder >();
		RegisterClass < KGEPathTerrainDeck >();
		RegisterLogFunctions ();
		ScriptFile ( "helpers.lua" );
	}

	// Runs one of the folder's scripts, which must finish without error.
	void ScriptFile ( const char* name ) {
		ScriptPath ( std::string ( PATHFINDER_SCRIPT_DIR ) + name );
	}

	// A grid of width x height cells of the given size and shape, every
	// tile word 1, retained until the test ends.
	KGEGrid* MakeGrid ( s32 width, s32 height, float cellWidth, float cellHeight, u32 shape ) {
		KGEGrid* grid = new KGEGrid ();
		grid->Retain ();
		grid->Init ( width, height, cellWidth, cellHeight );
		grid->SetShape ( shape );
		grid->OnResize ();
		grid->Fill ( 1, 0, 0, ( u32 )width, ( u32 )height );
		mHeld.push_back ( grid );
		return grid;
	}

	// An object retained until the test ends.
	template < typename TYPE >
	TYPE* Make () {
		TYPE* object = new TYPE ();
		object->Retain ();
		mHeld.push_back ( object );
		return object;
	}

	void TearDown () override {
		for ( auto it = mHeld.rbegin (); it != mHeld.rend (); ++it ) {
			( *it )->Release ();
		}
		mHeld.clear ();
		LuaScriptFixture::TearDown ();
	}

private:

	std::vector < KGELuaObject* > mHeld;
};

#endif
