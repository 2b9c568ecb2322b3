/*
 * Tests run-time type records and the casts made from them. A constructor links its class to its
 * bases between RTTI_BEGIN and RTTI_END, and AsTypeOf uses the object's record to find the address
 * of the wanted subobject, or null. A type has one record shared by its objects and by the tests,
 * so tests that depend on a record's state use a type of their own.
 */
#include "kgecore/core/KGEObject.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

namespace {

struct Left : public virtual KGEObject {
	int mLeft = 1;
	Left () { RTTI_BEGIN RTTI_EXTEND ( KGEObject ) RTTI_END }
	const char* TypeName () const override { return "Left"; }
};

struct Right : public virtual KGEObject {
	int mRight = 2;
	Right () { RTTI_BEGIN RTTI_EXTEND ( KGEObject ) RTTI_END }
};

// Left and Right share a single KGEObject through virtual inheritance, so that base is reached
// along two paths.
struct Both : public Left, public Right {
	int mBoth = 3;
	Both () { RTTI_BEGIN RTTI_EXTEND ( Left ) RTTI_EXTEND ( Right ) RTTI_END }
};

// Registers no record of its own: answers as its nearest registered ancestor.
struct Quiet : public Left {
};

// Used by one test alone: a cast elsewhere could build its table and spoil the check that none
// exists.
struct Lonely : public virtual KGEObject {
	Lonely () { RTTI_BEGIN RTTI_EXTEND ( KGEObject ) RTTI_END }
};

struct Unrelated : public virtual KGEObject {
	Unrelated () { RTTI_BEGIN RTTI_EXTEND ( KGEObject ) RTTI_END }
};

TEST ( RTTI, CastToOwnClassBuildsNoTable ) {
	Lonely lonely;
	EXPECT_EQ ( RTTITypeRecord::AsTypeOf < Lonely >( &lonely ), &lonely );
	EXPECT_FALSE ( RTTITypeRecord::Get < Lonely >().AreCastsBuilt ());
}

TEST ( RTTI, CastsReachEveryAncestorAtItsSubobject ) {
	Both both;
	// Starting from the shared virtual base makes the casts find their offsets at run time. Left
	// and Right lie at different addresses in Both, so the comparisons below would catch a wrong
	// offset.
	RTTIBase* base = static_cast < KGEObject* >( &both );
	EXPECT_EQ ( RTTITypeRecord::AsTypeOf < Both >( base ), &both );
	EXPECT_EQ ( RTTITypeRecord::AsTypeOf < Left >( base ), static_cast < Left* >( &both ));
	EXPECT_EQ ( RTTITypeRecord::AsTypeOf < Right >( base ), static_cast < Right* >( &both ));
	EXPECT_EQ ( RTTITypeRecord::AsTypeOf < KGEObject >( base ), static_cast < KGEObject* >( &both ));
	EXPECT_EQ ( RTTITypeRecord::AsTypeOf < Right >( base )->mRight, 2 );
	EXPECT_EQ ( RTTITypeRecord::AsTypeOf < Unrelated >( base ), nullptr );
	EXPECT_FALSE ( both.GetTypeRecord ().IsType ( RTTITypeRecord::Get < Unrelated >(), both.GetObjectPtr ()));
	EXPECT_EQ ( RTTITypeRecord::AsTypeOf < Left >( nullptr ), nullptr );
}

TEST ( RTTI, VirtualBaseReachedTwiceIsListedOnce ) {
	Both both;
	// A cast to an ancestor gets the table built before it is counted. The links are the two
	// direct bases; the casts are the distinct ancestors.
	RTTITypeRecord::AsTypeOf < KGEObject >( &both );
	RTTITypeRecord& record = RTTITypeRecord::Get < Both >();
	EXPECT_EQ ( record.CountLinks (), 2u );
	EXPECT_EQ ( record.CountCasts (), 3u );     // Left, KGEObject, Right
}

TEST ( RTTI, SecondObjectAddsNoLinks ) {
	Both first;
	Both second;
	EXPECT_EQ ( RTTITypeRecord::Get < Both >().CountLinks (), 2u );
	EXPECT_EQ ( RTTITypeRecord::AsTypeOf < Right >( &second ), static_cast < Right* >( &second ));
}

TEST ( RTTI, UnregisteredClassAnswersAsNearestAncestor ) {
	Quiet quiet;
	EXPECT_EQ ( &quiet.GetTypeRecord (), &RTTITypeRecord::Get < Left >());
	EXPECT_EQ ( RTTITypeRecord::AsTypeOf < Left >( &quiet ), static_cast < Left* >( &quiet ));
	// Quiet has no links to register it, so even an object that is a Quiet cannot be cast to it.
	EXPECT_EQ ( RTTITypeRecord::AsTypeOf < Quiet >( &quiet ), nullptr );
	EXPECT_STREQ ( quiet.TypeName (), "Left" );
}

TEST ( RTTI, ClassesWithoutANameReportTheRoot ) {
	Right right;
	KGEObject object;
	EXPECT_STREQ ( right.TypeName (), "RTTIBase" );
	EXPECT_STREQ ( object.TypeName (), "RTTIBase" );
	EXPECT_EQ ( &object.GetTypeRecord (), &RTTITypeRecord::Get < RTTIBase >());
}

struct SpareLink : public RTTILinkBase {
	SpareLink () : RTTILinkBase ( RTTITypeRecord::Get < KGEObject >()) {}
	s32 GetOffset ( void* ) override { return 0; }
};

// Gives the test a record of its own to fill, leaving those of the real classes alone.
struct ManyBasesTag {};

TEST ( RTTI, SeventeenthLinkIsRefused ) {
	AssertCapture capture;
	RTTITypeRecord& record = RTTITypeRecord::Get < ManyBasesTag >();
	SpareLink link;
	// Adds one link more than fits: the first 16 are stored, and the 17th raises the captured
	// assertion and leaves the count at 16.
	for ( u32 i = 0; i < RTTITypeRecord::MAX + 1; ++i ) {
		record.AddLink ( link );
	}
	EXPECT_EQ ( record.CountLinks (), RTTITypeRecord::MAX );
	ASSERT_EQ ( capture.Expressions ().size (), 1u );
	EXPECT_EQ ( capture.Expressions ()[ 0 ], "linkCount < MAX" );

	// The record is still full, so an unchanged assertion count shows that completeness is tested
	// before the limit.
	record.MarkComplete ();
	record.AddLink ( link );    // a complete record ignores links
	EXPECT_EQ ( capture.Expressions ().size (), 1u );
}

} // namespace
