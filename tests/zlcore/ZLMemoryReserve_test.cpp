#include "support/FailingHeap.h"
#include "zlcore/ZLMemoryReserve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

//================================================================//
// LimitedHeap
//================================================================//
// A heap that counts what it gives out and refuses a block that would pass
// its limit, or that is larger than its largest free stretch (0: any size);
// each block keeps its size in front of it.
struct LimitedHeap {

	static size_t& Used () { static size_t used = 0; return used; }
	static size_t& Limit () { static size_t limit = 0; return limit; }
	static size_t& Stretch () { static size_t stretch = 0; return stretch; }

	static void* Take ( size_t bytes ) {
		if ( Used () + bytes > Limit ()) return nullptr;
		if ( Stretch () && bytes > Stretch ()) return nullptr;
		size_t* block = static_cast < size_t* >( malloc ( sizeof ( size_t ) + bytes ));
		if ( !block ) return nullptr;
		*block = bytes;
		Used () += bytes;
		return block + 1;
	}

	static void Give ( void* block ) {
		size_t* start = static_cast < size_t* >( block ) - 1;
		Used () -= *start;
		free ( start );
	}
};

const size_t RESERVE = 1000;
const size_t END = 500;
const size_t HEADROOM = 3000;

class ZLMemoryReserveTest : public ::testing::Test {
protected:

	void SetUp () override {
		LimitedHeap::Used () = 0;
		LimitedHeap::Stretch () = 0;
		LimitedHeap::Limit () = RESERVE + END + HEADROOM;
		ASSERT_TRUE ( ZLMemoryReserve::Install ( RESERVE, END, HEADROOM, LimitedHeap::Take, LimitedHeap::Give ));
	}

	void TearDown () override {
		ZLMemoryReserve::Uninstall ();
		EXPECT_EQ ( LimitedHeap::Used (), 0u );
	}
};

//----------------------------------------------------------------//
// Memory running out gives the first block back; once the garbage is
// collected it is taken back only with the headroom free beside it, which may
// lie in stretches far smaller than the whole. Without that room memory stays
// run out and the block given back, until room comes.
// The block kept for the end stays held all along.
TEST_F ( ZLMemoryReserveTest, TheBlockComesBackOnlyWithTheHeadroomFree ) {

	struct Case {
		const char*     mName;
		size_t          mTakenMeanwhile;    // by others, after the block was given back
		size_t          mStretch;           // the heap's largest free stretch, 0: any
		bool            mTakenBack;
	};
	const Case cases [] = {
		{ "all the room free", 0, 0, true },
		{ "the headroom free only in stretches of the block's size", 0, RESERVE, true },
		{ "the headroom short by a byte", 1, 0, false },
		{ "short by a byte, in stretches", 1, RESERVE, false },
		{ "not even the block's room", HEADROOM + 1, 0, false },
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.mName );
		LimitedHeap::Stretch () = 0;
		EXPECT_TRUE ( ZLMemoryReserve::IsHeld ());
		EXPECT_FALSE ( ZLMemoryReserve::HasRunOut ());
		EXPECT_TRUE ( ZLMemoryReserve::TakeBack ()) << "nothing ran out: nothing to do";

		ZLMemoryReserve::RanOut ();
		EXPECT_TRUE ( ZLMemoryReserve::HasRunOut ());
		EXPECT_FALSE ( ZLMemoryReserve::IsHeld ());
		EXPECT_EQ ( LimitedHeap::Used (), END );

		void* others = c.mTakenMeanwhile ? LimitedHeap::Take ( c.mTakenMeanwhile ) : nullptr;
		LimitedHeap::Stretch () = c.mStretch;
		EXPECT_EQ ( ZLMemoryReserve::TakeBack (), c.mTakenBack );
		EXPECT_EQ ( ZLMemoryReserve::HasRunOut (), !c.mTakenBack );
		EXPECT_EQ ( ZLMemoryReserve::IsHeld (), c.mTakenBack );
		EXPECT_EQ ( LimitedHeap::Used (), END + c.mTakenMeanwhile + ( c.mTakenBack ? RESERVE : 0 ));
		if ( others ) {
			LimitedHeap::Give ( others );
			EXPECT_TRUE ( ZLMemoryReserve::TakeBack ()) << "room came";
		}
	}
}

//----------------------------------------------------------------//
// The block kept for the end goes only when the program cannot go on,
// whatever took the room of the first one meanwhile.
TEST_F ( ZLMemoryReserveTest, TheEndBlockGoesOnlyAtTheEnd ) {

	ZLMemoryReserve::RanOut ();
	void* others = LimitedHeap::Take ( RESERVE + HEADROOM );
	ASSERT_NE ( others, nullptr );
	EXPECT_FALSE ( ZLMemoryReserve::TakeBack ());
	EXPECT_EQ ( LimitedHeap::Used (), END + RESERVE + HEADROOM );

	ZLMemoryReserve::GiveEndBack ();
	EXPECT_EQ ( LimitedHeap::Used (), RESERVE + HEADROOM );
	LimitedHeap::Give ( others );
}

