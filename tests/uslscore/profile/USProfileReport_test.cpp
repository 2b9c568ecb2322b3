/*
 * Feeds zones with made-up durations into a USProfileReport and checks the tree of entries it
 * builds. An update runs from BeginUpdate through nested EnterEntry and LeaveEntry pairs to
 * EndUpdate, after which calls, totals and tree shape can be read directly. Averages, minima,
 * maxima, shares and the sorted order of siblings come from visiting the entries, so tests of
 * those call Visit before they look. The fixture gives each test a fresh report.
 */
#include "uslscore/profile/USProfileReport.h"

#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The cast is unchecked: it relies on the report building its tree from USProfileEntry nodes.
USProfileEntry& Entry ( USProfileEntryBase* entry ) {
	return *static_cast < USProfileEntry* >( entry );
}

// Feeds updates of zones and reads entries by path ("A\0B\0" is B inside A).
class USProfileReportTest : public ::testing::Test {
protected:

	std::unique_ptr < USProfileReport > mReport { NewReport () };

	// The second argument limits how many released entries are kept for reuse. 256 is more than
	// these tests release, so the pool size counts every entry given back.
	static USProfileReport* NewReport () { return new USProfileReport ( USHashedString ( "main" ), 256 ); }

	// The duration is handed over, not measured, so totals are exact. The entry is made under
	// whichever one is current, which lets tests nest by calling this between an enter and a
	// leave.
	void Zone ( const char* name, u32 duration ) {
		this->mReport->EnterEntry ( USHashedString ( name ));
		this->mReport->LeaveEntry ( USHashedString ( name ), 0, duration );
	}

	// All zones of the list become siblings under the root; nested trees have to be entered by
	// hand.
	void Update ( std::initializer_list < std::pair < const char*, u32 >> zones ) {
		this->mReport->BeginUpdate ();
		for ( const auto& zone : zones ) {
			this->Zone ( zone.first, zone.second );
		}
		this->mReport->EndUpdate ();
	}

	// Walks down one level for each name and returns null once a name is missing. An empty path
	// gives the root.
	USProfileEntry* Find ( const char* path ) {
		USProfileEntryBase* entry = this->mReport->GetRootEntry ();
		// An empty name ends the path. Each name needs its written "\0", because the literal's own
		// terminator then supplies that empty name; with plain "A" the step would go past the end
		// of the array.
		for ( const char* name = path; entry && *name; name += strlen ( name ) + 1 ) {
			entry = entry->mFirstChild;
			while ( entry && entry->mName != USHashedString ( name )) entry = entry->mNext;
		}
		return entry ? &Entry ( entry ) : nullptr;
	}

	// Visits parents first and lists "depth:name" in visit order.
	std::vector < std::string > Visit ( const char* stopAt = nullptr, const char* removeAt = nullptr ) {
		struct Visitor {
			std::vector < std::string > mSeen;
			USHashedString mStop;
			USHashedString mRemove;
			// Static, so that it can be passed as a plain function; the state travels through
			// userData.
			static u32 Callback ( USProfileEntryBase& entry, void* userData ) {
				Visitor& visitor = *static_cast < Visitor* >( userData );
				// Noted before the verdict, so the entry that stops the visit or is removed still
				// shows in the list.
				visitor.mSeen.push_back ( std::to_string ( entry.mDepth ) + ":" + entry.mName.GetText ());
				if ( entry.mName == visitor.mStop ) return USProfileReportBase::VISIT_STOP;
				if ( entry.mName == visitor.mRemove ) return USProfileReportBase::VISIT_REMOVE;
				return USProfileReportBase::VISIT_CONTINUE;
			}
		} visitor { {}, USHashedString ( stopAt ), USHashedString ( removeAt ) };
		// A null stopAt or removeAt gives a name that matches none of the zones used here, so the
		// visit then runs through the whole tree.
		this->mReport->VisitEntries ( Visitor::Callback, &visitor );
		return visitor.mSeen;
	}
};

