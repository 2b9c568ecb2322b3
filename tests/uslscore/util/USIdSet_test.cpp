#include "uslscore/util/USIdSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

//----------------------------------------------------------------//
// Sets of ids that probe differently: neighbours, ids that differ only in
// the high bits, the ends of the range, repeats, and enough to double the
// table a few times. Each id inserted is found, and ids never inserted are
// not; a repeat is refused and not counted.
TEST ( USIdSet, HoldsExactlyTheIdsInserted ) {

	std::vector < s32 > many;
	for ( s32 i = 0; i < 1000; ++i ) many.push_back ( i * 7919 );

	const struct {
		const char*             mName;
		std::vector < s32 >     mIds;
		std::vector < s32 >     mAbsent;
		u32                     mSlots;
	} rows [] = {
		{ "empty",          {},                                     { 0, -1, 1 },           0 },
		{ "neighbours",     { 10, 11, 12, 13 },                     { 9, 14 },              64 },
		{ "high bits",      { 1 << 20, 2 << 20, 3 << 20, 1 << 30 }, { 0, 4 << 20 },         64 },
		{ "range ends",     { INT32_MIN, INT32_MAX, -1, 0 },        { 1, INT32_MIN + 1 },   64 },
		{ "repeats",        { 5, 5, -5, 5, -5 },                    { 0, 6 },               64 },
		{ "doublings",      many,                                   { 1, 7920, -7919 },     2048 },
	};
	for ( const auto& row : rows ) {
		USIdSet set;
		std::set < s32 > distinct;
		for ( s32 id : row.mIds ) {
			EXPECT_EQ ( set.Insert ( id ), distinct.insert ( id ).second ) << row.mName << ": " << id;
		}
		EXPECT_EQ ( set.GetCount (), ( u32 )distinct.size ()) << row.mName;
		EXPECT_EQ ( set.GetSlotCount (), row.mSlots ) << row.mName;
		for ( s32 id : row.mIds ) {
			EXPECT_TRUE ( set.Contains ( id )) << row.mName << ": " << id;
		}
		for ( s32 id : row.mAbsent ) {
			EXPECT_FALSE ( set.Contains ( id )) << row.mName << ": " << id;
		}

		set.Clear ();
		EXPECT_EQ ( set.GetCount (), 0u ) << row.mName;
		EXPECT_EQ ( set.GetSlotCount (), row.mSlots ) << row.mName << ": clearing keeps the slots";
		for ( s32 id : row.mIds ) {
			EXPECT_FALSE ( set.Contains ( id )) << row.mName << ": " << id << " after clearing";
		}
	}
}

} // namespace
