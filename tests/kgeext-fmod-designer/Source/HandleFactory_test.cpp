/*
 * Exercises the handle table that maps an index and a serial to an object pointer. Allocate fills
 * an entry and returns a handle naming it. Free empties the entry, and the next allocation takes
 * it over under a higher serial, so a handle kept from before stops resolving. The tests follow
 * entries through allocation, release, reuse and iteration, and check that stale, invalid and
 * foreign handles leave the live entries alone.
 */
#include "kgeext-fmod-designer/Source/HandleFactory.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Thing {
	int     mValue;
};

typedef HandleFactory < Thing > Factory;

} // namespace

//----------------------------------------------------------------//
TEST ( HandleFactory, AFreedEntryIsReusedWithTheNextSerialAndOldHandlesGoStale ) {
	Factory factory;
	Thing a { 1 }, b { 2 }, c { 3 };

	Handle < Thing > ha = factory.Allocate ( &a );
	Handle < Thing > hb = factory.Allocate ( &b );
	EXPECT_EQ ( ha.m_uIndex, 0u );
	EXPECT_EQ ( ha.m_uSerial, 0u );
	EXPECT_EQ ( hb.m_uIndex, 1u );
	EXPECT_EQ ( ha.Resolve (), &a );
	EXPECT_EQ ( factory.NumAllocated (), 2u );

	factory.Free ( ha );
	EXPECT_EQ ( ha.Resolve (), nullptr );
	EXPECT_FALSE ( ha.IsValid ());
	EXPECT_EQ ( factory.NumAllocated (), 1u );

	// The freed entry 0 is taken again instead of growing the table, so the table size stays 2.
	// The serial going from 0 to 1 is what tells hc from ha, as both carry index 0.
	Handle < Thing > hc = factory.Allocate ( &c );
	EXPECT_EQ ( hc.m_uIndex, 0u );
	EXPECT_EQ ( hc.m_uSerial, 1u );
	EXPECT_EQ ( hc.Resolve (), &c );
	EXPECT_EQ ( ha.Resolve (), nullptr );
	EXPECT_EQ ( factory.TableSize (), 2u );
	EXPECT_FALSE ( ha == hc );
}

//----------------------------------------------------------------//
TEST ( HandleFactory, FreeingTwiceOrStaleChangesNothing ) {
	Factory factory;
	Thing a { 1 }, b { 2 };
	Handle < Thing > ha = factory.Allocate ( &a );
	Handle < Thing > hb = factory.Allocate ( &b );
	ha.Free ();
	ha.Free ();
	EXPECT_EQ ( factory.NumAllocated (), 1u );

	// The entry now holds another object: the old handle must not free it.
	Thing c { 3 };
	Handle < Thing > hc = factory.Allocate ( &c );
	factory.Free ( ha );
	EXPECT_EQ ( hc.Resolve (), &c );
	EXPECT_EQ ( hb.Resolve (), &b );
	EXPECT_EQ ( factory.NumAllocated (), 2u );
}

//----------------------------------------------------------------//
TEST ( HandleFactory, InvalidAndForeignHandlesResolveToNothing ) {
	AssertCapture asserts;
	Factory factory;
	Factory other;
	Thing a { 1 };
	// Occupies entry 0 with serial 0. Below, index 5 therefore lies outside the table, while index
	// 0 with serial 1 hits a live entry under the wrong serial.
	factory.Allocate ( &a );

	Handle < Thing > invalid;
	EXPECT_EQ ( invalid.Resolve (), nullptr );
	EXPECT_FALSE ( invalid.IsValid ());
	factory.Free ( invalid );
	EXPECT_EQ ( factory.Resolve ( 0xffffffff, 0xffffffff ), nullptr );
	EXPECT_EQ ( factory.Resolve ( 5, 0 ), nullptr );
	EXPECT_EQ ( factory.Resolve ( 0, 1 ), nullptr );
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	// A handle of another factory is refused with the assertion.
	Handle < Thing > foreign = other.Allocate ( &a );
	// The foreign handle also carries index 0 and serial 0, which match a live entry here. The
	// comparison of the factory pointer is all that keeps this call from freeing it.
	factory.Free ( foreign );
	EXPECT_EQ ( factory.NumAllocated (), 1u );
	ASSERT_EQ ( asserts.Expressions ().size (), 1u );
	EXPECT_EQ ( asserts.Expressions ()[ 0 ], "hHandle.m_pFactory == this" );

	EXPECT_FALSE ( factory.Allocate ( nullptr ).IsValid ());
	EXPECT_EQ ( asserts.Expressions ().back (), "pPointer != NULL" );
	EXPECT_EQ ( factory.NumAllocated (), 1u );
}

//----------------------------------------------------------------//
TEST ( HandleFactory, IterationVisitsLiveEntriesInIndexOrder ) {
	Factory factory;
	Thing things [ 5 ] = { { 0 }, { 1 }, { 2 }, { 3 }, { 4 } };
	std::vector < Handle < Thing >> handles;
	for ( Thing& thing : things ) {
		handles.push_back ( factory.Allocate ( &thing ));
	}
	factory.Free ( handles [ 0 ]);
	factory.Free ( handles [ 3 ]);

	std::vector < int > seen;
	for ( auto it = factory.begin (); it != factory.end (); ++it ) {
		// Each thing's value equals its position in handles, so it serves as the index of the
		// expected handle on the next line.
		seen.push_back (( *it )->mValue );
		EXPECT_TRUE ( it.GetHandle () == handles [ ( *it )->mValue ]);
	}
	EXPECT_EQ ( seen, std::vector < int >({ 1, 2, 4 }));
	EXPECT_EQ ( factory.end ().GetSerial (), 0xffffffffu );

	Factory empty;
	EXPECT_FALSE ( empty.begin () != empty.end ());
}