TEST_F ( USProfileReportTest, RepeatedZoneSharesOneEntry ) {
	this->Update ({{ "A", 10 }, { "A", 15 }});
	ASSERT_EQ ( this->mReport->GetRootEntry ()->mNumChildren, 1u );
	EXPECT_EQ ( this->Find ( "A\0" )->mCalls, 2u );
	EXPECT_EQ ( this->Find ( "A\0" )->mTotal, 25u );
}

TEST_F ( USProfileReportTest, SameNameUnderTwoParentsGivesTwoEntries ) {
	this->mReport->BeginUpdate ();
	for ( const char* parent : { "P", "Q" }) {
		this->mReport->EnterEntry ( USHashedString ( parent ));
		this->Zone ( "X", 4 );
		// The 6 includes the 4 of X. The total is therefore 2 * ( 4 + 6 ) = 20, with the time of X
		// counted in both entries.
		this->mReport->LeaveEntry ( USHashedString ( parent ), 0, 6 );
	}
	this->mReport->EndUpdate ();

	USProfileEntry* underP = this->Find ( "P\0X\0" );
	USProfileEntry* underQ = this->Find ( "Q\0X\0" );
	ASSERT_TRUE ( underP && underQ );
	EXPECT_NE ( underP, underQ );
	EXPECT_EQ ( underP->mDepth, 2u );
	EXPECT_EQ ( this->mReport->GetTotal (), 20u );   // every leave counts, nested or not
}

TEST_F ( USProfileReportTest, UnusedPathIsPrunedAfterThirtyTwoUpdates ) {
	this->mReport->BeginUpdate ();
	this->mReport->EnterEntry ( USHashedString ( "A" ));
	this->Zone ( "B", 1 );
	this->mReport->LeaveEntry ( USHashedString ( "A" ), 0, 2 );
	this->mReport->EndUpdate ();

	// A was entered in the first update, so these 31 leave it one short of the limit. "keep" is
	// entered each time and so never ages.
	for ( int i = 0; i < 31; ++i ) this->Update ({{ "keep", 1 }});
	ASSERT_NE ( this->Find ( "A\0B\0" ), nullptr );
	EXPECT_EQ ( this->Find ( "A\0" )->mUpdatesSinceEntered, 31u );

	this->Update ({{ "keep", 1 }});
	EXPECT_EQ ( this->Find ( "A\0" ), nullptr );
	EXPECT_EQ ( this->mReport->GetRootEntry ()->mNumChildren, 1u );
	// A and its child B were both released to the pool.
	EXPECT_EQ ( this->mReport->GetEntryPoolSize (), 2u );

	// A recycled entry starts blank.
	this->Update ({{ "new", 7 }});
	// "new" took one of the two pooled entries.
	EXPECT_EQ ( this->mReport->GetEntryPoolSize (), 1u );
	EXPECT_EQ ( this->Find ( "new\0" )->mHistory [ 1 ], 0u );
	EXPECT_EQ ( this->Find ( "new\0" )->mCalls, 1u );
}

TEST ( USProfileReport, FullPoolDeletesReleasedEntries ) {
	// The pool has room for one entry: of the three released below, one is kept and two are
	// deleted.
	USProfileReport report ( USHashedString ( "worker" ), 1 );
	report.BeginUpdate ();
	for ( const char* name : { "A", "B", "C" }) {
		report.EnterEntry ( USHashedString ( name ));
		report.LeaveEntry ( USHashedString ( name ), 0, 1 );
	}
	report.EndUpdate ();
	// Updates without zones age the entries too.
	for ( int i = 0; i < 32; ++i ) {
		report.BeginUpdate ();
		report.EndUpdate ();
	}
	EXPECT_EQ ( report.GetRootEntry ()->mNumChildren, 0u );
	EXPECT_EQ ( report.GetEntryPoolSize (), 1u );
}

