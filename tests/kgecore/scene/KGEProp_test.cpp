/*
 * Checks how props are filed in partitions: what a partition keeps alive, which level takes a prop
 * of a given extent, and when a prop counts as empty or oversized. The partition tests make their
 * objects as Lua globals in a script and fetch them by name with Global, so the names in the
 * scripts and in the C++ code must stay in step. A second fixture runs the start-up chunk and
 * checks KGEProp2D frames through Lua asserts alone.
 */
#include "kgecore/deck/KGEDeckRemapper.h"
#include "kgecore/deck/KGEGfxQuad2D.h"
#include "kgecore/data/KGEMemStream.h"
#include "kgecore/lua/KGEStartupScript.h"
#include "kgecore/space/KGEGrid.h"
#include "kgecore/scene/KGEPartition.h"
#include "kgecore/scene/KGEPartitionLevel.h"
#include "kgecore/scene/KGEProp.h"
#include "kgecore/serial/KGEDeserializer.h"
#include "kgecore/serial/KGESerializer.h"
#include "support/AnimFixture.h"
#include "support/StartupFixture.h"

namespace {

// Props with their decks, grids, remappers and partitions.
class KGEPropTest : public AnimFixture {
protected:

	void SetUp () override {
		AnimFixture::SetUp ();
		RegisterClass < KGEGridSpace >();
		RegisterClass < KGEGrid >();
		RegisterClass < KGEDeckRemapper >();
		RegisterClass < KGEGfxQuad2D >();
		RegisterClass < KGEProp >();
		RegisterClass < KGEPartition >();
		RegisterClass < KGESerializer >();
		RegisterClass < KGEDeserializer >();
		RegisterClass < KGEMemStream >();
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEPropTest, PropScript ) {
	ScriptFile ( "prop.lua" );
}

//----------------------------------------------------------------//
// A prop the script drops while a partition holds it stays alive with the
// partition; one destroyed anyway leaves no link in its cell.
TEST_F ( KGEPropTest, PropInAPartitionOutlivesItsScript ) {

	// The prop is a local set to nil, so after the two full collections only the partition can
	// still hold it; the rectangle query must then return exactly one prop.
	Script (
		"partition = KGEPartition.new ()\n"
		"local prop = KGEProp.new ()\n"
		"prop:setDeck ( KGEGfxQuad2D.new ())\n"
		"partition:insertProp ( prop )\n"
		"step ( 0 )\n"
		"prop = nil\n"
		"collectgarbage ( 'collect' )\n"
		"collectgarbage ( 'collect' )\n"
		"assert ( select ( '#', partition:propListForRect ( -1, -1, 1, 1 )) == 1 )\n"
	);

	KGEPartition* partition = Global < KGEPartition >( "partition" );
	ASSERT_TRUE ( partition );

	KGEProp* prop = new KGEProp ();
	// The test takes its own reference so that it can still use the pointer after InsertProp,
	// whatever the partition does with the prop.
	prop->Retain ();
	partition->InsertProp ( *prop );
	// This prop has neither deck nor bounds, so it is filed as empty and adds nothing to the query
	// below, which still counts one.
	EXPECT_TRUE ( partition->IsEmpty ( *prop ));
	// The pointer must not be used past this point, since the test's reference is gone.
	prop->Release ();
	Script (
		"assert ( select ( '#', partition:propListForRect ( -1, -1, 1, 1 )) == 1 )\n"
		"partition:clear ()\n"
		"assert ( select ( '#', partition:propListForRect ( -1, -1, 1, 1 )) == 0 )\n"
	);
}

//----------------------------------------------------------------//
// Filing: extents past every level are oversized, the rest go to the level
// that fits them; the plane decides which extent counts.
TEST_F ( KGEPropTest, PartitionScript ) {

	ScriptFile ( "partition.lua" );

	KGEPartition* flat = Global < KGEPartition >( "flat" );
	KGEPartition* leveled = Global < KGEPartition >( "leveled" );
	KGEPartition* side = Global < KGEPartition >( "side" );
	ASSERT_TRUE ( flat && leveled && side );
	EXPECT_TRUE ( flat->IsOversized ( *Global < KGEProp >( "big" )));
	EXPECT_TRUE ( leveled->IsOversized ( *Global < KGEProp >( "c" )));

	KGEProp* a = Global < KGEProp >( "a" );
	EXPECT_FALSE ( leveled->IsOversized ( *a ) || leveled->IsEmpty ( *a ) || leveled->IsGlobal ( *a ));
	KGEProp* upright = Global < KGEProp >( "upright" );
	EXPECT_EQ ( side->GetPlane (), ( u32 )KGEPartition::PLANE_XZ );
	EXPECT_FALSE ( side->IsOversized ( *upright ) || side->IsEmpty ( *upright ));
	// Nothing but the plane changes here, so the move from fitting to oversized comes from
	// measuring the same prop across XY instead of XZ.
	side->SetPlane ( KGEPartition::PLANE_XY );
	Step ( 0.0f );
	EXPECT_TRUE ( side->IsOversized ( *upright ));
}

//----------------------------------------------------------------//
// With levels of 16 and 64 in either order, an extent of 16 takes the 16.
TEST_F ( KGEPropTest, SmallestFittingLevelHoldsTheProp ) {

	for ( const char* order : { "64, 16", "16, 64" }) {
		// For "64, 16" level 1 gets cells of 64 and level 2 cells of 16. The 16 x 16 prop equals
		// the smaller cell and still fits it; the 17 x 1 prop is too wide by one and goes to 64,
		// though its height would fit.
		Script ( std::string (
			"sizes = {" ) + order + "}\n"
			"partition = KGEPartition.new ()\n"
			"partition:reserveLevels ( 2 )\n"
			"partition:setLevel ( 1, sizes [ 1 ], 4, 4 )\n"
			"partition:setLevel ( 2, sizes [ 2 ], 4, 4 )\n"
			"prop = KGEProp.new ()\n"
			"prop:setBounds ( 0, 0, 0, 16, 16, 0 )\n"
			"partition:insertProp ( prop )\n"
			"step ( 0 )\n"
			"big = KGEProp.new ()\n"
			"big:setBounds ( 0, 0, 0, 17, 1, 0 )\n"
			"partition:insertProp ( big )\n"
			"step ( 0 )\n"
		);
		KGEPartition* partition = Global < KGEPartition >( "partition" );
		KGEProp* prop = Global < KGEProp >( "prop" );
		ASSERT_TRUE ( partition && prop );
		KGEProp* big = Global < KGEProp >( "big" );
		// A prop outside the levels may have no level to ask, so both pointers are checked before
		// GetCellSize; the streamed order tells which pass failed.
		ASSERT_TRUE ( prop->GetLevel () && big->GetLevel ()) << order;
		EXPECT_EQ ( prop->GetLevel ()->GetCellSize (), 16.0f ) << order;
		EXPECT_EQ ( big->GetLevel ()->GetCellSize (), 64.0f ) << order;
	}
}

//================================================================//
// start-up helpers
//================================================================//

// A context as the host builds it, with the start-up chunk run last.
class KGEPropStartupTest : public StartupFixture {
protected:

	void SetUp () override {
		StartupFixture::SetUp ();
		// A failed assertion in SetUp keeps the test body from running, so no test sees a
		// half-built context.
		ASSERT_EQ ( mState.RunString ( gKGEStartupScript, gKGEStartupScriptSize, 0, 0 ), 0 );
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEPropStartupTest, Prop2DFramesAreBounds ) {
	Script (
		"local prop = KGEProp2D.new ()\n"
		"prop:setFrame ( 0, 0, 10, 20 )\n"
		"local a, b, c, d = prop:getRect ()\n"
		"assert ( a == 0 and b == 0 and c == 10 and d == 20, table.concat ({ a, b, c, d }, ' '))\n"
	);
}

} // namespace
