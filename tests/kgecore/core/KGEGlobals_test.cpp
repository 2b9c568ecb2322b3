/*
 * Creates and deletes contexts of global objects and checks lookup, slot growth, the order of
 * destruction and the cached lookup. Small classes write to the shared sLog as they are finalized
 * or destroyed, and the tests compare the whole log at the end. Lookups go to the current context,
 * which Create sets and SetCurrent changes.
 */
#include "kgecore/core/KGEGlobals.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector < std::string > sLog;

template < int ID >
struct Global : public virtual KGEObject {
	Global () { RTTI_BEGIN RTTI_EXTEND ( KGEObject ) RTTI_END }
	// The word self would mean that the slot still pointed to an object already being destroyed.
	// The expected log has none, so the slot must be emptied before the release.
	~Global () override {
		// A global being destroyed still finds the globals made before it.
		sLog.push_back ( "release " + std::to_string ( ID )
			+ ( KGEGlobals::Has < Global < ID >>() ? " self" : "" )
			+ ( KGEGlobals::Has < Global < 1 >>() ? " sees1" : "" ));
	}
};

// The word all says that global 3 could still be found, which shows finalizers running before the
// first release.
struct Listener : public KGEGlobalsFinalizer {
	void OnGlobalsFinalize () override {
		sLog.push_back ( std::string ( "finalize" ) + ( KGEGlobals::Has < Global < 3 >>() ? " all" : "" ));
	}
};

// Owning the finalizer as a member means it is constructed while a context is current, which its
// constructor requires.
struct Holder : public virtual KGEObject {
	Listener mListener;
};

class KGEGlobalsTest : public ::testing::Test {
protected:
	// Deleting the contexts in TearDown can write to the log once more, so it is cleared before a
	// test starts.
	void SetUp () override { sLog.clear (); }
	void TearDown () override { KGEGlobalsRegistry::DeleteAll (); }
};

TEST_F ( KGEGlobalsTest, GetOrCreateRetainsOnceAndFindsAgain ) {
	KGEGlobalsRegistry::Create ();
	EXPECT_FALSE ( KGEGlobals::Has < Global < 1 >>());
	Global < 1 >* global = KGEGlobals::GetOrCreate < Global < 1 >>();
	EXPECT_EQ ( global->GetRefCount (), 1u );
	EXPECT_EQ ( KGEGlobals::GetOrCreateChecked < Global < 1 >>(), global );
	EXPECT_EQ ( KGEGlobals::Get < Global < 1 >>(), global );
	EXPECT_EQ ( global->GetRefCount (), 1u );
}

TEST_F ( KGEGlobalsTest, MissingGlobalAssertsAndAnswersNull ) {
	KGEGlobalsRegistry::Create ();
	AssertCapture capture;
	EXPECT_EQ ( KGEGlobals::Get < Global < 9 >>(), nullptr );
	EXPECT_EQ ( capture.Expressions (), std::vector < std::string > ({ "global" }));
}

TEST_F ( KGEGlobalsTest, FindBeyondTheSlotsDoesNotGrow ) {
	KGEGlobals* globals = KGEGlobalsRegistry::Create ();
	EXPECT_EQ ( KGEGlobals::Find < Global < 10 >>(), nullptr );
	EXPECT_FALSE ( KGEGlobals::Has < Global < 11 >>());
	EXPECT_EQ ( globals->CountSlots (), 0u );
}

// Fresh classes take consecutive indices. Indices are the process's, given
// at first use, so which ones they take depends on the tests run before.
template < int ID > struct Indexed : public virtual KGEObject {};

struct IndexedEntry {
	u32     mIndex;
	void*   ( *mCreate )();
	bool    ( *mHas )();
};

// Lambdas without captures turn into plain function pointers, so that different classes fit into
// one table searched at run time. Braces evaluate from left to right, which hands out fresh
// indices in the order of I.
template < size_t... I >
std::vector < IndexedEntry > MakeIndexed ( std::index_sequence < I... >) {
	return {{ KGEGlobals::TypeIndex < Indexed < I >>(),
		[]() -> void* { return KGEGlobals::GetOrCreate < Indexed < I >>(); },
		[]() { return KGEGlobals::Has < Indexed < I >>(); }}... };
}

// An empty array grows to the smallest multiple of 32 above index + 1: index
// 40 to 64. Of 48 fresh classes one lies as far past a multiple of 32 as 40
// does, whatever indices they take.
TEST_F ( KGEGlobalsTest, AnIndexGrowsAnEmptyArrayToTheChunkAboveIt ) {
	KGEGlobals* globals = KGEGlobalsRegistry::Create ();
	std::vector < IndexedEntry > indexed = MakeIndexed ( std::make_index_sequence < 48 >());
	auto like40 = std::find_if ( indexed.begin (), indexed.end (), []( const IndexedEntry& entry ) { return entry.mIndex % 32 == 40 % 32; });
	ASSERT_NE ( like40, indexed.end ());
	ASSERT_NE ( like40->mCreate (), nullptr );
	// Index 72 gives 72 - 40 + 64 = 96, the multiple of 32 above 73. Index 8 works too: 8 - 40
	// wraps below zero in unsigned arithmetic, and adding 64 brings it back to 32.
	EXPECT_EQ ( globals->CountSlots (), like40->mIndex - 40 + 64 );
	// One class was created, so the other 47 must answer false, whether their index lies inside
	// the array or past its end.
	for ( const IndexedEntry& entry : indexed ) {
		EXPECT_EQ ( entry.mHas (), entry.mIndex == like40->mIndex ) << entry.mIndex;
	}
}

