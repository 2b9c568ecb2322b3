/*
 * Checks grid geometry, saving and tile storage, partly through Lua scripts and partly from C++.
 * The C++ geometry and streaming tests build small grids, compare them with values worked out by
 * hand and release them. The saved-grid test goes through Lua: it serializes one grid, swaps a
 * single value in the text, loads the result and serializes it again to compare.
 */
#include "kgecore/data/KGEMemStream.h"
#include "kgecore/space/KGEGrid.h"
#include "support/AnimFixture.h"
#include "uslscore/stream/USMemStream.h"

#include <cmath>

namespace {

// A grid of 4 x 3 cells of 2 x 2 in the given shape and repeat.
KGEGrid* MakeGrid ( u32 shape, u32 repeat ) {
	KGEGrid* grid = new KGEGrid ();
	// The caller takes over this reference and must Release the grid.
	grid->Retain ();
	grid->Init ( 4, 3, 2.0f, 2.0f );
	grid->SetShape ( shape );
	grid->SetRepeat ( repeat );
	grid->OnResize ();
	return grid;
}

// Edges are stored as given, not sorted, so a test can pass a rectangle whose minimum exceeds its
// maximum.
USRect Rect ( float xMin, float xMax, float yMin, float yMax ) {
	return { xMin, xMax, yMin, yMax };
}

// Expands to four statements and evaluates rect in each, so it needs braces under an if.
#define EXPECT_RECT(rect, xMin, xMax, yMin, yMax) \
	EXPECT_FLOAT_EQ (( rect ).mXMin, xMin ); \
	EXPECT_FLOAT_EQ (( rect ).mXMax, xMax ); \
	EXPECT_FLOAT_EQ (( rect ).mYMin, yMin ); \
	EXPECT_FLOAT_EQ (( rect ).mYMax, yMax );

// Grids and grid spaces beside the scene classes, with the serializer.
class KGEGridTest : public AnimFixture {
protected:

