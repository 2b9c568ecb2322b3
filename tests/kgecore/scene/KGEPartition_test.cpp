#include "kgecore/scene/KGEPartition.h"
#include "kgecore/scene/KGEPartitionLevel.h"
#include "kgecore/scene/KGEPartitionResultBuffer.h"
#include "kgecore/scene/KGEProp.h"
#include "support/AnimFixture.h"
#include "uslscore/math/USRand.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

namespace {

// Level 1: 4 x 4 cells of 4; level 2: 2 x 2 cells of 16; both wrap.
const float LEVEL_SIZES [] = { 4.0f, 16.0f };
const int LEVEL_WIDTHS [] = { 4, 2 };

//----------------------------------------------------------------//
USBox BoxOf ( const float min [ 3 ], const float max [ 3 ]) {
	USBox box;
	box.mMin.Init ( min [ 0 ], min [ 1 ], min [ 2 ]);
	box.mMax.Init ( max [ 0 ], max [ 1 ], max [ 2 ]);
	return box;
}

//================================================================//
// Model
//================================================================//
// What the partition should hold of one prop whose model bounds are
// ( -1, -1 ) to ( 1, 1 ): where it is, its scale, whether it is in the
// partition and when it joined the list it is in.
struct Model {
	float   mX = 0.0f;
	float   mY = 0.0f;
	float   mScale = 1.0f;
	bool    mIn = false;
	u64     mJoined = 0;    // when it joined its list

	//----------------------------------------------------------------//
	bool Overlaps ( const USBox& box ) const {
		return !(( mX + mScale < box.mMin.mX ) || ( mX - mScale > box.mMax.mX ) || ( mY + mScale < box.mMin.mY ) || ( mY - mScale > box.mMax.mY ));
	}

	//----------------------------------------------------------------//
	// The list the prop's extent and centre file it in: a cell of the level
	// whose cells its extent fits (addresses wrap), else the oversized list.
	int List () const {
		for ( int level = 0; level < 2; ++level ) {
			if ( 2.0f * mScale > LEVEL_SIZES [ level ]) continue;
			int width = LEVEL_WIDTHS [ level ];
			auto wrap = [ & ]( float v ) {
				int cell = ( int )std::floor ( v / LEVEL_SIZES [ level ]) % width;
				return cell < 0 ? cell + width : cell;
			};
			return 100 * ( level + 1 ) + 10 * wrap ( mY ) + wrap ( mX );
		}
		return -1;
	}
};

//================================================================//
// KGEPartitionTest
//================================================================//
class KGEPartitionTest : public AnimFixture {
protected:

	void SetUp () override {
		AnimFixture::SetUp ();
		RegisterClass < KGEProp >();
		RegisterClass < KGEPartition >();
	}

