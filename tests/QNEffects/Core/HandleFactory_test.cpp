#include "QNEffects/Src/Core/HandleFactory.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int sObjects [ 10 ];

// A freed slot is reused with the next generation: the old handle resolves
// to nothing, the new one to the new object.
TEST ( HandleFactory, SerialsSeparateAReusedSlotsObjects ) {
	HandleFactory factory;
	Handle a = factory.Alloc ( &sObjects [ 0 ]);
	Handle b = factory.Alloc ( &sObjects [ 1 ]);
	EXPECT_EQ ( a.m_uIndex, 0u );
	EXPECT_EQ ( a.m_uSerial, 0u );
	EXPECT_EQ ( b.m_uIndex, 1u );
	EXPECT_EQ ( b.m_uSerial, 0u );

	a.Free ();
	Handle c = factory.Alloc ( &sObjects [ 2 ]);
	EXPECT_EQ ( c.m_uIndex, 0u );
	EXPECT_EQ ( c.m_uSerial, 1u );
	EXPECT_EQ ( factory.Get ( 0, 0 ), nullptr );
	EXPECT_EQ ( factory.Get ( 0, 1 ), &sObjects [ 2 ]);
	EXPECT_EQ ( a.Get (), nullptr );
	EXPECT_FALSE ( a.IsValid ());
	EXPECT_TRUE ( c.IsValid ());
	EXPECT_FALSE ( a == c );
	EXPECT_EQ ( factory.GetNumAllocated (), 2u );
	EXPECT_EQ ( factory.GetNumSlots (), 2u );
}

TEST ( HandleFactory, TheMostRecentlyFreedSlotIsReusedFirst ) {
	HandleFactory factory;
	std::vector < Handle > handles;
	for ( int i = 0; i < 4; ++i ) handles.push_back ( factory.Alloc ( &sObjects [ i ]));
	handles [ 1 ].Free ();
	handles [ 3 ].Free ();
	EXPECT_EQ ( factory.Alloc ( &sObjects [ 5 ]).m_uIndex, 3u );
	EXPECT_EQ ( factory.Alloc ( &sObjects [ 6 ]).m_uIndex, 1u );
	EXPECT_EQ ( factory.Alloc ( &sObjects [ 7 ]).m_uIndex, 4u );
}

// Freeing twice, freeing the null handle and looking beyond the table
// change nothing and assert nothing.
TEST ( HandleFactory, StaleAndNullHandlesAreHarmless ) {
	HandleFactory factory;
	Handle a = factory.Alloc ( &sObjects [ 0 ]);
	factory.Alloc ( &sObjects [ 1 ]);

	AssertCapture asserts;
	factory.Free ( a );
	factory.Free ( a );
	factory.Free ( Handle ());
	EXPECT_EQ ( factory.GetNumAllocated (), 1u );
	EXPECT_EQ ( factory.Get ( 2, 0 ), nullptr );
	EXPECT_EQ ( factory.Get ( 0xFFFFFFFF, 0xFFFFFFFF ), nullptr );
	EXPECT_FALSE ( Handle ().IsValid ());
	EXPECT_EQ ( Handle ().Get (), nullptr );
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	// the freed slot is still the first reused: the repeats did not push it twice
	EXPECT_EQ ( factory.Alloc ( &sObjects [ 2 ]).m_uIndex, 0u );
	EXPECT_EQ ( factory.Alloc ( &sObjects [ 3 ]).m_uIndex, 2u );
}

// A handle of another factory, or one beyond the table, is reported and
// frees nothing here.
TEST ( HandleFactory, ForeignHandlesAreReportedAndRefused ) {
	HandleFactory factory;
	HandleFactory other;
	Handle mine = factory.Alloc ( &sObjects [ 0 ]);
	Handle foreign = other.Alloc ( &sObjects [ 1 ]);

	AssertCapture asserts;
	factory.Free ( foreign );
	factory.Free ( Handle ( &factory, 7, 0 ));
	EXPECT_EQ ( asserts.Expressions (), ( std::vector < std::string > { "hHandle.m_pFactory == this", "idx < m_Used" }));
	EXPECT_TRUE ( mine.IsValid ());
	EXPECT_TRUE ( foreign.IsValid ());
	EXPECT_EQ ( factory.GetNumAllocated (), 1u );
}

// A handle forged with a free slot's next generation finds no object.
TEST ( HandleFactory, AFreeSlotAnswersNoObject ) {
	HandleFactory factory;
	factory.Alloc ( &sObjects [ 0 ]).Free ();

	AssertCapture asserts;
	EXPECT_EQ ( factory.Get ( 0, 1 ), nullptr );
	EXPECT_FALSE ( Handle ( &factory, 0, 1 ).IsValid ());
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > ( 2, "!(entry.IsFree())" ));
}

TEST ( HandleFactory, TenAllocationsGrowTheTableByTheArrayRule ) {
	HandleFactory factory;
	std::vector < u32 > capacities;
	for ( int i = 0; i < 10; ++i ) {
		factory.Alloc ( &sObjects [ i ]);
		if ( capacities.empty () || capacities.back () != factory.GetSlotCapacity ()) {
			capacities.push_back ( factory.GetSlotCapacity ());
		}
	}
	EXPECT_EQ ( capacities, std::vector < u32 > ({ 4, 8, 16 }));
}

TEST ( HandleFactory, IteratorVisitsTheLiveSlotsInIndexOrder ) {
	HandleFactory factory;
	std::vector < Handle > handles;
	for ( int i = 0; i < 5; ++i ) handles.push_back ( factory.Alloc ( &sObjects [ i ]));
	handles [ 0 ].Free ();
	handles [ 3 ].Free ();

	std::vector < void* > seen;
	for ( HandleFactory::Iterator it = factory.begin (); it != factory.end (); ++it ) {
		seen.push_back ( it.GetObject ());
		EXPECT_TRUE ( it.GetHandle ().IsValid ());
	}
	EXPECT_EQ ( seen, std::vector < void* > ({ &sObjects [ 1 ], &sObjects [ 2 ], &sObjects [ 4 ]}));
	HandleFactory empty;
	EXPECT_TRUE ( empty.begin () == empty.end ());
}

} // namespace