	void SetUp () override {
		AnimFixture::SetUp ();
		RegisterClass < KGEGridSpace >();
		RegisterClass < KGEGrid >();
		RegisterClass < KGESerializer >();
		RegisterClass < KGEDeserializer >();
		RegisterClass < KGEMemStream >();
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEGridTest, GridSpaceScript ) {
	ScriptFile ( "gridspace.lua" );
}

//----------------------------------------------------------------//
TEST_F ( KGEGridTest, GridScript ) {
	ScriptFile ( "grid.lua" );
}

//----------------------------------------------------------------//
TEST_F ( KGEGridTest, SavedGridScript ) {
	ScriptFile ( "gridsave.lua" );
}

//----------------------------------------------------------------//
// Bad input: a saved grid whose geometry holds a number its field cannot
// (no finite float, no unsigned 32-bit shape, no repeat flags) loads with
// that field as a new grid has it and one line naming it; the rest loads.
// A size that is no finite number leaves the grid without cells.
TEST_F ( KGEGridTest, BadNumbersInASavedGridAreRefusedOneByOne ) {

	// The text and helper functions are Lua globals because later Script calls use them. withValue
	// asserts exactly one match, so a renamed key fails there instead of testing unchanged text.
	// savedAs compares in both directions to catch missing and extra fields, and rejects an empty
	// table so that two unreadable texts cannot pass as equal.
	Script (
		"local source = KGEGrid.new ()\n"
		"source:setSize ( 2, 1, 3, 4, 0.5, 0.25, 2, 3 )\n"
		"source:setRepeat ( true, false )\n"
		"source:setTile ( 2, 1, 5 )\n"
		"text = KGESerializer.serializeToString ( source )\n"
		"function withValue ( key, value )\n"
		"	local changed, count = text:gsub ( '%[ \"' .. key .. '\" %] = [^,]*', '[ \"' .. key .. '\" ] = ' .. value )\n"
		"	assert ( count == 1, key )\n"
		"	return changed\n"
		"end\n"
		"-- the keys and values of saved text, whatever their order\n"
		"function fieldsOf ( saved )\n"
		"	local fields = {}\n"
		"	for key, value in saved:gmatch ( '%[ \"(%w+)\" %] = ([^,]*),' ) do fields [ key ] = value end\n"
		"	return fields\n"
		"end\n"
		"function savedAs ( grid, expected )\n"
		"	local a, b = fieldsOf ( KGESerializer.serializeToString ( grid )), fieldsOf ( expected )\n"
		"	for key, value in pairs ( a ) do if b [ key ] ~= value then return false end end\n"
		"	for key in pairs ( b ) do if a [ key ] == nil then return false end end\n"
		"	return next ( a ) ~= nil\n"
		"end\n"
	);
	struct Case {
		const char*     mKey;
		const char*     mSaved;
		const char*     mKept;      // the value saved again; null: the grid has no cells
		const char*     mLogged;    // null: nothing
	};
	// mSaved is Lua source, computed on loading: 0/0 becomes nan and 1/0 inf. -1e39 is finite as a
	// double but beyond a float's limit of about 3.4e38. 2^32 is one past the largest unsigned
	// 32-bit number, while shape 7 fits and is kept.
	const Case cases [] = {
		{ "mCellWidth", "0/0", "1", "mCellWidth is nan, not a finite number" },
		{ "mCellHeight", "1/0", "1", "mCellHeight is inf, not a finite number" },
		{ "mXOff", "-1/0", "0", "mXOff is -inf" },
		{ "mYOff", "-1e39", "0", "mYOff is -1e+39, not a number within a float's range" },
		{ "mTileHeight", "1e300", "0", "mTileHeight is 1e+300, not a number within a float's range" },
		{ "mShape", "-1", "0", "mShape is -1, not an unsigned 32-bit number" },
		{ "mShape", "2^32", "0", "mShape is 4.29497e+09" },
		{ "mShape", "0/0", "0", "mShape is nan" },
		{ "mRepeat", "4", "0", "mRepeat is 4, not one of the repeat flags" },
		{ "mRepeat", "-0.5", "0", "mRepeat is -0.5" },
		{ "mShape", "7", "7", nullptr },
		{ "mRepeat", "3", "3", nullptr },
		{ "mWidth", "0/0", nullptr, "mWidth is nan, not a finite number; the grid has no cells" },
		{ "mHeight", "-1/0", nullptr, "mHeight is -inf" },
	};
	for ( const Case& c : cases ) {
		const std::string load = std::string ( "copy = assert ( loadstring ( withValue ( '" ) + c.mKey + "', '" + c.mSaved + "' ))) ()\n";
		LuaReports::Lines ().clear ();
		Script ( load );
		EXPECT_EQ ( Logged ( c.mLogged ? c.mLogged : "KGEGridSpace" ), c.mLogged != nullptr ) << c.mKey << " " << c.mSaved;
		if ( c.mKept ) {
			EXPECT_EQ ( LuaReports::Lines ().size (), c.mLogged ? 1u : 0u ) << c.mKey << " " << c.mSaved;
			// The expected text is the original with the kept value put in, so the other fields
			// read by fieldsOf must have survived too. For mCellWidth, that means 1 replaces the
			// saved nan.
			Script ( std::string ( "assert ( savedAs ( copy, withValue ( '" ) + c.mKey + "', '" + c.mKept + "' )))" );
		}
		else {
			Script ( "local width, height = copy:getSize () assert ( width == 0 and height == 0 )" );
		}
	}
}

//----------------------------------------------------------------//
// The cells under a rectangle widened by a margin (here none before and one
// cell after), reaching further for the shapes whose tiles overhang, held
// to the grid unless it repeats.
TEST_F ( KGEGridTest, CellRangeCoversTheRectangle ) {

	struct Case { u32 mShape; u32 mRepeat; USRect mRect; CellCoord mFirst; CellCoord mLast; };
	const u32 X = KGEGridSpace::REPEAT_X;
	const u32 Y = KGEGridSpace::REPEAT_Y;
	// For RECT_SHAPE the lower edge 3 gives cell 3 / 2 = 1; the expected last cell is one less
	// than the upper edge's, so 5 / 2 = 2 gives 1. Swapped edges change nothing. Edges of -10 and
	// 100 give -5 to 49, cut to the grid on an axis that does not repeat. Huge coordinates stop at
	// MAX_CELL_COORD, and zero height at 0 gives rows 0 to -1, an empty range.
	const Case cases [] = {
		{ KGEGridSpace::RECT_SHAPE, 0, Rect ( 3, 5, 3, 5 ), { 1, 1 }, { 1, 1 }},
		{ KGEGridSpace::RECT_SHAPE, 0, Rect ( 5, 3, 5, 3 ), { 1, 1 }, { 1, 1 }},
		{ KGEGridSpace::RECT_SHAPE, 0, Rect ( 1, 5, 1, 3 ), { 0, 0 }, { 1, 0 }},
		{ KGEGridSpace::RECT_SHAPE, 0, Rect ( -10, 100, -10, 100 ), { 0, 0 }, { 3, 2 }},
		{ KGEGridSpace::RECT_SHAPE, X, Rect ( -10, 100, -10, 100 ), { -5, 0 }, { 49, 2 }},
		{ KGEGridSpace::RECT_SHAPE, Y, Rect ( -10, 100, -10, 100 ), { 0, -5 }, { 3, 49 }},
		{ KGEGridSpace::RECT_SHAPE, X | Y, Rect ( 1e30f, -1e30f, 0, 0 ), { -KGEGridSpace::MAX_CELL_COORD, 0 }, { KGEGridSpace::MAX_CELL_COORD, -1 }},
		{ KGEGridSpace::HEX_SHAPE, 0, Rect ( 3, 5, 3, 5 ), { 0, 0 }, { 1, 2 }},
		{ KGEGridSpace::DIAMOND_SHAPE, X | Y, Rect ( 3, 5, 3, 5 ), { 0, 0 }, { 1, 2 }},
		{ KGEGridSpace::OBLIQUE_SHAPE, 0, Rect ( 3, 5, 3, 5 ), { 0, 1 }, { 1, 1 }},
		{ 7, 0, Rect ( 3, 5, 3, 5 ), { 1, 1 }, { 1, 1 }},
	};
	for ( const Case& test : cases ) {
		KGEGrid* grid = MakeGrid ( test.mShape, test.mRepeat );
		CellCoord first, last;
		grid->GetCellRange ( test.mRect, Rect ( 0.0f, 0.5f, 0.0f, 0.5f ), first, last );
		EXPECT_EQ ( first.mX, test.mFirst.mX ) << test.mShape << " " << test.mRect.mXMin;
		EXPECT_EQ ( first.mY, test.mFirst.mY ) << test.mShape << " " << test.mRect.mXMin;
		EXPECT_EQ ( last.mX, test.mLast.mX ) << test.mShape << " " << test.mRect.mXMin;
		EXPECT_EQ ( last.mY, test.mLast.mY ) << test.mShape << " " << test.mRect.mXMin;
		grid->Release ();
	}
}

//----------------------------------------------------------------//
// A shifted row's cell is one and a half cells wide; half-step grids reach
// half a cell further on three sides.
TEST_F ( KGEGridTest, RectanglesFollowTheShape ) {

	KGEGrid* hex = MakeGrid ( KGEGridSpace::HEX_SHAPE, 0 );
	// Row 1 is shifted by half a cell: x starts at 1 * 2 + 1 = 3 and spans 3 units. Row 2 is not
	// shifted and spans 2.
	EXPECT_RECT ( hex->GetCellRect ( 1, 1 ), 3.0f, 6.0f, 2.0f, 4.0f );
	EXPECT_RECT ( hex->GetCellRect ( 1, 2 ), 2.0f, 4.0f, 4.0f, 6.0f );
	// The corner cells span x 0 to 6 and y 0 to 4; half a cell more on the right and on both y
	// sides gives 0 to 7 and -1 to 5. The whole grid ends at cell (3, 2), in an unshifted row, so
	// its right edge is 8 + 1 = 9.
	EXPECT_RECT ( hex->GetCellRangeRect ({ 0, 0 }, { 1, 1 }), 0.0f, 7.0f, -1.0f, 5.0f );
	EXPECT_RECT ( hex->GetGridRect (), 0.0f, 9.0f, -1.0f, 7.0f );
	EXPECT_RECT ( hex->GetTileRect ( 1, 1 ), 3.0f, 5.0f, 2.0f, 4.0f );
	EXPECT_EQ ( hex->GetCellPoint ( 1, 1, KGEGridSpace::TILE_LEFT_TOP ), USMetaVec2D < float >({ 3.0f, 1.0f }));
	EXPECT_EQ ( hex->GetCellPoint ( 1, 1, KGEGridSpace::TILE_CENTER ), USMetaVec2D < float >({ 4.0f, 3.0f }));
	hex->Release ();

	KGEGrid* rect = MakeGrid ( KGEGridSpace::RECT_SHAPE, 0 );
	EXPECT_RECT ( rect->GetCellRect ( 1, 1 ), 2.0f, 4.0f, 2.0f, 4.0f );
	EXPECT_RECT ( rect->GetCellRangeRect ({ 3, 2 }, { 0, 0 }), 0.0f, 8.0f, 0.0f, 6.0f );
	EXPECT_RECT ( rect->GetGridRect (), 0.0f, 8.0f, 0.0f, 6.0f );
	rect->Release ();
}

//----------------------------------------------------------------//
// Tiles stream as their words in memory order; a short stream replaces
// only the words it holds.
TEST_F ( KGEGridTest, TilesStreamInAndOut ) {

	KGEGrid* grid = MakeGrid ( KGEGridSpace::RECT_SHAPE, 0 );
	for ( s32 address = 0; address < 12; ++address ) {
		// Addresses wrap at the 12 cells, so adding 24, two full turns, lands on the same cell.
		// Cell (1, 2) is address 2 * 4 + 1 = 9.
		grid->SetTileAtAddr (( u32 )address + 24, 0x01020300u + ( u32 )address );
	}
	EXPECT_EQ ( grid->GetTile ( 1, 2 ), 0x01020309u );

	USMemStream stream;
	EXPECT_EQ ( grid->StreamTilesOut ( stream ), 48u );
	stream.Seek ( 0, SEEK_SET );
	u8 bytes [ 8 ];
	ASSERT_EQ ( stream.ReadBytes ( bytes, 8 ), 8u );
	// The low byte comes first, so these values expect a little-endian host: bytes 4 to 7 are 01
	// 03 02 01.
	EXPECT_EQ ( bytes [ 0 ], 0x00 );
	EXPECT_EQ ( bytes [ 4 ], 0x01 );
	EXPECT_EQ ( bytes [ 7 ], 0x01 );

	KGEGrid* other = MakeGrid ( KGEGridSpace::RECT_SHAPE, 0 );
	other->Fill ( 7, 0, 0, 4, 3 );
	USMemStream shortStream;
	// Eight bytes hold two tiles, so the third keeps the 7 from Fill.
	shortStream.WriteBytes ( bytes, 8 );
	shortStream.Seek ( 0, SEEK_SET );
	EXPECT_EQ ( other->StreamTilesIn ( shortStream ), 8u );
	EXPECT_EQ ( other->GetTile ( 0, 0 ), 0x01020300u );
	EXPECT_EQ ( other->GetTile ( 1, 0 ), 0x01020301u );
	EXPECT_EQ ( other->GetTile ( 2, 0 ), 7u );

	// Without Init this grid has no cells, so there is nothing for an address to wrap to and the
	// write has no effect. The read returns 0 although the stream still has 40 of its 48 bytes
	// left.
	KGEGrid* empty = new KGEGrid ();
	empty->Retain ();
	empty->SetTileAtAddr ( 3, 1 );
	EXPECT_EQ ( empty->StreamTilesIn ( stream ), 0u );
	EXPECT_EQ ( empty->GetTile ( 0, 0 ), 0u );

	empty->Release ();
	other->Release ();
	grid->Release ();
}

} // namespace
