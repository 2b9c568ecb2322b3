#include "kgecore/scene/KGEPartitionResultBuffer.h"
#include "kgecore/scene/KGEPartitionResultMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

typedef KGEPartitionResultBuffer Buffer;

const u32 DESCENDING = Buffer::SORT_FLAG_DESCENDING;

// Fake props: the results only carry the pointer, so entry i names "prop" i.
KGEProp* Tag ( u32 i ) {
	return reinterpret_cast < KGEProp* >(( uintptr_t )( i + 1 ) * 16 );
}

u32 TagOf ( const KGEPartitionResult& result ) {
	return ( u32 )( reinterpret_cast < uintptr_t >( result.mProp ) / 16 - 1 );
}

USBox Box ( float x0, float y0, float z0, float x1, float y1, float z1 ) {
	USBox box;
	box.mMin.Init ( x0, y0, z0 );
	box.mMax.Init ( x1, y1, z1 );
	return box;
}

void Add ( Buffer& buffer, u32 tag, u32 key, s32 priority, float x, float y, float z, const USBox& bounds = Box ( 0, 0, 0, 0, 0, 0 )) {
	buffer.AddResult ( Tag ( tag ), key, -1, priority, x, y, z, bounds );
}

// The tags of the current results in order.
std::vector < u32 > Order ( const Buffer& buffer ) {
	std::vector < u32 > order;
	for ( u32 i = 0; i < buffer.GetCount (); ++i ) {
		order.push_back ( TagOf ( buffer.GetResults ()[ i ]));
	}
	return order;
}

//----------------------------------------------------------------//
// Keys order as the numbers: -0.0 right before 0.0, negatives before
// positives, and the descending forms reverse it.
TEST ( KGEPartitionResultBufferTest, FloatKeysOrderAsNumbers ) {

	const float values [] = { -1e30f, -2.5f, -1e-30f, -0.0f, 0.0f, 1e-30f, 1.0f, 1e30f };
	for ( size_t i = 1; i < sizeof ( values ) / sizeof ( values [ 0 ]); ++i ) {
		EXPECT_LT ( Buffer::FloatKey ( values [ i - 1 ]), Buffer::FloatKey ( values [ i ])) << values [ i ];
	}
	EXPECT_EQ ( Buffer::FloatKey ( 0.0f ), 0x80000000u );
	EXPECT_EQ ( Buffer::FloatKey ( -0.0f ), 0x7fffffffu );
}

//----------------------------------------------------------------//
// Every mode and its descending form sorts the same four entries.
TEST ( KGEPartitionResultBufferTest, ModesSortByTheirKeys ) {

	struct Case { u32 mMode; std::vector < u32 > mOrder; };
	const Case cases [] = {
		{ Buffer::SORT_NONE, { 0, 1, 2, 3 }},
		{ Buffer::SORT_PRIORITY_ASCENDING, { 1, 2, 0, 3 }},
		{ Buffer::SORT_PRIORITY_ASCENDING | DESCENDING, { 3, 0, 2, 1 }},
		{ Buffer::SORT_X_ASCENDING, { 0, 1, 2, 3 }},
		{ Buffer::SORT_X_ASCENDING | DESCENDING, { 3, 2, 1, 0 }},
		{ Buffer::SORT_Y_ASCENDING, { 3, 2, 1, 0 }},
		{ Buffer::SORT_Z_ASCENDING, { 2, 0, 3, 1 }},
		{ Buffer::SORT_Z_ASCENDING | DESCENDING, { 1, 3, 0, 2 }},
		{ Buffer::SORT_VECTOR_ASCENDING, { 1, 2, 0, 3 }},             // priority only
	};
	for ( const Case& test : cases ) {
		Buffer buffer;
		// x: -2.5, -0.0, 0.0, 1.0; y reversed; z mixed; priorities 5, 1, 3, 0x7fffffff
		Add ( buffer, 0, 0, 5, -2.5f, 4.0f, 0.0f );
		Add ( buffer, 1, 0, 1, -0.0f, 3.0f, 9.0f );
		Add ( buffer, 2, 0, 3, 0.0f, 2.0f, -1.0f );
		Add ( buffer, 3, 0, 0x7fffffff, 1.0f, 1.0f, 2.0f );
		buffer.GenerateKeys ( test.mMode, 0.0f, 0.0f, 0.0f, 1.0f );
		EXPECT_EQ ( buffer.Sort ( test.mMode ), 4u );
		EXPECT_EQ ( Order ( buffer ), test.mOrder ) << std::hex << test.mMode;
	}
}

