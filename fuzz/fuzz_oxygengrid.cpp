// A saved oxygen grid read back: its oxygen (base64 text of raw-deflated
// floats), generators and time still to step. Every cell holds 0 to
// OXYGEN_TILE_MAX. Against zlib inflating the same bytes: when the data is
// one whole deflate stream within the cells, every cell it covers holds the
// inflated float (none for one that is no number, clamped otherwise) and the
// rest hold none.
// Generators kept name cells of the grid, the time to step stays within a
// step, the simulation then steps, and a grid written and read again holds
// the same oxygen and generators.

#include "FuzzInflate.h"
#include "FuzzInput.h"
#include "kgecore/serial/KGEDeserializer.h"
#include "kgecore/serial/KGESerializer.h"
#include "natives/Src/QNOxygenGrid.h"
#include "uslscore/util/USStringEx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

//----------------------------------------------------------------//
double Number ( FuzzInput& input ) {
	uint8_t choice = input.Byte ();
	if ( choice & 0x80 ) {
		uint64_t bits = ( uint64_t )input.U32 () << 32 | input.U32 ();
		double value;
		memcpy ( &value, &bits, sizeof ( value ));
		return value;
	}
	return ( double )( int8_t )( choice << 1 ) / 2.0;
}

//----------------------------------------------------------------//
void PushGenerators ( lua_State* L, FuzzInput& input ) {

	int count = input.Byte () % 6;
	lua_createtable ( L, count, 0 );
	for ( int i = 1; i <= count; ++i ) {
		if ( input.Byte () & 1 ) {
			lua_pushboolean ( L, 1 );
		}
		else {
			lua_createtable ( L, 0, 2 );
			lua_pushnumber ( L, Number ( input ));
			lua_setfield ( L, -2, "cellAddr" );
			lua_pushnumber ( L, Number ( input ));
			lua_setfield ( L, -2, "emissionRate" );
		}
		lua_rawseti ( L, -2, i );
	}
	lua_setfield ( L, -2, "mGeneratorList" );
}

//----------------------------------------------------------------//
void CheckSameState ( const QNOxygenGrid& a, const QNOxygenGrid& b ) {

	const std::vector < float >& oxygenA = a.GetOxygenValues ();
	const std::vector < float >& oxygenB = b.GetOxygenValues ();
	FUZZ_CHECK ( oxygenA.size () == oxygenB.size ());
	FUZZ_CHECK ( oxygenA.empty () || memcmp ( oxygenA.data (), oxygenB.data (), oxygenA.size () * sizeof ( float )) == 0 );
	const std::vector < QNOxygenGrid::Generator > generatorsA = a.GetGenerators ();
	const std::vector < QNOxygenGrid::Generator > generatorsB = b.GetGenerators ();
	FUZZ_CHECK ( generatorsA.size () == generatorsB.size ());
	for ( size_t i = 0; i < generatorsA.size (); ++i ) {
		FUZZ_CHECK ( generatorsA [ i ].mCellAddr == generatorsB [ i ].mCellAddr );
		FUZZ_CHECK ( generatorsA [ i ].mEmissionRate == generatorsB [ i ].mEmissionRate );
	}
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	static lua_State* L = luaL_newstate ();
	static KGEDeserializer* deserializer = new KGEDeserializer ();
	static KGESerializer* serializer = new KGESerializer ();

	FuzzInput input ( data, size );
	bool encode = ( input.Byte () & 1 ) != 0;
	int width = input.Byte () % 40;
	int height = input.Byte () % 40;
	double nextUpdate = Number ( input );

	KGELuaState state ( L );
	lua_newtable ( L );
	lua_pushnumber ( L, width );
	lua_setfield ( L, -2, "mWidth" );
	lua_pushnumber ( L, height );
	lua_setfield ( L, -2, "mHeight" );
	lua_pushnumber ( L, nextUpdate );
	lua_setfield ( L, -2, "mNextUpdate" );
	PushGenerators ( L, input );

	std::string oxygen = input.Rest ();
	USStringEx text;
	if ( encode ) {
		text.Base64Encode ( oxygen.data (), ( u32 )oxygen.size ());
	}
	else {
		text = oxygen;
	}
	lua_pushlstring ( L, text.data (), text.size ());
	lua_setfield ( L, -2, "mOxygenValues" );

	QNOxygenGrid* grid = new QNOxygenGrid ();
	grid->ReadSerialized ( state, *deserializer );
	lua_settop ( L, 0 );

	const u32 cells = ( u32 )( width * height );
	FUZZ_CHECK ( grid->GetOxygenValues ().size () == cells );
	FUZZ_CHECK (( grid->GetNextUpdate () >= 0.0f ) && ( grid->GetNextUpdate () <= QNOxygenGrid::STEP ));
	for ( const QNOxygenGrid::Generator& generator : grid->GetGenerators ()) {
		FUZZ_CHECK ( generator.mCellAddr < cells );
	}
	for ( float value : grid->GetOxygenValues ()) {
		FUZZ_CHECK (( value >= 0.0f ) && ( value <= QNOxygenGrid::OXYGEN_TILE_MAX ));
	}
	FuzzInflated expected = FuzzInflate ( oxygen, cells * sizeof ( float ));
	if ( encode && expected.mFits && cells ) {
		std::vector < float > values ( cells, 0.0f );
		memcpy ( values.data (), expected.mBytes.data (), std::min ( expected.mBytes.size (), values.size () * sizeof ( float )));
		for ( float& value : values ) {
			value = std::isfinite ( value ) ? std::min ( std::max ( value, 0.0f ), QNOxygenGrid::OXYGEN_TILE_MAX ) : 0.0f;
		}
		FUZZ_CHECK ( memcmp ( values.data (), grid->GetOxygenValues ().data (), values.size () * sizeof ( float )) == 0 );
	}

	lua_newtable ( L );
	grid->WriteSerialized ( state, *serializer );
	QNOxygenGrid* copy = new QNOxygenGrid ();
	copy->ReadSerialized ( state, *deserializer );
	lua_settop ( L, 0 );
	CheckSameState ( *grid, *copy );

	grid->Update ( QNOxygenGrid::MAX_TICK );
	copy->Update ( QNOxygenGrid::MAX_TICK );
	CheckSameState ( *grid, *copy );

	delete grid;
	delete copy;
	return 0;
}