TEST_F ( USProfileReportTest, VisitorStopSkipsOnlyTheRestOfItsSiblings ) {
	this->mReport->BeginUpdate ();
	this->mReport->EnterEntry ( USHashedString ( "A" ));
	this->Zone ( "A1", 1 );
	this->Zone ( "A2", 1 );
	// The durations 300, 200 and 100 already descend, so the sorting done by a visit leaves A, B
	// and C in this order.
	this->mReport->LeaveEntry ( USHashedString ( "A" ), 0, 300 );
	this->Zone ( "B", 200 );
	this->Zone ( "C", 100 );
	this->mReport->EndUpdate ();

	// Stopping at A1 skips A2 but not B and C, which are siblings of its parent. Stopping at A
	// skips its children as well as B and C.
	EXPECT_EQ ( this->Visit ( "A1" ), ( std::vector < std::string > { "1:A", "2:A1", "1:B", "1:C" }));
	EXPECT_EQ ( this->Visit ( "A" ), ( std::vector < std::string > { "1:A" }));
}

TEST_F ( USProfileReportTest, VisitorRemoveTakesTheSubtree ) {
	this->mReport->BeginUpdate ();
	this->mReport->EnterEntry ( USHashedString ( "A" ));
	this->Zone ( "A1", 1 );
	this->mReport->LeaveEntry ( USHashedString ( "A" ), 0, 300 );
	this->Zone ( "B", 200 );
	this->mReport->EndUpdate ();

	// A1 is not visited: it goes with A before the visit would descend. The visit still carries on
	// to B.
	EXPECT_EQ ( this->Visit ( nullptr, "A" ), ( std::vector < std::string > { "1:A", "1:B" }));
	EXPECT_EQ ( this->mReport->GetRootEntry ()->mNumChildren, 1u );
	EXPECT_EQ ( this->mReport->GetEntryPoolSize (), 2u );
	EXPECT_EQ ( this->Visit (), ( std::vector < std::string > { "1:B" }));
}

TEST_F ( USProfileReportTest, ZeroHistoryValuesAreIgnored ) {
	// Zero durations stay out of the minimum and the mean: for A the mean is ( 10 + 30 ) / 2 = 20,
	// not 40 / 3.
	this->Update ({{ "A", 10 }, { "Z", 0 }});
	this->Update ({{ "A", 0 }, { "Z", 0 }});
	this->Update ({{ "A", 30 }, { "Z", 0 }});
	this->Visit ();

	USProfileEntry& a = *this->Find ( "A\0" );
	EXPECT_EQ ( a.mMin, 10u );
	EXPECT_EQ ( a.mMax, 30u );
	// One smoothing step from 0, although three updates passed, because smoothing happens on
	// visiting. The factor is 0.01f written out as a double; multiplying in double and narrowing
	// last is needed for exact equality.
	EXPECT_EQ ( a.mAverage, ( float )( 20.0 * 0.009999999776482582 ));

	USProfileEntry& z = *this->Find ( "Z\0" );
	// With no value to count, the minimum keeps its start value and the average stays 0 instead of
	// becoming 0 / 0.
	EXPECT_EQ ( z.mMin, 0xFFFFFFFFu );
	EXPECT_EQ ( z.mMax, 0u );
	EXPECT_EQ ( z.mAverage, 0.0f );
}

TEST_F ( USProfileReportTest, AverageIsSmoothedOncePerReadUpdate ) {
	this->Update ({{ "A", 100 }});
	this->Visit ();
	this->Visit ();                 // same update: no second smoothing step
	float first = ( float )( 100.0 * 0.009999999776482582 );
	EXPECT_EQ ( this->Find ( "A\0" )->mAverage, first );

	this->Update ({{ "A", 300 }});
	this->Visit ();
	// The mean of 100 and 300 enters with weight 0.01 and the old average stays with 0.99: about 2
	// + 0.99 = 2.99.
	EXPECT_EQ ( this->Find ( "A\0" )->mAverage, ( float )( 200.0 * 0.009999999776482582 + ( double )first * 0.9900000002235174 ));
}