TEST_F ( KGEGlobalsTest, DestructionFinalizesThenReleasesHighestIndexFirst ) {
	KGEGlobals* globals = KGEGlobalsRegistry::Create ();
	// The creation order 1, Holder, 2, 3 is meant to give rising indices. Release then runs
	// backwards, and sees1 on 3 and 2 shows global 1 outliving both.
	KGEGlobals::GetOrCreate < Global < 1 >>();
	KGEGlobals::GetOrCreate < Holder >();
	KGEGlobals::GetOrCreate < Global < 2 >>();
	KGEGlobals::GetOrCreate < Global < 3 >>();
	KGEGlobalsRegistry::Delete ( globals );
	EXPECT_EQ ( sLog, std::vector < std::string > ({
		"finalize all", "release 3 sees1", "release 2 sees1", "release 1" }));
	EXPECT_EQ ( KGEGlobalsRegistry::GetCurrent (), nullptr );
}

TEST_F ( KGEGlobalsTest, DeletingAnotherContextKeepsTheCurrentOne ) {
	KGEGlobals* first = KGEGlobalsRegistry::Create ();
	KGEGlobals* second = KGEGlobalsRegistry::Create ();
	EXPECT_EQ ( KGEGlobalsRegistry::GetCurrent (), second );
	KGEGlobalsRegistry::Delete ( first );
	EXPECT_EQ ( KGEGlobalsRegistry::GetCurrent (), second );
	KGEGlobalsRegistry::Delete ( second );
	EXPECT_EQ ( KGEGlobalsRegistry::GetCurrent (), nullptr );
}

TEST_F ( KGEGlobalsTest, ContextsKeepTheirOwnGlobals ) {
	KGEGlobals* first = KGEGlobalsRegistry::Create ();
	Global < 1 >* inFirst = KGEGlobals::GetOrCreate < Global < 1 >>();
	KGEGlobalsRegistry::Create ();
	EXPECT_FALSE ( KGEGlobals::Has < Global < 1 >>());
	KGEGlobalsRegistry::SetCurrent ( first );
	EXPECT_EQ ( KGEGlobals::Find < Global < 1 >>(), inFirst );
}

// A global kept in a cache entry (the entry a context without a node manager
// leaves free); it logs what the cached and the slot lookups answer.
struct Cached : public virtual KGEObject {
	static constexpr u32 GLOBALS_CACHE_ENTRY = KGEGlobals::CACHE_NODE_MGR;
	Cached () { RTTI_BEGIN RTTI_EXTEND ( KGEObject ) RTTI_END }
	~Cached () override { sLog.push_back ( Lookups ( "release cached" )); }
	// Asks through the cache and through the slot. MISMATCH would show a cache entry that has
	// fallen out of step with the current context.
	static std::string Lookups ( const char* event ) {
		Cached* cached = KGEGlobals::FindCached < Cached >();
		return std::string ( event ) + ( cached ? " cached" : "" ) + ( cached == KGEGlobals::Find < Cached >() ? "" : " MISMATCH" );
	}
};

// Made before Cached and released after it, so its log line shows whether the cache entry was
// emptied along with the slot.
struct CachedWatcher : public virtual KGEObject {
	~CachedWatcher () override { sLog.push_back ( Cached::Lookups ( "release watcher" )); }
};

TEST_F ( KGEGlobalsTest, CachedLookupAnswersAsTheSlotDoes ) {
	KGEGlobals* first = KGEGlobalsRegistry::Create ();
	KGEGlobals::GetOrCreate < CachedWatcher >();
	sLog.push_back ( Cached::Lookups ( "before" ));
	Cached* cached = KGEGlobals::GetOrCreate < Cached >();
	EXPECT_EQ ( KGEGlobals::FindCached < Cached >(), cached );
	KGEGlobalsRegistry::Create ();
	sLog.push_back ( Cached::Lookups ( "other context" ));
	KGEGlobalsRegistry::SetCurrent ( nullptr );
	sLog.push_back ( Cached::Lookups ( "no context" ));
	KGEGlobalsRegistry::SetCurrent ( first );
	sLog.push_back ( Cached::Lookups ( "back" ));
	// The expected 'release cached' carries no second cached: the object can no longer be found by
	// the time its destructor runs.
	KGEGlobalsRegistry::Delete ( first );
	EXPECT_EQ ( sLog, std::vector < std::string > ({
		"before", "other context", "no context", "back cached", "release cached", "release watcher" }));
}

TEST_F ( KGEGlobalsTest, FinalizerWithoutContextAsserts ) {
	AssertCapture capture;
	{
		// No context exists, as TearDown deletes those of earlier tests. Constructor and
		// destructor assert once each, which gives the two entries.
		Listener orphan;
	}
	EXPECT_EQ ( capture.Expressions (), std::vector < std::string > ({ "globals", "globals" }));
	EXPECT_EQ ( KGEGlobals::GetOrCreate < Global < 1 >>(), nullptr );
}

} // namespace
