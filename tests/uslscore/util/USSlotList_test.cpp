#include "uslscore/util/USSlotList.h"
#include "uslscore/math/USRand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Item {
	int     mId = 0;
	u32     mSlot = 0;
	bool    mIn = false;
};

struct ItemSlot {
	static u32& Of ( Item& item ) { return item.mSlot; }
};

typedef USSlotList < Item, ItemSlot > List;

//----------------------------------------------------------------//
// Fixed items by id, a list of them and what it should hold.
class USSlotListTest : public ::testing::Test {
protected:

	std::array < Item, 200 >    mItems;
	List                        mList;
	std::vector < int >         mModel;

	void SetUp () override {
		for ( size_t i = 0; i < mItems.size (); ++i ) {
			mItems [ i ].mId = ( int )i;
		}
	}

	void Append ( int id ) {
		mList.Append ( mItems [ id ]);
		mItems [ id ].mIn = true;
		mModel.push_back ( id );
	}

	void Remove ( int id ) {
		mList.Remove ( mItems [ id ]);
		mItems [ id ].mIn = false;
		mModel.erase ( std::find ( mModel.begin (), mModel.end (), id ));
	}

	// The ids in walk order.
	std::vector < int > Walked () {
		std::vector < int > ids;
		mList.Walk < true >([ & ]( Item& item ) { ids.push_back ( item.mId ); });
		return ids;
	}

	// "+3" appends item 3, "-3" removes it; "+10..19" and "-10..19" take a
	// range, "-10..19/2" every second of it.
	void Run ( const std::string& ops ) {
		std::istringstream words ( ops );
		std::string word;
		while ( words >> word ) {
			int first = 0, last = 0, step = 1;
			char dots = 0, slash = 0;
			std::istringstream range ( word.substr ( 1 ));
			range >> first;
			last = first;
			if ( range >> dots >> dots >> last ) {
				range >> slash >> step;
			}
			for ( int id = first; id <= last; id += step ) {
				if ( word [ 0 ] == '+' ) {
					this->Append ( id );
				}
				else {
					this->Remove ( id );
				}
			}
		}
	}
};

//----------------------------------------------------------------//
// Joins go to the back; leaving from the head, the middle or the back, in
// any number, keeps the order of the rest, and the slots the items keep
// still find them.
TEST_F ( USSlotListTest, TheOrderOfJoiningHoldsThroughAnyLeaves ) {

	struct Case {
		const char*     mWhat;
		const char*     mOps;
	};
	const Case cases [] = {
		{ "joins alone", "+0..4" },
		{ "the head, the middle and the back leave", "+0..5 -0 -3 -5" },
		{ "the head leaves again and again", "+0..9 -0..6 +10 -8" },
		{ "most leave from between others", "+0..99 -1..99/2 -50..98/4" },
		{ "the back leaves past earlier holes", "+0..9 -3..5 -9 -8 -7 -6 +20" },
		{ "everything leaves, then more join", "+0..19 -0..19 +30..34 -31" },
		{ "leaving in reverse order", "+0..39 -39 -38 -37 -36 -35 -0 -34 -1" },
		{ "one by one from the head with joins between", "+0..15 -0 +16 -1 +17 -2 +18 -3 +19 -4 -5 -6 -7 -8 -9 -10" },
	};
	for ( const Case& test : cases ) {
		mList.LetGo ([]( Item& item ) { item.mIn = false; });
		mModel.clear ();
		this->Run ( test.mOps );
		EXPECT_EQ ( this->Walked (), mModel ) << test.mWhat;
		EXPECT_EQ ( mList.Count (), mModel.size ()) << test.mWhat;
		// every item left can still leave by its slot
		std::vector < int > left = mModel;
		for ( int id : left ) {
			this->Remove ( id );
		}
		EXPECT_TRUE ( this->Walked ().empty ()) << test.mWhat;
		EXPECT_EQ ( mList.Count (), 0u ) << test.mWhat;
	}
}

