/*
 * Feeds hand-made updates of named, timed samples to a GPU profile report and reads back the tree
 * of entries it keeps. The fixture turns each sample into enter and leave calls between the begin
 * and the end of an update, and the tests then look entries up by name through the report's
 * visitor. The report carries state from one update to the next, such as averages, history and the
 * count of updates an entry was not seen in, so the order and number of updates in a test matter.
 */
#include "kgecore/profile/KGEGpuProfileReport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// One sample of an update: its path of names from the top, start and
// duration in microseconds.
struct Sample {
	// The duration belongs to the last name of the path; the names before it are only entered and
	// left around it.
	std::vector < const char* > mPath;
	u64                         mStart;
	u32                         mDuration;
};

//----------------------------------------------------------------//
class KGEGpuProfileReportTest : public testing::Test {
protected:

	KGEGpuProfileReport mReport;

	void Update ( const std::vector < Sample >& samples ) {
		mReport.BeginUpdate ();
		for ( const Sample& sample : samples ) {
			for ( const char* name : sample.mPath ) mReport.EnterEntry ( USHashedString ( name ));
			// Entries are left deepest first, the reverse of entering them. Each level gets the
			// sample's start, but only the deepest its duration and the others 0, so a parent's
			// own time stays 0 unless a sample ends at it.
			for ( size_t i = sample.mPath.size (); i-- > 0; ) {
				mReport.LeaveEntry ( USHashedString ( sample.mPath [ i ]), sample.mStart, i + 1 == sample.mPath.size () ? sample.mDuration : 0 );
			}
		}
		mReport.EndUpdate ();
	}

	// The entries by name (names are unique in these tests), in visiting order.
	std::vector < KGEGpuProfileEntry* > Visit () {
		std::vector < KGEGpuProfileEntry* > entries;
		// The lambda captures nothing, so the vector travels through the user data pointer.
		mReport.VisitEntries ([]( USProfileEntryBase& entry, void* userData ) -> u32 {
			static_cast < std::vector < KGEGpuProfileEntry* >* >( userData )->push_back ( static_cast < KGEGpuProfileEntry* >( &entry ));
			return USProfileReportBase::VISIT_CONTINUE;
		}, &entries );
		return entries;
	}

