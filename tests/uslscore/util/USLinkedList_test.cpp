/*
 * Checks that a node belongs to at most one list at a time, and that pushing, popping, clearing or
 * destroying it keeps the lists' counts right.
 */
#include "uslscore/util/USLinkedList.h"

#include <gtest/gtest.h>

namespace {

typedef USLinkedList < int > List;

TEST ( USLinkedList, PushingMovesANodeBetweenLists ) {
	List first;
	List second;
	List::Node a ( 1 );
	List::Node b ( 2 );
	first.PushBack ( a );
	first.PushBack ( b );
	second.PushBack ( a );

	EXPECT_EQ ( first.Count (), 1u );
	EXPECT_EQ ( second.Count (), 1u );
	EXPECT_EQ ( a.GetList (), &second );

	first.Remove ( a );                 // not its list: nothing happens
	EXPECT_EQ ( second.Count (), 1u );
	EXPECT_EQ ( first.PopFront ()->Item (), 2 );
	EXPECT_TRUE ( first.IsEmpty ());
}

TEST ( USLinkedList, DestroyedNodeLeavesItsListAndClearDetaches ) {
	List list;
	List::Node kept ( 1 );
	{
		// The inner scope destroys this node while the list is still alive, so the count of 1
		// below depends on its destructor unlinking it.
		List::Node gone ( 2 );
		list.PushBack ( kept );
		list.PushBack ( gone );
	}
	EXPECT_EQ ( list.Count (), 1u );
	EXPECT_EQ ( list.PopFront (), &kept );

	list.PushBack ( kept );
	list.Clear ();
	EXPECT_TRUE ( list.IsEmpty ());
	EXPECT_EQ ( kept.GetList (), nullptr );
}

} // namespace