//----------------------------------------------------------------//
// A visit may change the list it walks: an item leaving before its turn
// is not visited, one joining is visited at the back, the visited one may
// leave, and a walk inside a visit sees the list as it stands.
TEST_F ( USSlotListTest, AVisitMayChangeTheListItWalks ) {

	this->Run ( "+0..9 -2 -5" );
	std::vector < int > visited;
	std::vector < int > inner;
	mList.Walk < false >([ & ]( Item& item ) {
		visited.push_back ( item.mId );
		switch ( item.mId ) {
			case 0: this->Remove ( 0 ); break;          // itself
			case 1: this->Remove ( 7 ); break;          // one ahead
			case 3: this->Append ( 100 ); break;        // a join
			case 4: this->Remove ( 3 ); break;          // one behind
			case 8: inner = this->Walked (); break;
			case 100: this->Append ( 101 ); break;
		}
	});
	EXPECT_EQ ( visited, ( std::vector < int > { 0, 1, 3, 4, 6, 8, 9, 100, 101 }));
	EXPECT_EQ ( inner, ( std::vector < int > { 1, 4, 6, 8, 9, 100 }));
	EXPECT_EQ ( this->Walked (), mModel );
	EXPECT_EQ ( mModel, ( std::vector < int > { 1, 4, 6, 8, 9, 100, 101 }));
}

//----------------------------------------------------------------//
// The walk shows each item a few slots ahead of its turn, in order, and
// only items.
TEST_F ( USSlotListTest, AWalkShowsTheItemsAheadOfTheirTurn ) {

	this->Run ( "+0..29 -12 -13" );
	std::vector < int > ahead;
	mList.Walk < true >([]( Item& ) {}, [ & ]( Item& item ) { ahead.push_back ( item.mId ); });
	ASSERT_FALSE ( ahead.empty ());
	EXPECT_TRUE ( std::is_sorted ( ahead.begin (), ahead.end ()));
	EXPECT_GT ( ahead.front (), 0 );
	EXPECT_EQ ( std::count ( ahead.begin (), ahead.end (), 12 ), 0 );
}

//----------------------------------------------------------------//
// Letting go calls the release on every item still listed, once.
TEST_F ( USSlotListTest, LettingGoReleasesEveryItemOnce ) {

	this->Run ( "+0..19 -3 -19 -7..12" );
	std::vector < int > released;
	mList.LetGo ([ & ]( Item& item ) { released.push_back ( item.mId ); });
	EXPECT_EQ ( released, mModel );
	EXPECT_EQ ( mList.Count (), 0u );
	EXPECT_TRUE ( this->Walked ().empty ());
}

//----------------------------------------------------------------//
// Random joins, leaves and walks (some leaving and joining from their
// visits) against the model, walk by walk.
TEST_F ( USSlotListTest, RandomChangesKeepTheModelsOrder ) {

	USRand::Seed ( 17 );
	for ( int step = 0; step < 4000; ++step ) {
		int id = ( int )( USRand::Next () % mItems.size ());
		switch ( USRand::Next () % 7 ) {
			case 0: case 1: case 2:
				if ( !mItems [ id ].mIn ) this->Append ( id );
				break;
			case 3: case 4:
				if ( mItems [ id ].mIn ) this->Remove ( id );
				break;
			case 5:
				// the visits of one walk take out one id in five and
				// bring in one of another
				if ( id % 5 == step % 5 ) {
					id = ( id + 1 ) % ( int )mItems.size ();
				}
				mList.Walk < false >([ & ]( Item& item ) {
					if ( item.mId % 5 == step % 5 ) {
						this->Remove ( item.mId );
						if ( !mItems [ id ].mIn ) this->Append ( id );
					}
				});
				break;
			default:
				ASSERT_EQ ( this->Walked (), mModel ) << "step " << step;
				break;
		}
	}
	EXPECT_EQ ( this->Walked (), mModel );
}

} // namespace
