#include "uslscore/thread/USMutex.h"
#include "uslscore/thread/USThread.h"

#include <gtest/gtest.h>

namespace {

// Two threads increment a plain counter many times under the mutex, and check
// that nobody else is inside while they are.
struct Shared {
	USMutex     mMutex;
	int         mInside = 0;
	int         mCount = 0;
	bool        mOverlap = false;

	static void Main ( void* param, USThread& ) {
		Shared& shared = *static_cast < Shared* >( param );
		for ( int i = 0; i < 20000; ++i ) {
			shared.mMutex.Lock ();
			shared.mOverlap |= ( ++shared.mInside != 1 );
			++shared.mCount;
			--shared.mInside;
			shared.mMutex.Unlock ();
		}
	}
};

TEST ( USMutex, NeverLetsTwoThreadsHoldIt ) {
	Shared shared;
	USThread first;
	USThread second;
	first.Start ( Shared::Main, &shared, 0 );
	second.Start ( Shared::Main, &shared, 0 );
	first.Join ();
	second.Join ();
	EXPECT_EQ ( shared.mCount, 40000 );
	EXPECT_FALSE ( shared.mOverlap );
}

TEST ( USMutex, IsRecursiveForItsHolder ) {
	Shared shared;
	shared.mMutex.Lock ();
	shared.mMutex.Lock ();
	shared.mMutex.Unlock ();
	shared.mMutex.Unlock ();

	USThread other;                 // would block forever if a lock were left held
	other.Start ( Shared::Main, &shared, 0 );
	other.Join ();
	EXPECT_EQ ( shared.mCount, 20000 );
}

} // namespace