//----------------------------------------------------------------//
// The lowest priority negates without overflow: it is the largest when
// descending.
TEST ( KGEPartitionResultBufferTest, ExtremePrioritiesSort ) {

	Buffer buffer;
	Add ( buffer, 0, 0, 0, 0, 0, 0 );
	Add ( buffer, 1, 0, ( s32 )0x80000000, 0, 0, 0 );
	Add ( buffer, 2, 0, 0x7fffffff, 0, 0, 0 );
	buffer.GenerateKeys ( Buffer::SORT_PRIORITY_ASCENDING, 0, 0, 0, 0 );
	buffer.Sort ( Buffer::SORT_PRIORITY_ASCENDING );
	EXPECT_EQ ( Order ( buffer ), std::vector < u32 >({ 1, 0, 2 }));
}

//----------------------------------------------------------------//
// Equal keys keep their gather order, over one byte pass and over all four,
// and past 65,535 results.
TEST ( KGEPartitionResultBufferTest, KeySortIsStable ) {

	for ( u32 count : { 10u, 1000u, 70000u }) {
		Buffer buffer;
		for ( u32 i = 0; i < count; ++i ) {
			// descending groups of keys, each key shared by three entries
			u32 group = ( count - 1 - i ) / 3;
			Add ( buffer, i, group * 0x01010101u, 0, 0, 0, 0 );
		}
		buffer.Sort ( Buffer::SORT_PRIORITY_ASCENDING );
		const KGEPartitionResult* results = buffer.GetResults ();
		for ( u32 i = 1; i < count; ++i ) {
			const KGEPartitionResult& a = results [ i - 1 ];
			const KGEPartitionResult& b = results [ i ];
			ASSERT_TRUE (( a.mKey < b.mKey ) || (( a.mKey == b.mKey ) && ( TagOf ( a ) < TagOf ( b )))) << count << " at " << i;
		}
	}
}

//----------------------------------------------------------------//
// Whatever the spread of the keys (placed when each of their range comes
// once, counted within a narrow range, by bytes beyond it), the order is
// that of a stable sort.
TEST ( KGEPartitionResultBufferTest, KeySortMatchesAStableSort ) {

	struct Case { const char* mName; u32 mCount; std::function < u32 ( u32 )> mKey; };
	const Case cases [] = {
		{ "narrow groups", 3000, []( u32 i ) { return 0x80000000u + ( 2999 - i ) / 3; }},
		{ "runs of cells", 3000, []( u32 i ) { return ( i % 30 ) * 100 + i / 30; }},
		{ "range twice the count", 1000, []( u32 i ) { return i == 1 ? 1999 : ( i * 7919 ) % 1000 * 2; }},
		{ "range past twice the count", 1000, []( u32 i ) { return i == 1 ? 2000 : ( i * 7919 ) % 1000 * 2; }},
		{ "one out of order", 500, []( u32 i ) { return i == 250 ? 0 : i; }},
		{ "each key of the range once", 1000, []( u32 i ) { return 5 + ( i * 7919 ) % 1000; }},
		{ "a key twice, one of the range missing", 1000, []( u32 i ) { return 5 + (( i == 998 ? 997 : i ) * 7919 ) % 1000; }},
		{ "at the top of the keys", 600, []( u32 i ) { return 0xffffffffu - ( i * 31 ) % 600; }},
		{ "wide", 2000, []( u32 i ) { return i * 2654435761u; }},
	};
	for ( const Case& test : cases ) {
		Buffer buffer;
		std::vector < std::pair < u32, u32 >> wanted;
		for ( u32 i = 0; i < test.mCount; ++i ) {
			Add ( buffer, i, test.mKey ( i ), 0, 0, 0, 0 );
			wanted.push_back ({ test.mKey ( i ), i });
		}
		std::stable_sort ( wanted.begin (), wanted.end (), []( const std::pair < u32, u32 >& a, const std::pair < u32, u32 >& b ) {
			return a.first < b.first;
		});
		EXPECT_EQ ( buffer.Sort ( Buffer::SORT_PRIORITY_ASCENDING ), test.mCount );
		std::vector < std::pair < u32, u32 >> found;
		for ( u32 i = 0; i < buffer.GetCount (); ++i ) {
			found.push_back ({ buffer.GetResults ()[ i ].mKey, TagOf ( buffer.GetResults ()[ i ])});
		}
		EXPECT_EQ ( found, wanted ) << test.mName;
	}
}

//----------------------------------------------------------------//
// Ordered keys, or all equal, move nothing.
TEST ( KGEPartitionResultBufferTest, OrderedKeysStayInPlace ) {

	for ( u32 step : { 0u, 1u }) {
		Buffer buffer;
		for ( u32 i = 0; i < 600; ++i ) {
			Add ( buffer, i, 7 + i * step, 0, 0, 0, 0 );
		}
		buffer.Sort ( Buffer::SORT_PRIORITY_ASCENDING );
		EXPECT_TRUE ( buffer.IsSortedInPlace ()) << step;
		EXPECT_EQ ( TagOf ( buffer.GetResults ()[ 599 ]), 599u );
	}
}

