/*
 * Checks how coloured highlight ranges over a text are kept, applied to sprites and limited in
 * number. A table drives KGETextHighlights through sets and cuts, merging after each, and compares
 * the ranges as a string. A second test applies ranges to sprite records by their index. The last
 * goes through a KGETextBox, whose SetHighlight and ClearHighlight take a base and a length where
 * the class below takes a base and a top. Ranges are half-open: the top is the first index
 * outside.
 */
#include "kgecore/text/KGETextBox.h"
#include "kgecore/text/KGETextHighlights.h"
#include "support/LuaScriptFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The ranges as "base-top:colour" items.
std::string Ranges ( const KGETextHighlights& highlights ) {
	std::string out;
	for ( const KGETextHighlightRange& range : highlights.GetRanges ()) {
		out += ( out.empty () ? "" : " " ) + std::to_string ( range.mBase ) + "-" + std::to_string ( range.mTop ) + ":" + std::to_string ( range.mColor );
	}
	return out;
}

// For a cut the colour isn't read; the table writes 0 there.
struct Step {
	bool    mSet;       // else a cut
	u32     mBase;
	u32     mTop;
	u32     mColor;
};

struct Case {
	const char*         mName;
	std::vector < Step > mSteps;
	const char*         mRanges;
};

//----------------------------------------------------------------//
// Each step is followed by a merge, as the text box does.
TEST ( KGETextHighlights, KeepsRangesOrderedApartAndJoined ) {

	// A later set wins over what it covers: 3-6 in colour 2 over 0-9 in colour 1 leaves 0-3, 3-6
	// and 6-9. Neighbours join only when their colours match, as when 3-6 is set to colour 1 again
	// after a cut and 0-9 is whole.
	const Case cases [] = {
		{ "one range", {{ true, 2, 5, 1 }}, "2-5:1" },
		{ "ordered by base", {{ true, 6, 8, 1 }, { true, 0, 2, 2 }}, "0-2:2 6-8:1" },
		{ "touching, one colour", {{ true, 0, 3, 1 }, { true, 3, 6, 1 }}, "0-6:1" },
		{ "overlapping, one colour", {{ true, 0, 4, 1 }, { true, 2, 6, 1 }}, "0-6:1" },
		{ "touching, two colours", {{ true, 0, 3, 1 }, { true, 3, 6, 2 }}, "0-3:1 3-6:2" },
		{ "a colour over the middle", {{ true, 0, 9, 1 }, { true, 3, 6, 2 }}, "0-3:1 3-6:2 6-9:1" },
		{ "a cut splits", {{ true, 0, 9, 1 }, { false, 3, 6, 0 }}, "0-3:1 6-9:1" },
		{ "a cut trims both ends", {{ true, 0, 4, 1 }, { true, 6, 9, 2 }, { false, 2, 7, 0 }}, "0-2:1 7-9:2" },
		{ "a cut over ranges inside", {{ true, 2, 3, 1 }, { true, 4, 5, 2 }, { false, 0, 9, 0 }}, "" },
		{ "a cut past the ranges", {{ true, 2, 3, 1 }, { false, 5, 9, 0 }}, "2-3:1" },
		{ "the same colour again after a split", {{ true, 0, 9, 1 }, { false, 3, 6, 0 }, { true, 3, 6, 1 }}, "0-9:1" },
		{ "an empty range", {{ true, 4, 4, 1 }}, "" },
	};
	for ( const Case& test : cases ) {
		KGETextHighlights highlights;
		for ( const Step& step : test.mSteps ) {
			if ( step.mSet ) {
				highlights.AddHighlight ( step.mBase, step.mTop, step.mColor );
			}
			else {
				highlights.CutHighlight ( step.mBase, step.mTop );
			}
			highlights.MergeHighlights ();
		}
		EXPECT_EQ ( Ranges ( highlights ), test.mRanges ) << test.mName;
	}
}

//----------------------------------------------------------------//
TEST ( KGETextHighlights, MarksExactlyTheSpritesOfItsRanges ) {

	KGETextHighlights highlights;
	highlights.AddHighlight ( 2, 4, 7 );
	highlights.AddHighlight ( 9, 10, 8 );

	std::vector < KGETextSpriteRecord > sprites;
	// Each sprite starts out flagged and in colour 1, so the flag must also be taken off those
	// outside the ranges. Index 4 is the top of 2-4 and stays unmarked.
	for ( u32 index : { 0, 2, 3, 4, 9, 12 }) {
		sprites.push_back ( KGETextSpriteRecord { nullptr, nullptr, nullptr, index, 0.0f, 0.0f, 1.0f, 1, KGETextHighlights::FLAG_HIGHLIGHTED });
	}
	highlights.ApplyHighlights ( sprites );

	std::string marks;
	for ( const KGETextSpriteRecord& sprite : sprites ) {
		marks += ( sprite.mFlags & KGETextHighlights::FLAG_HIGHLIGHTED ) ? std::to_string ( sprite.mColor ) : "-";
	}
	EXPECT_EQ ( marks, "-77-8-" );
}

//----------------------------------------------------------------//
// A box holds a bounded number of ranges, so each change costs a bounded
// walk: a change past the limit is undone and logged, one that keeps the
// count or lowers it still works.
class KGETextHighlightsLimitTest : public LuaScriptFixture {};

TEST_F ( KGETextHighlightsLimitTest, ChangesBeyondTheMostRangesAreRefused ) {

	KGETextBox* box = new KGETextBox ();
	box->Retain ();
	const u32 most = ( u32 )KGETextHighlights::MAX_RANGES;
	// One index long at every even place: the gap of one between them keeps ranges of the same
	// colour from joining, so each call adds a range.
	for ( u32 i = 0; i < most; ++i ) {
		box->SetHighlight ( i * 2, 1, 1 );
	}
	ASSERT_EQ ( box->GetHighlights ().GetRanges ().size (), ( size_t )most );
	EXPECT_FALSE ( Logged ( "ranges" ));

	box->SetHighlight ( most * 2, 1, 1 );
	EXPECT_TRUE ( Logged ( "more than 4096 ranges" ));
	// Recolours 0-1 in place, so the count stays at the limit and the change is accepted.
	box->SetHighlight ( 0, 1, 2 );
	EXPECT_EQ ( box->GetHighlights ().GetRanges ().front ().mColor, 2u );
	// Covers 0-3, swallowing 0-1 and 2-3 into one range; 4-5 lies past a gap and stays apart, so
	// the count falls by one.
	box->SetHighlight ( 0, 3, 1 );
	EXPECT_EQ ( box->GetHighlights ().GetRanges ().size (), ( size_t )most - 1 );

	// A cut that would split a range at the limit is refused too.
	LuaReports::Lines ().clear ();
	// Fills the place just freed. Cutting 2 out of the middle of these 10 would leave two pieces,
	// one range more than allowed.
	box->SetHighlight ( most * 4 + 10, 10, 3 );
	ASSERT_EQ ( box->GetHighlights ().GetRanges ().size (), ( size_t )most );
	box->ClearHighlight ( most * 4 + 12, 2 );
	EXPECT_TRUE ( Logged ( "more than 4096 ranges" ));
	EXPECT_EQ ( box->GetHighlights ().GetRanges ().back ().mTop, most * 4 + 20 );
	box->Release ();
}

} // namespace
