// A saved grid's size and cells (base64 text of raw-deflated words) read
// back, against zlib inflating the same bytes: every cell the data covers
// holds the inflated words, the rest keep their cleared value, and data
// that does not inflate or inflates beyond the cells leaves them all
// cleared. Texts that are no base64 only have to leave whole arrays.

#include "FuzzInflate.h"
#include "FuzzInput.h"
#include "kgecore/space/KGEGrid.h"
#include "kgecore/serial/KGEDeserializer.h"
#include "uslscore/util/USStringEx.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

//----------------------------------------------------------------//
void CheckCells ( const USLeanArray < u32 >& cells, u32 fill, const FuzzInflated& expected ) {

	std::vector < u32 > want ( cells.Size (), fill );
	if ( expected.mFits && !want.empty ()) {
		memcpy ( want.data (), expected.mBytes.data (), expected.mBytes.size ());
	}
	FUZZ_CHECK ( want.empty () || memcmp ( want.data (), cells.Data (), want.size () * sizeof ( u32 )) == 0 );
}

//----------------------------------------------------------------//
// A size mostly small, sometimes anything at all.
s64 PickSize ( FuzzInput& input ) {
	u8 choice = input.Byte ();
	return ( choice & 0x80 ) ? ( s64 )( int32_t )input.U32 () : ( choice % 40 );
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	static lua_State* L = luaL_newstate ();
	static KGEDeserializer* deserializer = new KGEDeserializer ();

	FuzzInput input ( data, size );
	bool encode = ( input.Byte () & 1 ) != 0;
	s64 width = PickSize ( input );
	s64 height = PickSize ( input );
	u32 split = input.U32 ();
	std::string rest = input.Rest ();
	std::string first = rest.substr ( 0, rest.empty () ? 0 : split % ( rest.size () + 1 ));
	std::string second = rest.substr ( first.size ());

	KGELuaState state ( L );
	lua_newtable ( L );
	lua_pushnumber ( L, ( double )width );
	lua_setfield ( L, -2, "mWidth" );
	lua_pushnumber ( L, ( double )height );
	lua_setfield ( L, -2, "mHeight" );
	const std::string* texts [] = { &first, &second };
	const char* keys [] = { "mData", "mColors" };
	for ( int i = 0; i < 2; ++i ) {
		USStringEx text;
		if ( encode ) {
			text.Base64Encode ( texts [ i ]->data (), ( u32 )texts [ i ]->size ());
		}
		else {
			text = *texts [ i ];
		}
		lua_pushlstring ( L, text.data (), text.size ());
		lua_setfield ( L, -2, keys [ i ]);
	}

	KGEGrid* grid = new KGEGrid ();
	grid->ReadSerialized ( state, *deserializer );
	lua_settop ( L, 0 );

	const s64 most = KGEGridSpace::MAX_CELLS;
	bool fits = ( width >= 0 ) && ( height >= 0 ) && ( width <= most ) && ( height <= most ) && ( width * height <= most );
	u32 cells = fits ? ( u32 )( width * height ) : 0;
	FUZZ_CHECK ( grid->GetWidth () == ( fits ? width : 0 ));
	FUZZ_CHECK ( grid->GetTiles ().Size () == cells );
	FUZZ_CHECK ( grid->GetColors ().Size () == cells );

	if ( encode ) {
		CheckCells ( grid->GetTiles (), 0, FuzzInflate ( first, cells * sizeof ( u32 )));
		CheckCells ( grid->GetColors (), KGEGrid::DEFAULT_COLOR, FuzzInflate ( second, cells * sizeof ( u32 )));
	}
	delete grid;
	return 0;
}
