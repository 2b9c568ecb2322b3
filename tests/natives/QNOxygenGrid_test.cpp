/*
 * Checks the oxygen grid through scripts, through direct calls on the script's object and through
 * saved fields given to the deserializer. Scripts count columns and rows from 1, while C++ uses
 * one address from 0, row times width plus column. Most tests set up a grid by script, fetch it by
 * its global name, let time pass and compare cell values, generators or the time carried over. The
 * expected numbers depend on how many steps a tick makes, so the durations cannot be changed
 * alone.
 */
#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNOxygenGrid.h"
#include "sim_host/SimTestHost.h"
#include "uslscore/stream/USZip.h"
#include "uslscore/util/USStringEx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

//----------------------------------------------------------------//
// Base64 text of the raw-deflated values, as grids save their cells.
template < typename TYPE >
std::string Packed ( const std::vector < TYPE >& values ) {
	// The bytes are packed as they lie in memory, so TYPE must be the one the field is read as:
	// float for oxygen, u32 for tiles and colors.
	USLeanArray < u8 > deflated;
	// An ASSERT would not compile here, since it returns without a value. A failed pack is
	// therefore reported and the test goes on.
	EXPECT_EQ ( USZip::Deflate ( values.data (), ( u32 )( values.size () * sizeof ( TYPE )), deflated, 9 ), 0 );
	USStringEx text;
	text.Base64Encode ( deflated.Data (), deflated.Size ());
	return text;
}