TEST_F ( USProfileReportTest, SharesOfParentAndFrame ) {
	this->mReport->BeginUpdate ();
	this->mReport->EnterEntry ( USHashedString ( "A" ));
	this->Zone ( "B", 30 );
	this->mReport->LeaveEntry ( USHashedString ( "A" ), 0, 60 );
	this->Zone ( "C", 40 );
	this->mReport->EndUpdate ();
	this->Visit ();

	// The frame total is 30 + 60 + 40 = 130, as nested B counts again beside A.
	EXPECT_EQ ( this->Find ( "A\0" )->mShareOfFrame, 60.0f / 130.0f );
	// Shares of a parent are multiplied by a reciprocal, which can round differently from a
	// division, so the expected value is formed the same way. The parent of C is the root, whose
	// total is 130.
	EXPECT_EQ ( this->Find ( "A\0B\0" )->mShareOfParent, 30.0f * ( 1.0f / 60.0f ));
	EXPECT_EQ ( this->Find ( "C\0" )->mShareOfParent, 40.0f * ( 1.0f / 130.0f ));
}

TEST_F ( USProfileReportTest, SiblingsAreSortedByDescendingAverage ) {
	struct Case {
		std::vector < std::pair < const char*, u32 >> mZones;
		std::vector < std::string > mOrder;
	};
	// One case needs more than one exchange, one is a single swap, and one has equal averages,
	// which must keep the order of entering.
	const Case cases [] = {
		{{{ "five", 500 }, { "nine", 900 }, { "seven", 700 }}, { "1:nine", "1:seven", "1:five" }},
		{{{ "low", 100 }, { "high", 300 }}, { "1:high", "1:low" }},
		{{{ "x", 100 }, { "y", 100 }, { "z", 100 }}, { "1:x", "1:y", "1:z" }},
	};
	for ( const Case& c : cases ) {
		// A new report for each case, so that no entries of the last one join the order.
		this->mReport.reset ( NewReport ());
		this->mReport->BeginUpdate ();
		for ( const auto& zone : c.mZones ) this->Zone ( zone.first, zone.second );
		this->mReport->EndUpdate ();
		EXPECT_EQ ( this->Visit (), c.mOrder );
	}
}

TEST_F ( USProfileReportTest, SwappedEntriesTakeTheirChildrenAlong ) {
	this->mReport->BeginUpdate ();
	this->mReport->EnterEntry ( USHashedString ( "five" ));
	this->Zone ( "under five", 1 );
	this->mReport->LeaveEntry ( USHashedString ( "five" ), 0, 500 );
	this->Zone ( "nine", 900 );
	this->Zone ( "seven", 700 );
	this->mReport->EndUpdate ();

	EXPECT_EQ ( this->Visit (), ( std::vector < std::string > { "1:nine", "1:seven", "1:five", "2:under five" }));
	USProfileEntry* child = this->Find ( "five\0under five\0" );
	ASSERT_NE ( child, nullptr );
	// Find only follows child links downwards; the link back to the parent has to be right as well
	// after the swaps.
	EXPECT_EQ ( child->mParent->mName, USHashedString ( "five" ));
}

TEST_F ( USProfileReportTest, ProtocolMistakesAreReportedAndSurvived ) {
	AssertCapture asserts;
	this->mReport->BeginUpdate ();
	this->mReport->EnterEntry ( USHashedString ( "A" ));
	// The wrong name is reported, and A is the current entry at that time. "open" is then still
	// current when the update ends, which gives the second report.
	this->mReport->LeaveEntry ( USHashedString ( "B" ), 0, 5 );
	this->mReport->EnterEntry ( USHashedString ( "open" ));
	this->mReport->EndUpdate ();
	// These are the texts of the failed conditions, so renaming a variable in them changes what is
	// expected here.
	EXPECT_EQ ( asserts.Expressions (), ( std::vector < std::string > { "mCurrentEntry->mName == name", "mCurrentEntry == mRootEntry" }));

	// The next update begins at the root again, so A is found at the top level with one call.
	this->Update ({{ "A", 5 }});
	EXPECT_EQ ( this->Find ( "A\0" )->mCalls, 1u );
}

} // namespace