	// Gives null once the report has dropped the entry, which the removal test relies on.
	KGEGpuProfileEntry* Find ( const char* name ) {
		for ( KGEGpuProfileEntry* entry : this->Visit ()) {
			if ( entry->mName == USHashedString ( name )) return entry;
		}
		return nullptr;
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfileReportTest, TopLevelSamplesAreColouredFromTheirNameHash ) {

	USColorVec color = KGEGpuProfileReport::ColorOf ( 0x12345678 );
	EXPECT_FLOAT_EQ ( color.mR, 106.0f / 255.0f );
	EXPECT_FLOAT_EQ ( color.mG, 76.0f / 255.0f );
	EXPECT_FLOAT_EQ ( color.mB, 46.0f / 255.0f );
	EXPECT_FLOAT_EQ ( color.mA, 0.75f );

	// Children of a top-level entry take its colour.
	this->Update ({{{ "top", "child" }, 10, 5 }});
	KGEGpuProfileEntry* top = this->Find ( "top" );
	KGEGpuProfileEntry* child = this->Find ( "child" );
	USColorVec expected = KGEGpuProfileReport::ColorOf ( USHashedString ( "top" ).GetHash ());
	EXPECT_FLOAT_EQ ( top->mColor.mR, expected.mR );
	EXPECT_FLOAT_EQ ( child->mColor.mG, expected.mG );
	EXPECT_FLOAT_EQ ( child->mColor.mB, expected.mB );
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfileReportTest, AveragesAreSmoothedAndSiblingsSortedLargestFirst ) {

	this->Update ({{{ "small" }, 100, 100 }, {{ "large" }, 200, 1000 }});
	std::vector < KGEGpuProfileEntry* > entries = this->Visit ();
	ASSERT_EQ ( entries.size (), 2u );
	EXPECT_EQ ( entries [ 0 ]->mName, USHashedString ( "large" ));
	// The average starts from 0 and takes a hundredth of the new value: 0.01 x 1000 = 10 and 0.01
	// x 100 = 1.
	EXPECT_FLOAT_EQ ( entries [ 0 ]->mAverage, 10.0f );
	EXPECT_FLOAT_EQ ( entries [ 1 ]->mAverage, 1.0f );

	this->Update ({{{ "small" }, 100, 300 }, {{ "large" }, 400, 1000 }});
	KGEGpuProfileEntry* small = this->Find ( "small" );
	EXPECT_FLOAT_EQ ( this->Find ( "large" )->mAverage, 0.01f * 1000.0f + 0.99f * 10.0f );
	// The value blended in is 200, the mean of the samples 100 and 300, not the latest sample; the
	// result is 2 + 0.99 = 2.99.
	EXPECT_FLOAT_EQ ( small->mAverage, 0.01f * 200.0f + 0.99f * 1.0f );
	EXPECT_EQ ( small->mMin, 100u );
	EXPECT_EQ ( small->mMax, 300u );
	// The newest sample stands at index 0 of the history.
	EXPECT_EQ ( small->mHistory [ 0 ], 300u );
	EXPECT_EQ ( small->mHistory [ 1 ], 100u );
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfileReportTest, SharesAreOfTheParentAndOfTheFrameSpan ) {

	this->Update ({{{ "a", "x" }, 1000, 300 }, {{ "a", "y" }, 1300, 100 }, {{ "b" }, 1800, 200 }});
	KGEGpuProfileEntry* x = this->Find ( "x" );
	KGEGpuProfileEntry* y = this->Find ( "y" );
	KGEGpuProfileEntry* b = this->Find ( "b" );
	// The frame spans 1000 to 2000 (a start of 0 would read as none); "a"
	// has no time of its own here.
	EXPECT_FLOAT_EQ ( x->mShareOfFrame, 0.3f );
	// Starts are measured from the frame's first start: ( 1300 - 1000 ) / 1000 for "y" and ( 1800
	// - 1000 ) / 1000 for "b".
	EXPECT_FLOAT_EQ ( y->mStartInFrame, 0.3f );
	EXPECT_FLOAT_EQ ( b->mStartInFrame, 0.8f );
	EXPECT_FLOAT_EQ ( b->mShareOfFrame, 0.2f );
	// The parent "a" has a total of 0, and the share of such a parent reads as 0 instead of
	// dividing by it.
	EXPECT_FLOAT_EQ ( x->mShareOfParent, 0.0f );
	EXPECT_EQ ( x->mSamples, 1u );
	EXPECT_EQ ( mReport.GetSum (), 600u );
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfileReportTest, AnEntryUnseenFor32UpdatesIsRemoved ) {

	this->Update ({{{ "gone" }, 0, 50 }, {{ "stays" }, 50, 50 }});
	// 31 updates without "gone" are one short of the limit, so the entry must still be there.
	for ( int i = 0; i < 31; ++i ) this->Update ({{{ "stays" }, 0, 50 }});
	KGEGpuProfileEntry* gone = this->Find ( "gone" );
	ASSERT_NE ( gone, nullptr );
	// Updates that miss an entry add nothing to its history; had they pushed zeros, index 0 would
	// no longer hold 50.
	EXPECT_EQ ( gone->mHistory [ 0 ], 50u );
	EXPECT_EQ ( gone->mHistory [ 1 ], 0u );

	// The 32nd update without it removes the entry, and the pool shrinks to the one that is left.
	this->Update ({{{ "stays" }, 0, 50 }});
	EXPECT_EQ ( this->Find ( "gone" ), nullptr );
	EXPECT_NE ( this->Find ( "stays" ), nullptr );
	EXPECT_EQ ( mReport.GetEntryPoolSize (), 1u );
}

} // namespace