//----------------------------------------------------------------//
// As the C++ new-handler: the first failure gives the block back for operator
// new to try again; with none left the failure is std::bad_alloc.
TEST_F ( ZLMemoryReserveTest, TheNewHandlerGivesTheBlockOnceThenThrows ) {

	ZLMemoryReserve::OnNewFailed ();
	EXPECT_TRUE ( ZLMemoryReserve::HasRunOut ());
	EXPECT_FALSE ( ZLMemoryReserve::IsHeld ());
	EXPECT_THROW ( ZLMemoryReserve::OnNewFailed (), std::bad_alloc );
	EXPECT_TRUE ( ZLMemoryReserve::TakeBack ());
}

//----------------------------------------------------------------//
// The new-handler's turn marks the innermost call scope open on the thread,
// once, and only when it gave the block: outside any scope, or with the
// block already given, nothing is marked.
TEST_F ( ZLMemoryReserveTest, TheNewHandlerMarksTheInnermostCallThatTookTheBlock ) {

	ZLMemoryReserve::OnNewFailed ();
	{
		ZLMemoryReserve::CallScope outer;
		EXPECT_FALSE ( outer.TookBlock ()) << "given outside any call";
		EXPECT_THROW ( ZLMemoryReserve::OnNewFailed (), std::bad_alloc );
		EXPECT_FALSE ( outer.TookBlock ()) << "no block to take";
		ASSERT_TRUE ( ZLMemoryReserve::TakeBack ());
		{
			ZLMemoryReserve::CallScope inner;
			ZLMemoryReserve::OnNewFailed ();
		}
		EXPECT_FALSE ( outer.TookBlock ()) << "the inner call's";
		ASSERT_TRUE ( ZLMemoryReserve::TakeBack ());
		ZLMemoryReserve::OnNewFailed ();
		EXPECT_TRUE ( outer.TookBlock ());
		EXPECT_FALSE ( outer.TookBlock ()) << "heard once";
	}
	ZLMemoryReserve::CallScope later;
	EXPECT_FALSE ( later.TookBlock ());
	EXPECT_TRUE ( ZLMemoryReserve::TakeBack ());
}

//----------------------------------------------------------------//
// Without a reserve, memory running out is still said and heard; there is
// nothing to take back, so the program goes on.
TEST ( ZLMemoryReserve, WithoutAReserveMemoryRunningOutIsStillHeard ) {

	ZLMemoryReserve::Uninstall ();
	ZLMemoryReserve::RanOut ();
	EXPECT_TRUE ( ZLMemoryReserve::HasRunOut ());
	EXPECT_TRUE ( ZLMemoryReserve::TakeBack ());
	EXPECT_FALSE ( ZLMemoryReserve::HasRunOut ());
	EXPECT_THROW ( ZLMemoryReserve::OnNewFailed (), std::bad_alloc );
	ZLMemoryReserve::Uninstall ();
}

//----------------------------------------------------------------//
// Installed as the new-handler: an operator new the heap refuses has the
// block given back and tries again, and the object is made; one that no heap
// can serve ends in std::bad_alloc, or null for the nothrow form, with the
// block given back all the same.
TEST_F ( ZLMemoryReserveTest, OperatorNewTriesAgainWithTheBlockGivenBack ) {

	bool refusable = FailingHeap::Works ();
	struct Handler {
		std::new_handler mKept = std::set_new_handler ( ZLMemoryReserve::OnNewFailed );
		~Handler () { std::set_new_handler ( mKept ); }
	} handler;

	if ( refusable ) {
		// called by name: a new-expression's block may be left out
		FailingHeap refusing ( 12347 );
		::operator delete ( ::operator new ( 12347 ));
		EXPECT_TRUE ( refusing.Failed ());
		EXPECT_TRUE ( ZLMemoryReserve::HasRunOut ());
		EXPECT_FALSE ( ZLMemoryReserve::IsHeld ());
		EXPECT_TRUE ( ZLMemoryReserve::TakeBack ());
	}

	// past what any aligned block can hold: refused before the heap is asked
	volatile size_t impossible = SIZE_MAX - 8;
	EXPECT_THROW ( ::operator delete ( ::operator new ( impossible, std::align_val_t ( 64 )), std::align_val_t ( 64 )), std::bad_alloc );
	EXPECT_TRUE ( ZLMemoryReserve::HasRunOut ());
	EXPECT_FALSE ( ZLMemoryReserve::IsHeld ());
	EXPECT_EQ ( ::operator new ( impossible, std::align_val_t ( 64 ), std::nothrow ), nullptr );
}

} // namespace