	// The props of the script's global table `props`, 1 to count; the
	// stack is left empty.
	std::vector < KGEProp* > ScriptProps ( u32 count ) {
		std::vector < KGEProp* > props;
		lua_getglobal ( mState, "props" );
		for ( u32 i = 1; i <= count; ++i ) {
			lua_rawgeti ( mState, -1, ( int )i );
			props.push_back ( mState.GetObjectArg < KGEProp >( -1, false ));
			lua_pop ( mState, 1 );
		}
		mState.SetStackTop ( 0 );
		return props;
	}
};

//----------------------------------------------------------------//
// A random point on a half-unit lattice within reach of the origin, so that
// bounds edges and query edges meet exactly.
float Coord ( int reach ) {
	return ( float )( USRand::Next () % ( 4 * reach + 1 ) - 2 * reach ) * 0.5f;
}

//----------------------------------------------------------------//
// Props moved within their cell, to another cell, to another level or past
// every level, touched without moving, taken out and put back, crowded into
// one cell, and all cleared out at once, queried between frames against a
// model: a rect query finds exactly the props that overlap it, each once,
// and the props of one list come together, in the order they joined it (a
// prop filed again in the list it is in keeps its place).
TEST_F ( KGEPartitionTest, QueriesFindThePropsOfEachListInFilingOrder ) {

	const u32 COUNT = 150;
	Script (
		"partition = KGEPartition.new ()\n"
		"partition:reserveLevels ( 2 )\n"
		"partition:setLevel ( 1, 4, 4, 4 )\n"
		"partition:setLevel ( 2, 16, 2, 2 )\n"
		"props = {}\n"
		"for i = 1, " + std::to_string ( COUNT ) + " do\n"
		"	props [ i ] = KGEProp.new ()\n"
		"	props [ i ]:setBounds ( -1, -1, 0, 1, 1, 0 )\n"
		"end\n"
	);
	KGEPartition* partition = Global < KGEPartition >( "partition" );
	ASSERT_TRUE ( partition );
	std::vector < KGEProp* > props = ScriptProps ( COUNT );
	std::map < const KGEProp*, u32 > indexOf;
	for ( u32 i = 0; i < COUNT; ++i ) {
		indexOf [ props [ i ]] = i;
	}
	// the updates the script scheduled run before the model's
	mNodeMgr->OnUpdate ();

	std::vector < Model > models ( COUNT );
	u64 clock = 0;
	USRand::Seed ( 11 );

	auto check = [ & ]( const USBox& box, int frame ) {
		KGEPartitionResultBuffer buffer;
		u32 count = partition->GatherPropsInRect ( buffer, nullptr, box, 0xffffffff );
		const KGEPartitionResult* results = buffer.GetResults ();

		std::vector < u32 > found;
		std::set < int > closedLists;
		int list = -2;
		u64 joined = 0;
		for ( u32 i = 0; i < count; ++i ) {
			u32 index = indexOf.at ( results [ i ].mProp );
			const Model& model = models [ index ];
			found.push_back ( index );
			if ( model.List () != list ) {
				ASSERT_TRUE ( closedLists.insert ( list ).second ) << "frame " << frame << ": list " << model.List () << " comes twice";
				list = model.List ();
			}
			else {
				ASSERT_LT ( joined, model.mJoined ) << "frame " << frame << ": prop " << index << " out of joining order";
			}
			joined = model.mJoined;
		}
		std::vector < u32 > wanted;
		for ( u32 i = 0; i < COUNT; ++i ) {
			if ( models [ i ].mIn && models [ i ].Overlaps ( box )) {
				wanted.push_back ( i );
			}
		}
		std::sort ( found.begin (), found.end ());
		ASSERT_EQ ( found, wanted ) << "frame " << frame;
	};

	std::vector < u32 > order ( COUNT );
	for ( u32 i = 0; i < COUNT; ++i ) {
		order [ i ] = i;
	}
	for ( int frame = 0; frame < 300; ++frame ) {

		if ( frame == 200 ) {
			partition->Clear ();
			for ( Model& model : models ) {
				model.mIn = false;
			}
		}

		// a few distinct props, each given one change; the node updates
		// file them in the order they were scheduled
		for ( u32 i = COUNT - 1; i > 0; --i ) {
			std::swap ( order [ i ], order [( u32 )USRand::Next () % ( i + 1 )]);
		}
		u32 changes = 1 + ( u32 )USRand::Next () % 30;
		for ( u32 c = 0; c < changes; ++c ) {
			u32 index = order [ c ];
			KGEProp& prop = *props [ index ];
			Model& model = models [ index ];
			const bool wasIn = model.mIn;
			const int list = model.List ();
			switch ( USRand::Next () % 8 ) {
				case 0:
					if ( model.mIn ) {
						partition->RemoveProp ( prop );
						model.mIn = false;
						continue;
					}
					break;
				case 1:
					// within half a unit: often the same cell
					model.mX += Coord ( 1 ) * 0.5f;
					model.mY += Coord ( 1 ) * 0.5f;
					break;
				case 2:
					model.mX = Coord ( 40 );
					model.mY = Coord ( 40 );
					break;
				case 3:
					// into the crowded cell of level 1 at ( 0, 0 )
					model.mX = 1.0f + ( float )( USRand::Next () % 5 ) * 0.5f;
					model.mY = 1.0f + ( float )( USRand::Next () % 5 ) * 0.5f;
					model.mScale = 1.0f;
					break;
				case 4: {
					const float scales [] = { 1.0f, 5.0f, 20.0f };
					model.mScale = scales [ USRand::Next () % 3 ];
					break;
				}
				default:
					// touched without a change
					break;
			}
			prop.SetLoc ( model.mX, model.mY, 0.0f );
			prop.SetScl ( model.mScale, model.mScale, 1.0f );
			if ( !model.mIn ) {
				partition->InsertProp ( prop );
				model.mIn = true;
			}
			prop.ScheduleUpdate ();
			if ( !wasIn || ( model.List () != list )) {
				model.mJoined = ++clock;
			}
		}
		mNodeMgr->OnUpdate ();

		USBox everywhere;
		everywhere.mMin.Init ( -1000.0f, -1000.0f, 0.0f );
		everywhere.mMax.Init ( 1000.0f, 1000.0f, 0.0f );
		check ( everywhere, frame );
		USBox box;
		box.mMin.Init ( Coord ( 40 ), Coord ( 40 ), 0.0f );
		box.mMax.Init ( Coord ( 40 ), Coord ( 40 ), 0.0f );
		box.Bless ();
		check ( box, frame );
		if ( HasFatalFailure ()) return;
	}
}

//----------------------------------------------------------------//
// One cell holding every prop, changed for several frames between queries
// (so that no walk tidies it): props filed again in the order they were,
// others in a random order, some taken out and put back. A query then
// finds the props in the order they joined: one filed again in its cell
// keeps its place.
TEST_F ( KGEPartitionTest, AListLeftAloneKeepsItsFilingOrder ) {

	const u32 COUNT = 80;
	Script (
		"partition = KGEPartition.new ()\n"
		"partition:reserveLevels ( 1 )\n"
		"partition:setLevel ( 1, 4, 1, 1 )\n"
		"props = {}\n"
		"for i = 1, " + std::to_string ( COUNT ) + " do\n"
		"	props [ i ] = KGEProp.new ()\n"
		"	props [ i ]:setBounds ( -1, -1, 0, 1, 1, 0 )\n"
		"	partition:insertProp ( props [ i ])\n"
		"end\n"
	);
	KGEPartition* partition = Global < KGEPartition >( "partition" );
	ASSERT_TRUE ( partition );
	std::vector < KGEProp* > props = ScriptProps ( COUNT );
	mNodeMgr->OnUpdate ();

	// the props of the cell, first joined first; a prop put back joins at
	// the back when it is filed, one filed again stays where it is
	std::vector < KGEProp* > model = props;
	std::set < KGEProp* > scheduled;
	auto file = [ & ]( KGEProp* prop ) {
		if ( std::find ( model.begin (), model.end (), prop ) == model.end ()) {
			model.push_back ( prop );
		}
		if ( !scheduled.insert ( prop ).second ) return;
		prop->ScheduleUpdate ();
	};

	USRand::Seed ( 5 );
	for ( int frame = 1; frame <= 60; ++frame ) {
		switch ( frame % 3 ) {
			case 0: {
				// all again in their order, as moving props are
				std::vector < KGEProp* > inOrder = model;
				for ( KGEProp* prop : inOrder ) {
					file ( prop );
				}
				break;
			}
			case 1:
				// most out from between others, then some back
				for ( KGEProp* prop : props ) {
					if ( prop->GetPartition () && ( USRand::Next () % 4 )) {
						partition->RemoveProp ( *prop );
						model.erase ( std::remove ( model.begin (), model.end (), prop ), model.end ());
					}
				}
				for ( u32 c = 0; c < 50; ++c ) {
					KGEProp* prop = props [ USRand::Next () % COUNT ];
					if ( !prop->GetPartition ()) {
						partition->InsertProp ( *prop );
						file ( prop );
					}
				}
				break;
			default:
				// a random few again
				for ( u32 c = 0; c < 10; ++c ) {
					KGEProp* prop = props [ USRand::Next () % COUNT ];
					if ( prop->GetPartition ()) {
						file ( prop );
					}
				}
				break;
		}
		mNodeMgr->OnUpdate ();
		scheduled.clear ();

		if ( frame % 5 == 0 ) {
			KGEPartitionResultBuffer buffer;
			USBox box;
			box.mMin.Init ( -10.0f, -10.0f, 0.0f );
			box.mMax.Init ( 10.0f, 10.0f, 0.0f );
			u32 count = partition->GatherPropsInRect ( buffer, nullptr, box, 0xffffffff );
			std::vector < KGEProp* > found;
			for ( u32 i = 0; i < count; ++i ) {
				found.push_back ( buffer.GetResults ()[ i ].mProp );
			}
			ASSERT_EQ ( found, model ) << "frame " << frame;
		}
	}
}

//----------------------------------------------------------------//
// A gather keeping only the fields a sort mode reads sorts as one keeping
// them all, in every mode and both directions.
TEST_F ( KGEPartitionTest, GatherForASortModeSortsAsAFullOne ) {

	Script (
		"partition = KGEPartition.new ()\n"
		"partition:reserveLevels ( 1 )\n"
		"partition:setLevel ( 1, 8, 4, 4 )\n"
		"math.randomseed ( 3 )\n"
		"for i = 1, 40 do\n"
		"	local prop = KGEProp.new ()\n"
		"	local size = math.random ( 1, 3 )\n"
		"	prop:setBounds ( -size, -size, -size, size, size, size )\n"
		"	prop:setLoc ( math.random ( -20, 20 ), math.random ( -20, 20 ), math.random ( -20, 20 ))\n"
		"	prop:setPriority ( math.random ( -5, 5 ))\n"
		"	partition:insertProp ( prop )\n"
		"end\n"
	);
	KGEPartition* partition = Global < KGEPartition >( "partition" );
	ASSERT_TRUE ( partition );
	mNodeMgr->OnUpdate ();

	USBox box;
	box.mMin.Init ( -100.0f, -100.0f, -100.0f );
	box.mMax.Init ( 100.0f, 100.0f, 100.0f );
	auto order = [ & ]( u32 mode, u32 fields ) {
		KGEPartitionResultBuffer buffer;
		partition->GatherPropsInRect ( buffer, nullptr, box, 0xffffffff, fields );
		buffer.GenerateKeys ( mode, 0.5f, -1.0f, 2.0f, 3.0f );
		u32 count = buffer.Sort ( mode );
		std::vector < KGEProp* > props;
		for ( u32 i = 0; i < count; ++i ) {
			props.push_back ( buffer.GetResults ()[ i ].mProp );
		}
		return props;
	};
	for ( u32 mode = KGEPartitionResultBuffer::SORT_NONE; mode <= KGEPartitionResultBuffer::SORT_VECTOR_ASCENDING; ++mode ) {
		for ( u32 direction : { 0u, KGEPartitionResultBuffer::SORT_FLAG_DESCENDING }) {
			std::vector < KGEProp* > full = order ( mode | direction, KGEPartitionResultBuffer::FIELDS_ALL );
			EXPECT_EQ ( full.size (), 40u );
			EXPECT_EQ ( order ( mode | direction, KGEPartitionResultBuffer::FieldsFor ( mode | direction )), full ) << mode << " " << direction;
		}
	}
}

//----------------------------------------------------------------//
// A point's cell is the floor of its coordinate over the cell size,
// clamped to +-2^62 (NaN counts as 0), wrapped into the width: at cell
// edges, just inside them, around zero, at the limit and past it.
TEST_F ( KGEPartitionTest, APointsCellIsTheFloorOfItsCoordinateWrapped ) {

	const u32 WIDTH = 7;
	auto expected = [ & ]( float value, float size ) {
		double cell = std::floor (( double )value / size );
		if ( cell != cell ) cell = 0.0;
		cell = std::max ( -4611686018427387904.0, std::min ( cell, 4611686018427387904.0 ));
		s64 wrapped = ( s64 )cell % ( s64 )WIDTH;
		return ( u32 )( wrapped < 0 ? wrapped + WIDTH : wrapped );
	};
	const float inf = std::numeric_limits < float >::infinity ();
	const float values [] = {
		0.0f, -0.0f, 1e-30f, -1e-30f, 3.0f, -3.0f, 2.9999998f, -2.9999998f, 3.0000002f, -3.0000002f,
		20.9f, 21.0f, -21.0f, -21.1f, 1e6f, -1e6f, 6442450432.0f, -6442450432.0f, 6442450944.0f, -6442450944.0f,
		4e18f, -4e18f, 1.3835058e19f, -1.3835058e19f, 1e30f, -1e30f,
		3e38f, -3e38f, inf, -inf, std::nanf ( "" ),
	};
	for ( float size : { 3.0f, 0.1f, 1e-20f }) {
		KGEPartitionLevel level;
		ASSERT_TRUE ( level.Init ( size, WIDTH, WIDTH ));
		KGEPartitionCell* base = &level.GetCellFor ( 0.0f, 0.0f );
		for ( float x : values ) {
			for ( float y : { 0.0f, -1.5f, x }) {
				KGEPartitionCell* cell = &level.GetCellFor ( x, y );
				u32 column = expected ( x, size );
				u32 row = expected ( y, size );
				EXPECT_EQ ( cell, base + row * WIDTH + column ) << size << ": " << x << ", " << y;
			}
		}
	}
}

//----------------------------------------------------------------//
// A level places a prop in the cell of the centre it is given (wrapped, as
// GetCellFor finds it); a prop placed again in the cell it is in keeps its
// place in the cell's order.
TEST_F ( KGEPartitionTest, ALevelPlacesAPropInTheCellOfItsCentre ) {

	Script (
		"partition = KGEPartition.new ()\n"
		"partition:reserveLevels ( 1 )\n"
		"partition:setLevel ( 1, 16, 4, 4 )\n"
		"props = { KGEProp.new (), KGEProp.new ()}\n"
		"for _, prop in ipairs ( props ) do partition:insertProp ( prop ) end\n"
	);
	std::vector < KGEProp* > props = ScriptProps ( 2 );
	const float min [ 3 ] = { 0.0f, 0.0f, 0.0f };
	const float max [ 3 ] = { 2.0f, 2.0f, 0.0f };
	for ( KGEProp* prop : props ) {
		prop->UpdateBounds ( BoxOf ( min, max ), KGEProp::BOUNDS_OK );
	}
	KGEPartitionLevel* level = props [ 0 ]->GetLevel ();
	ASSERT_TRUE ( level );

	auto gathered = [ & ]( KGEPartitionCell& cell ) {
		KGEPartitionResultBuffer buffer;
		buffer.Reset ();
		cell.GatherProps ( buffer, nullptr, 0 );
		std::vector < KGEProp* > found;
		for ( u32 i = 0; i < buffer.GetCount (); ++i ) {
			found.push_back ( buffer.GetResults ()[ i ].mProp );
		}
		return found;
	};
	struct Case { float mX, mY; u32 mColumn, mRow; };
	const Case cases [] = {{ 40.0f, 8.0f, 2, 0 }, { -1.0f, -20.0f, 3, 2 }, { 1e9f, 63.9f, 0, 3 }};
	for ( const Case& c : cases ) {
		const KGEPartitionLevel::PlanePoint centre = USFloat4::Of ( c.mX, c.mY, 0.0f, 0.0f );
		KGEPartitionCell& cell = level->GetCellFor ( centre );
		EXPECT_EQ ( &cell, &level->GetCellFor ( 16.0f * c.mColumn + 1.0f, 16.0f * c.mRow + 1.0f )) << c.mX << ", " << c.mY;
		level->PlaceProp ( *props [ 0 ], centre );
		level->PlaceProp ( *props [ 1 ], centre );
		level->PlaceProp ( *props [ 0 ], USFloat4::Of ( c.mX + 0.5f, c.mY, 0.0f, 0.0f ));
		EXPECT_EQ ( gathered ( cell ), props ) << c.mX << ", " << c.mY;
	}
}

//----------------------------------------------------------------//
// Bounds with an infinity or NaN in any one coordinate leave a prop in the
// empty list; finite ones file it in a level.
TEST_F ( KGEPartitionTest, BoundsNotAllFiniteAreFiledAsEmpty ) {

	Script (
		"partition = KGEPartition.new ()\n"
		"partition:reserveLevels ( 1 )\n"
		"partition:setLevel ( 1, 16, 4, 4 )\n"
		"prop = KGEProp.new ()\n"
		"partition:insertProp ( prop )\n"
	);
	KGEPartition* partition = Global < KGEPartition >( "partition" );
	KGEProp* prop = Global < KGEProp >( "prop" );
	ASSERT_TRUE ( partition && prop );

	const float inf = std::numeric_limits < float >::infinity ();
	for ( float value : { inf, -inf, std::nanf ( "" ), 2.0f }) {
		for ( int coordinate = 0; coordinate < 6; ++coordinate ) {
			float coordinates [ 6 ] = { -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f };
			coordinates [ coordinate ] = value;
			prop->UpdateBounds ( BoxOf ( coordinates, coordinates + 3 ), KGEProp::BOUNDS_OK );
			EXPECT_EQ ( partition->IsEmpty ( *prop ), !std::isfinite ( value )) << value << " at " << coordinate;
		}
	}
}

} // namespace