//----------------------------------------------------------------//
TEST ( QNOxygenGridLua, ScriptPassesItsCheck ) {
	SimTestHost host;
	AKUQNKavoInit ();
	EXPECT_EQ ( host.Run ( std::string ( NATIVES_SCRIPTS ) + "oxygen_grid.lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

//----------------------------------------------------------------//
TEST ( QNOxygenGrid, ATickKeepsWhatIsLeftOfAStep ) {
	SimTestHost host;
	AKUQNKavoInit ();
	AKURunString ( "grid = QNOxygenGrid.new () grid:setSize ( 4, 4 )" );
	QNOxygenGrid* grid = SimTestHost::GlobalObject < QNOxygenGrid >( "grid" );
	ASSERT_NE ( grid, nullptr );
	grid->Update ( 0.25f );
	EXPECT_NEAR ( grid->GetNextUpdate (), 0.05f, 1e-6f );
	// blocks whose air has settled sleep
	EXPECT_EQ ( grid->GetActiveBlocks (), std::vector < u8 >( 1, 0 ));
}

//----------------------------------------------------------------//
// Blocks cover the whole grid: air moves beyond the 256th row and column.
TEST ( QNOxygenGrid, AirMovesInGridsBeyond256Cells ) {
	SimTestHost host;
	AKUQNKavoInit ();
	AKURunString (
		"grid = QNOxygenGrid.new () grid:setSize ( 300, 300 ) grid:fill ( QNOxygenGrid.TILE_INDOORS )\n"
		"grid:setOxygen ( 291, 291, 1000 ) grid:setGenerator ( 299, 300, 5 )\n"
		"grid:tick ( 0.15 )\n" );
	QNOxygenGrid* grid = SimTestHost::GlobalObject < QNOxygenGrid >( "grid" );
	ASSERT_NE ( grid, nullptr );
	// Blocks are 16 cells wide: 300 / 16 is 18.75, rounded up to 19 each way, so the last block of
	// a row or column is a partial one.
	EXPECT_EQ ( grid->GetActiveBlocks ().size (), 19u * 19u );
	// Script cell ( 291, 291 ) is row 290, column 290, in the last block both ways. One step takes
	// 600 of its 1000 away and leaves 400.
	EXPECT_FLOAT_EQ ( grid->GetOxygen ( 290 * 300 + 290 ), 400.0f );
	// The generator at column 299, row 300 has emitted its 5 once, so 0.15 seconds hold a single
	// step.
	EXPECT_FLOAT_EQ ( grid->GetOxygen ( 299 * 300 + 298 ), 5.0f );
	EXPECT_TRUE ( host.GetErrors ().empty ());
}

//----------------------------------------------------------------//
// Generators by the list they make, one script line after another: a cell
// holds one, set again it moves to the end, a rate of 0 or a clear removes,
// and a saved cell holding two loses both.
TEST ( QNOxygenGridLua, GeneratorsAreSetReplacedAndRemoved ) {
	SimTestHost host;
	AKUQNKavoInit ();
	AKURunString ( "grid = QNOxygenGrid.new () grid:setSize ( 4, 4 )" );
	// The list names cell 3 twice, which setGenerator cannot produce. Base64 text has no quotes or
	// backslashes, so it can stand in a quoted Lua string as it is.
	const std::string saved = "grid = QNOxygenGrid.new () KGEDeserializer.new ():initObject ( grid, nil, { mWidth = 4, mHeight = 4, "
		"mData = '" + Packed < u32 >( std::vector < u32 >( 16, 0 )) + "', mColors = '" + Packed < u32 >( std::vector < u32 >( 16, 0 )) + "', "
		"mGeneratorList = {{ cellAddr = 3, emissionRate = 1 }, { cellAddr = 2, emissionRate = 8 }, { cellAddr = 3, emissionRate = 2 }}})";
	typedef std::vector < std::pair < u32, u32 >> List;
	// Each step starts from the list the one before it left, so steps cannot be reordered or
	// dropped alone. In a grid 4 wide, ( 2, 2 ) is address 1 * 4 + 1 = 5. Column 5 lies outside
	// the grid, and that call changes nothing. Loading keeps both entries for cell 3; the next
	// setting of that cell replaces the two with one at the end.
	const std::pair < std::string, List > steps [] = {
		{ "grid:setGenerator ( 1, 1, 5 )",                  {{ 0, 5 }}},
		{ "grid:setGenerator ( 2, 1, 3 )",                  {{ 0, 5 }, { 1, 3 }}},
		{ "grid:setGenerator ( 4, 4, 9 )",                  {{ 0, 5 }, { 1, 3 }, { 15, 9 }}},
		{ "grid:setGenerator ( 1, 1, 7 )",                  {{ 1, 3 }, { 15, 9 }, { 0, 7 }}},
		{ "grid:setGenerator ( 2, 1 )",                     {{ 15, 9 }, { 0, 7 }}},
		{ "grid:setGenerator ( 3, 3, 0 )",                  {{ 15, 9 }, { 0, 7 }}},
		{ "grid:setGenerator ( 5, 1, 4 )",                  {{ 15, 9 }, { 0, 7 }}},
		{ "grid:setGenerator ( 4, 4, 1 ) grid:setGenerator ( 4, 4, 2 )", {{ 0, 7 }, { 15, 2 }}},
		{ "grid:clearGenerators () grid:setGenerator ( 2, 2, 6 )", {{ 5, 6 }}},
		{ saved,                                            {{ 3, 1 }, { 2, 8 }, { 3, 2 }}},
		{ "grid:setGenerator ( 4, 1, 4 )",                  {{ 2, 8 }, { 3, 4 }}},
		{ "grid:setGenerator ( 4, 1 ) grid:setGenerator ( 3, 1 ) grid:setGenerator ( 1, 1, 1 )", {{ 0, 1 }}},
	};
	for ( const auto& step : steps ) {
		AKURunString ( step.first.c_str ());
		// Fetched anew for each step, because the saved step puts another object in the global and
		// a pointer kept from before could dangle.
		QNOxygenGrid* grid = SimTestHost::GlobalObject < QNOxygenGrid >( "grid" );
		ASSERT_NE ( grid, nullptr );
		List list;
		for ( const QNOxygenGrid::Generator& generator : grid->GetGenerators ()) {
			list.push_back ({ generator.mCellAddr, generator.mEmissionRate });
		}
		EXPECT_EQ ( list, step.second ) << step.first;
	}
	// This covers the call outside the grid and the removals of cells without a generator too:
	// they are ignored without a log line.
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();

	// what stands is what is saved, and all that emits
	AKURunString ( "copy = loadstring ( KGESerializer.serializeToString ( grid )) () copy:tick ( 0.15 )" );
	QNOxygenGrid* copy = SimTestHost::GlobalObject < QNOxygenGrid >( "copy" );
	ASSERT_NE ( copy, nullptr );
	ASSERT_EQ ( copy->GetGenerators ().size (), 1u );
	EXPECT_EQ ( copy->GetGenerators ()[ 0 ].mCellAddr, 0u );
	// One step with the one remaining generator, rate 1 at address 0. Any removed generator that
	// had been saved would show up as a further value.
	EXPECT_EQ ( copy->GetOxygenValues (), std::vector < float >({ 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
}

//----------------------------------------------------------------//
// Every cell of a large grid given a generator, each set again with
// another rate and every other one removed: the list keeps the order of
// the last settings, and the calls cost the same however long it is.
TEST ( QNOxygenGrid, GeneratorsOnEveryCellOfALargeGrid ) {
	SimTestHost host;
	AKUQNKavoInit ();
	AKURunString ( "grid = QNOxygenGrid.new () grid:setSize ( 512, 512 )" );
	QNOxygenGrid* grid = SimTestHost::GlobalObject < QNOxygenGrid >( "grid" );
	ASSERT_NE ( grid, nullptr );
	const u32 cells = 512 * 512;
	// Rates run from 1 to 4 and are never 0, which would remove. The second pass moves each cell
	// to the end in address order, so the list ends up ascending again.
	for ( u32 rate : { 1u, 2u }) {
		for ( u32 address = 0; address < cells; ++address ) {
			grid->SetGenerator ( address, rate + address % 3 );
		}
	}
	for ( u32 address = 0; address < cells; address += 2 ) {
		grid->SetGenerator ( address, 0 );
	}
	const std::vector < QNOxygenGrid::Generator > generators = grid->GetGenerators ();
	ASSERT_EQ ( generators.size (), cells / 2 );
	// With the even addresses gone, entry i is address 2 * i + 1: entry 2 is address 5, with rate
	// 2 + 5 % 3 = 4.
	for ( u32 i = 0; i < cells / 2; ++i ) {
		const u32 address = 2 * i + 1;
		ASSERT_EQ ( generators [ i ].mCellAddr, address );
		ASSERT_EQ ( generators [ i ].mEmissionRate, 2 + address % 3 );
	}

	// Outdoors, a step leaves the inner cells with nothing; the cells of the
	// first row only receive, so they hold their generators' rates. Each
	// block walks only the generators standing in it.
	grid->Update ( 0.15f );
	for ( u32 address = 0; address < 512; ++address ) {
		ASSERT_EQ ( grid->GetOxygen ( address ), address % 2 ? ( float )( 2 + address % 3 ) : 0.0f ) << address;
	}
	// Addresses 513 to 1022 are the second row without its first and last column, since those edge
	// cells are not inner ones.
	for ( u32 address = 513; address < 1023; ++address ) {
		ASSERT_EQ ( grid->GetOxygen ( address ), 0.0f ) << address;
	}
}

//----------------------------------------------------------------//
// Wrong arguments are logged and change nothing; numbers that are no finite
// numbers read as the defaults, 0 seconds and 0 oxygen, silently.
TEST ( QNOxygenGridLua, BadArgumentsAreLoggedAndChangeNothing ) {
	SimTestHost host;
	AKUQNKavoInit ();
	// The 1000 in the middle is a tell-tale: indoors a single step would spread it, so finding it
	// whole at the end proves that no tick below made a step.
	AKURunString ( "grid = QNOxygenGrid.new () grid:setSize ( 3, 3 ) grid:fill ( QNOxygenGrid.TILE_INDOORS ) grid:setOxygen ( 2, 2, 1000 )" );
	QNOxygenGrid* grid = SimTestHost::GlobalObject < QNOxygenGrid >( "grid" );
	ASSERT_NE ( grid, nullptr );

	// The silent setOxygen cases first store 5 and then pass the bad value. The cell must end at
	// 0, which tells a value read as 0 from a call that was ignored.
	const struct {
		const char*     mScript;
		bool            mReported;
	} cases [] = {
		{ "grid:tick ( -1 )",                           true },
		{ "grid:setGenerator ( 1, 1, -1 )",             true },
		{ "grid:setGenerator ( 1, 1, 2 ^ 40 )",         true },
		{ "grid:setOxygen ( 2 ^ 40, 1, 5 )",            true },
		{ "grid:getTotalOxygen ( 5 )",                  true },
		{ "grid:tick ( 0 / 0 ) grid:tick ( 1 / 0 ) grid:tick ( 'x' )",             false },
		{ "grid:setOxygen ( 1, 1, 5 ) grid:setOxygen ( 1, 1, 0 / 0 )",             false },
		{ "grid:setOxygen ( 3, 3, 5 ) grid:setOxygen ( 3, 3, {} )",                false },
		{ "grid:addOxygen ( 1, 1, 1 / 0 ) grid:addOxygen ( 1, 1, 'x' )",           false },
	};
	for ( const auto& test : cases ) {
		size_t before = host.GetErrors ().size ();
		AKURunString ( test.mScript );
		EXPECT_EQ ( host.GetErrors ().size () > before, test.mReported ) << test.mScript;
	}
	// The negative tick was refused and the others counted as 0 seconds, so no time has been
	// gathered either.
	EXPECT_EQ ( grid->GetNextUpdate (), 0.0f );
	EXPECT_TRUE ( grid->GetGenerators ().empty ());
	EXPECT_EQ ( grid->GetOxygenValues (), std::vector < float >({ 0, 0, 0, 0, 1000, 0, 0, 0, 0 }));
}

//----------------------------------------------------------------//
// Saved grids as a save file may hold them: what is sound is read, the
// rest is logged and left at its reset value.
TEST ( QNOxygenGrid, SavedDataIsReadAsFarAsItIsSound ) {
	SimTestHost host;
	AKUQNKavoInit ();

	const std::string oxygen = Packed < float >({ 1, 2, 3, 4, 5, 6 });
	const std::string longer = Packed < float >({ 1, 2, 3, 4, 5, 6, 7, 8 });
	const std::string shorter = Packed < float >({ 9, 8 });
	const float inf = std::numeric_limits < float >::infinity ();
	// The expected result is 0, 0, 0, 1000, 0, 500: values that are not finite become 0, even
	// positive infinity, while finite ones are clamped to the range from 0 to 1000.
	const std::string unsound = Packed < float >({ std::nanf ( "" ), inf, -inf, 1e30f, -5, 500 });
	// Fields for a sound grid of 3 by 2 cells, put in front of those of each case. The trailing
	// comma lets more fields follow, and Lua also accepts it when none do.
	const std::string tiles = "mWidth = 3, mHeight = 2, mData = '" + Packed < u32 >( std::vector < u32 >( 6, 0 ))
		+ "', mColors = '" + Packed < u32 >( std::vector < u32 >( 6, 0xffffffff )) + "', ";
	// One saved grid: the fields added to the sound ones, whether loading must log, and what the
	// grid must then hold.
	struct Case {
		std::string             mFields;
		bool                    mReported;
		std::vector < float >   mOxygen;
		size_t                  mGenerators;
		float                   mNextUpdate;
	};
	// Too many values are logged and the first six kept, but too few are filled up with 0
	// silently. Of the six generators in the long list just address 2 remains: 6 is past the last
	// cell, 5, and the others have a bad address, a bad rate or are no table. A generator without
	// a rate is kept and not logged.
	const std::vector < Case > cases = {
		{ "mOxygenValues = '" + oxygen + "', mNextUpdate = 0.05, mGeneratorList = {{ cellAddr = 5, emissionRate = 3 }, { cellAddr = 0 }}",
			false, { 1, 2, 3, 4, 5, 6 }, 2, 0.05f },
		{ "mOxygenValues = '" + longer + "'",    true, { 1, 2, 3, 4, 5, 6 }, 0, 0.0f },
		{ "mOxygenValues = '" + shorter + "'",   false, { 9, 8, 0, 0, 0, 0 }, 0, 0.0f },
		{ "mOxygenValues = '!!!!'",              true, { 0, 0, 0, 0, 0, 0 }, 0, 0.0f },
		{ "mOxygenValues = 'AAAAAAAA'",          true, { 0, 0, 0, 0, 0, 0 }, 0, 0.0f },
		{ "mOxygenValues = '" + unsound + "'",   true, { 0, 0, 0, 1000, 0, 500 }, 0, 0.0f },
		{ "mGeneratorList = {{ cellAddr = 6, emissionRate = 1 }, { cellAddr = -1 }, { cellAddr = 2.5 }, 'x', { cellAddr = 1, emissionRate = -2 }, { cellAddr = 2, emissionRate = 4 }}",
			true, { 0, 0, 0, 0, 0, 0 }, 1, 0.0f },
		{ "mNextUpdate = 1e30",                  true, { 0, 0, 0, 0, 0, 0 }, 0, 0.0f },
		{ "mNextUpdate = 0 / 0",                 true, { 0, 0, 0, 0, 0, 0 }, 0, 0.0f },
	};
	for ( const Case& test : cases ) {
		size_t before = host.GetErrors ().size ();
		AKURunString (( "grid = QNOxygenGrid.new ()\n"
			"KGEDeserializer.new ():initObject ( grid, nil, { " + tiles + test.mFields + " })\n" ).c_str ());
		QNOxygenGrid* grid = SimTestHost::GlobalObject < QNOxygenGrid >( "grid" );
		ASSERT_NE ( grid, nullptr ) << test.mFields;
		EXPECT_EQ ( host.GetErrors ().size () > before, test.mReported ) << test.mFields;
		EXPECT_EQ ( grid->GetOxygenValues (), test.mOxygen ) << test.mFields;
		EXPECT_EQ ( grid->GetGenerators ().size (), test.mGenerators ) << test.mFields;
		EXPECT_FLOAT_EQ ( grid->GetNextUpdate (), test.mNextUpdate ) << test.mFields;
		// Nothing is compared after this: the grid just has to get through its steps with whatever
		// was loaded, bad fields included.
		grid->Update ( 1.6f );
	}

	// read into a larger grid, whose generators beyond the new size go
	AKURunString (( "grid = QNOxygenGrid.new () grid:setSize ( 10, 10 ) grid:setGenerator ( 10, 10, 5 ) grid:setGenerator ( 2, 1, 5 )\n"
		"KGEDeserializer.new ():initObject ( grid, nil, { " + tiles + " })\n"
		"grid:tick ( 1 )\n" ).c_str ());
	QNOxygenGrid* grid = SimTestHost::GlobalObject < QNOxygenGrid >( "grid" );
	ASSERT_NE ( grid, nullptr );
	// Cell ( 10, 10 ) was address 99 and the new grid has 6 cells, so its generator is gone. Cell
	// ( 2, 1 ) is address 1 at either width and stays, as the fields bring no generator list. The
	// tick has already run over the smaller grid by now.
	ASSERT_EQ ( grid->GetGenerators ().size (), 1u );
	EXPECT_EQ ( grid->GetGenerators ()[ 0 ].mCellAddr, 1u );
}

} // namespace