//----------------------------------------------------------------//
// The capacity grows in whole chunks of 512 and keeps what was there;
// resets keep it.
TEST ( KGEPartitionResultBufferTest, CapacityGrowsInChunks ) {

	Buffer buffer;
	EXPECT_EQ ( buffer.GetCapacity (), 0u );
	Add ( buffer, 0, 0, 0, 0, 0, 0 );
	EXPECT_EQ ( buffer.GetCapacity (), 512u );
	for ( u32 i = 1; i < 512; ++i ) {
		Add ( buffer, i, i, 0, 0, 0, 0 );
	}
	EXPECT_EQ ( buffer.GetCapacity (), 512u );
	Add ( buffer, 512, 512, 0, 0, 0, 0 );
	EXPECT_EQ ( buffer.GetCapacity (), 1024u );
	for ( u32 i = 0; i <= 512; ++i ) {
		ASSERT_EQ ( TagOf ( buffer.GetResults ()[ i ]), i );
	}
	buffer.Reset ();
	EXPECT_EQ ( buffer.GetCount (), 0u );
	EXPECT_EQ ( buffer.GetCapacity (), 1024u );
	buffer.Clear ();
	EXPECT_EQ ( buffer.GetCapacity (), 0u );
}

//----------------------------------------------------------------//
TEST ( KGEPartitionResultBufferTest, FindBestAndTakeLast ) {

	Buffer buffer;
	EXPECT_EQ ( buffer.FindBest (), nullptr );
	EXPECT_EQ ( buffer.TakeLast (), nullptr );

	Add ( buffer, 0, 7, 0, 0, 0, 0 );
	Add ( buffer, 1, 9, 0, 0, 0, 0 );
	Add ( buffer, 2, 9, 0, 0, 0, 0 );
	EXPECT_EQ ( buffer.FindBest (), Tag ( 1 ));

	buffer.Sort ( Buffer::SORT_PRIORITY_ASCENDING );
	EXPECT_EQ ( TagOf ( *buffer.TakeLast ()), 2u );
	EXPECT_EQ ( buffer.GetCount (), 2u );
}

//----------------------------------------------------------------//
// Boxes wholly beyond another on an axis come after it whatever the gather
// order; boxes that overlap on every axis put the later one first.
TEST ( KGEPartitionResultBufferTest, IsoSortOrdersByBounds ) {

	struct Case { std::vector < USBox > mBoxes; std::vector < u32 > mOrder; };
	const Case cases [] = {
		{{ Box ( 2, 0, 0, 3, 1, 1 ), Box ( 0, 0, 0, 1, 1, 1 )}, { 1, 0 }},
		{{ Box ( 0, 0, 0, 1, 1, 1 ), Box ( 2, 0, 0, 3, 1, 1 )}, { 0, 1 }},
		{{ Box ( 0, 0, 0, 2, 2, 2 ), Box ( 1, 1, 1, 3, 3, 3 )}, { 1, 0 }},
		{{ Box ( 0, 0, 0, 1, 1, 1 ), Box ( 0, 2, 0, 1, 3, 1 ), Box ( 0, 0, 2, 1, 1, 3 )}, { 0, 2, 1 }},
		{{}, {}},
	};
	for ( const Case& test : cases ) {
		Buffer buffer;
		for ( u32 i = 0; i < test.mBoxes.size (); ++i ) {
			Add ( buffer, i, 100, 0, 0, 0, 0, test.mBoxes [ i ]);
		}
		EXPECT_EQ ( buffer.Sort ( Buffer::SORT_ISO ), test.mBoxes.size ());
		EXPECT_EQ ( Order ( buffer ), test.mOrder );
		for ( u32 i = 0; i < buffer.GetCount (); ++i ) {
			EXPECT_EQ ( buffer.GetResults ()[ i ].mKey, i );
		}
	}
}

//----------------------------------------------------------------//
// A query inside another's scope fills a buffer of its own.
TEST ( KGEPartitionResultBufferTest, NestedScopesKeepOuterResults ) {

	KGEPartitionResultMgr mgr;
	KGEPartitionResultBuffer* shared = &mgr.GetBuffer ();
	{
		KGEPartitionResultMgr::Scope outer ( mgr );
		EXPECT_EQ ( &outer.Buffer (), shared );
		Add ( outer.Buffer (), 0, 0, 0, 0, 0, 0 );
		{
			KGEPartitionResultMgr::Scope inner ( mgr );
			EXPECT_NE ( &inner.Buffer (), &outer.Buffer ());
			inner.Buffer ().Reset ();
			Add ( inner.Buffer (), 1, 0, 0, 0, 0, 0 );
		}
		EXPECT_EQ ( outer.Buffer ().GetCount (), 1u );
		EXPECT_EQ ( TagOf ( outer.Buffer ().GetResults ()[ 0 ]), 0u );
	}
	EXPECT_EQ ( mgr.GetDepth (), 0u );
}

} // namespace
