#include "debugger/Src/DebugPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

//----------------------------------------------------------------//
// As the system's critical section: other threads wait while one holds the
// lock, and the holder may enter it again.
TEST ( DebugPlatformTest, ALockKeepsOthersOutAndLetsItsHolderIn ) {

	DebugLock* lock = CreateLock ();
	int counter = 0;
	std::vector < std::thread > threads;
	for ( int t = 0; t < 4; ++t ) {
		threads.emplace_back ([ & ] {
			for ( int i = 0; i < 10000; ++i ) {
				ScopedLock outer ( lock );
				ScopedLock inner ( lock );
				++counter;
			}
		});
	}
	for ( std::thread& thread : threads ) thread.join ();
	EXPECT_EQ ( counter, 40000 );

	Lock ( lock );
	std::atomic < bool > entered { false };
	std::thread other ([ & ] {
		ScopedLock held ( lock );
		entered = true;
	});
	std::this_thread::sleep_for ( std::chrono::milliseconds ( 50 ));
	EXPECT_FALSE ( entered );
	Unlock ( lock );
	other.join ();
	EXPECT_TRUE ( entered );
	DestroyLock ( lock );
}