//----------------------------------------------------------------//
// On each plane a prop is filed in the level with the smallest cells its
// larger side on the plane fits (the first of equal ones), in the cell of
// its centre, with the plane's coordinates taken in the plane's order (z
// first on YZ); a side past every level files it as oversized, no side as
// empty. Boxes reach every level, cross cell edges, wrap both ways, lie
// flat off the plane and go past 32-bit cell coordinates.
TEST_F ( KGEPartitionTest, APropIsFiledByItsSidesAndCentreOnThePlane ) {

	Script (
		"partition = KGEPartition.new ()\n"
		"partition:reserveLevels ( 4 )\n"
		"partition:setLevel ( 1, 16, 3, 5 )\n"
		"partition:setLevel ( 2, 2, 5, 3 )\n"
		"partition:setLevel ( 3, 16, 2, 2 )\n"
		"partition:setLevel ( 4, 0.5, 4, 4 )\n"
		"prop = KGEProp.new ()\n"
		"partition:insertProp ( prop )\n"
	);
	KGEPartition* partition = Global < KGEPartition >( "partition" );
	KGEProp* prop = Global < KGEProp >( "prop" );
	ASSERT_TRUE ( partition && prop );

	const float sizes [] = { 0.5f, 2.0f, 16.0f };
	const u32 AXES [ 3 ][ 2 ] = {{ 0, 1 }, { 0, 2 }, { 2, 1 }};
	for ( u32 plane : { KGEPartition::PLANE_XY, KGEPartition::PLANE_XZ, KGEPartition::PLANE_YZ }) {
		partition->SetPlane ( plane );
		KGEPartitionLevel* levels [ 3 ] = {};
		for ( u32 i = 0; i < 3; ++i ) {
			float min [ 3 ] = { 0.0f, 0.0f, 0.0f };
			float max [ 3 ] = { sizes [ i ], sizes [ i ], 0.0f };
			USBox bounds = BoxOf ( min, max );
			if ( plane != KGEPartition::PLANE_XY ) {
				bounds.mMax.mZ = sizes [ i ];
			}
			prop->UpdateBounds ( bounds, KGEProp::BOUNDS_OK );
			levels [ i ] = prop->GetLevel ();
		}
		ASSERT_TRUE ( levels [ 0 ] && levels [ 1 ] && levels [ 2 ]);

		for ( u32 n = 0; n < 400; ++n ) {
			float coordinates [ 6 ];
			for ( u32 axis = 0; axis < 3; ++axis ) {
				float centre = Coord ( 40 ) * (( n % 7 == 0 ) ? 1e9f : 1.0f );
				float half = ( float )( USRand::Next () % 40 ) * 0.125f;
				coordinates [ axis ] = centre - half;
				coordinates [ axis + 3 ] = centre + (( USRand::Next () % 3 == 0 ) ? half : ( float )( USRand::Next () % 40 ) * 0.125f );
			}
			USBox bounds;
			bounds.mMin.Init ( coordinates [ 0 ], coordinates [ 1 ], coordinates [ 2 ]);
			bounds.mMax.Init ( coordinates [ 3 ], coordinates [ 4 ], coordinates [ 5 ]);
			prop->UpdateBounds ( bounds, KGEProp::BOUNDS_OK );

			const u32* axes = AXES [ plane ];
			float sideA = std::fabs ( coordinates [ axes [ 0 ] + 3 ] - coordinates [ axes [ 0 ]]);
			float sideB = std::fabs ( coordinates [ axes [ 1 ] + 3 ] - coordinates [ axes [ 1 ]]);
			float side = std::max ( sideA, sideB );
			std::string what = std::to_string ( plane ) + ": " + std::to_string ( n );
			if ( side == 0.0f ) {
				EXPECT_TRUE ( partition->IsEmpty ( *prop )) << what;
				continue;
			}
			u32 fit = 0;
			while (( fit < 3 ) && ( sizes [ fit ] < side )) {
				++fit;
			}
			if ( fit == 3 ) {
				EXPECT_TRUE ( partition->IsOversized ( *prop )) << what;
				continue;
			}
			ASSERT_EQ ( prop->GetLevel (), levels [ fit ]) << what;
			float a = ( coordinates [ axes [ 0 ]] + coordinates [ axes [ 0 ] + 3 ]) * 0.5f;
			float b = ( coordinates [ axes [ 1 ]] + coordinates [ axes [ 1 ] + 3 ]) * 0.5f;
			KGEPartitionResultBuffer buffer;
			buffer.Reset ();
			levels [ fit ]->GetCellFor ( a, b ).GatherProps ( buffer, nullptr, 0 );
			ASSERT_GE ( buffer.GetCount (), 1u ) << what;
			EXPECT_EQ ( buffer.GetResults ()[ buffer.GetCount () - 1 ].mProp, prop ) << what;
		}
	}
}
