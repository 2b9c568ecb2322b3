/*
 * Checks the tlsf allocator on pools over separate memory, then zl_malloc and its relatives while
 * such a pool is installed for the whole process. The first group takes its pools from Make and
 * judges them by tlsf_check_heap, which answers 0 for a sound heap, and by Blocks, which collects
 * the heap's blocks through a walk callback. The second group creates a pool, installs it,
 * allocates, uninstalls it and destroys it last, since the checks still read its memory.
 */
#include "support/AssertCapture.h"
#include "zlcore/zl_mem.h"
#include "zlcore/zl_tlsf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct BlockInfo {
	void*   mPtr;
	size_t  mSize;
	bool    mUsed;
};

// The walk passes its user pointer through unchanged, which is how the vector in Blocks reaches
// this callback.
void Collect ( void* ptr, size_t size, int used, void* user ) {
	static_cast < std::vector < BlockInfo >* >( user )->push_back ({ ptr, size, used != 0 });
}

std::vector < BlockInfo > Blocks ( tlsf_t tlsf ) {
	std::vector < BlockInfo > blocks;
	tlsf_walk_heap ( tlsf, Collect, &blocks );
	return blocks;
}

// A pool over memory of its own, aligned as the C runtime aligns on x86_64.
class TlsfPool : public ::testing::Test {
protected:
	// Holds the memory even when tlsf_create refuses it, so the destructor releases it in either
	// case, and one test may make several pools.
	std::vector < char* > mMemory;

	tlsf_t Make ( size_t bytes ) {
		// The allocation is rounded up to a multiple of 16, but tlsf_create is told the exact
		// size: for 6335 bytes, 6336 are allocated and the pool is still refused.
		char* memory = static_cast < char* >( aligned_alloc ( TLSF_ALIGN_SIZE, ( bytes + 15 ) & ~( size_t )15 ));
		this->mMemory.push_back ( memory );
		return tlsf_create ( memory, bytes );
	}

	~TlsfPool () override {
		for ( char* memory : this->mMemory ) free ( memory );
	}
};

//================================================================//
// figures
//================================================================//

TEST_F ( TlsfPool, SixtyFourBitFigures ) {
	EXPECT_EQ ( TLSF_ALIGN_SIZE, 16u );
	EXPECT_EQ ( TLSF_BLOCK_OVERHEAD, 16u );
	EXPECT_EQ ( TLSF_BLOCK_SIZE_MIN, 16u );
	EXPECT_EQ ( TLSF_BLOCK_SIZE_MAX, 4294967280u );
	// The limits are the overhead plus a block limit: 6320 + 16 = 6336, and 6320 + 4294967280 =
	// 4294973600.
	EXPECT_EQ ( tlsf_pool_overhead (), 6320u );
	EXPECT_EQ ( tlsf_pool_size_min (), 6336u );
	EXPECT_EQ ( tlsf_pool_size_max (), 4294973600u );
}

TEST_F ( TlsfPool, SmallestPoolHoldsOneSmallestBlock ) {
	const size_t smallest = tlsf_pool_size_min ();

	testing::internal::CaptureStdout ();
	EXPECT_EQ ( this->Make ( smallest - 1 ), nullptr );
	EXPECT_EQ ( testing::internal::GetCapturedStdout (),
		"tlsf_create: Pool size must be between 6336 and 4294973600 bytes.\n" );

	tlsf_t tlsf = this->Make ( smallest );
	ASSERT_NE ( tlsf, nullptr );
	EXPECT_EQ ( tlsf_check_heap ( tlsf ), 0 );
	void* only = tlsf_malloc ( tlsf, 16 );
	EXPECT_NE ( only, nullptr );
	// The single 16-byte block is taken, so even one byte finds no room.
	EXPECT_EQ ( tlsf_malloc ( tlsf, 1 ), nullptr );
	tlsf_free ( tlsf, only );
	EXPECT_EQ ( tlsf_check_heap ( tlsf ), 0 );
}

TEST_F ( TlsfPool, SizeTooLargeIsRefusedBeforeTouchingMemory ) {
	testing::internal::CaptureStdout ();
	// The null memory would crash if it were written to, so the size has to be refused first.
	EXPECT_EQ ( tlsf_create ( nullptr, tlsf_pool_size_max () + TLSF_ALIGN_SIZE ), nullptr );
	EXPECT_NE ( testing::internal::GetCapturedStdout ().find ( "Pool size must be between" ), std::string::npos );
	EXPECT_EQ ( zl_tlsf_create_pool ( 100 ), nullptr );
}

//================================================================//
// allocation
//================================================================//

TEST_F ( TlsfPool, RequestsAreRoundedToAlignedBlocks ) {
	tlsf_t tlsf = this->Make ( 1 << 16 );
	// Blocks are the request rounded up to a multiple of 16 and no larger: 513 becomes 33 * 16 =
	// 528.
	struct { size_t mRequest; size_t mBlock; } cases [] = {
		{ 1, 16 }, { 16, 16 }, { 17, 32 }, { 511, 512 }, { 513, 528 }, { 5000, 5008 },
	};
	for ( auto& c : cases ) {
		void* ptr = tlsf_malloc ( tlsf, c.mRequest );
		ASSERT_NE ( ptr, nullptr ) << c.mRequest;
		EXPECT_EQ ( reinterpret_cast < uintptr_t >( ptr ) % 16, 0u );
		EXPECT_EQ ( tlsf_block_size ( ptr ), c.mBlock ) << c.mRequest;
		// Filling the requested bytes lets the heap check below notice a block that overlaps the
		// allocator's own data.
		memset ( ptr, 0xAB, c.mRequest );
	}
	EXPECT_EQ ( tlsf_check_heap ( tlsf ), 0 );
}

TEST_F ( TlsfPool, ImpossibleSizesAnswerNull ) {
	tlsf_t tlsf = this->Make ( 1 << 16 );
	// Each size fails in its own way: the second rounds up to the largest block, which this pool
	// cannot hold, the third is past that limit, 1 << 32 would turn into 0 in 32 bits, and
	// SIZE_MAX would wrap to 0 when rounded up.
	size_t sizes [] = { 0, TLSF_BLOCK_SIZE_MAX - 1, TLSF_BLOCK_SIZE_MAX + 1, ( size_t )1 << 32, SIZE_MAX };
	for ( size_t size : sizes ) {
		EXPECT_EQ ( tlsf_malloc ( tlsf, size ), nullptr ) << size;
		EXPECT_EQ ( tlsf_memalign ( tlsf, 64, size ), nullptr ) << size;
	}
	EXPECT_EQ ( tlsf_check_heap ( tlsf ), 0 );
}

TEST_F ( TlsfPool, ExhaustionAnswersNullAndRecovers ) {
	tlsf_t tlsf = this->Make ( 1 << 16 );
	std::vector < void* > blocks;
	while ( void* ptr = tlsf_malloc ( tlsf, 100 )) blocks.push_back ( ptr );
	// A request of 100 takes 112 bytes plus 16 of overhead, so the 59216 bytes left after the pool
	// overhead hold at most 462 blocks.
	EXPECT_GT ( blocks.size (), 400u );
	EXPECT_EQ ( tlsf_malloc ( tlsf, 100 ), nullptr );
	EXPECT_EQ ( tlsf_check_heap ( tlsf ), 0 );

	// A failed realloc must leave the old block valid: it is written to next and freed with the
	// others.
	void* grown = tlsf_realloc ( tlsf, blocks.front (), 4096 );
	EXPECT_EQ ( grown, nullptr );
	memset ( blocks.front (), 1, 100 );

	for ( void* ptr : blocks ) tlsf_free ( tlsf, ptr );
	EXPECT_EQ ( Blocks ( tlsf ).size (), 1u );
	// Most of the pool in one piece, which is available only if the freed blocks have merged.
	EXPECT_NE ( tlsf_malloc ( tlsf, 50000 ), nullptr );
}

TEST_F ( TlsfPool, FreeingNeighboursInAnyOrderLeavesOneFreeBlock ) {
	int orders [][ 3 ] = {{ 0, 1, 2 }, { 0, 2, 1 }, { 1, 0, 2 }, { 1, 2, 0 }, { 2, 0, 1 }, { 2, 1, 0 }};
	for ( auto& order : orders ) {
		tlsf_t tlsf = this->Make ( 1 << 14 );
		void* fence = nullptr;
		void* blocks [ 3 ];
		for ( void*& ptr : blocks ) ptr = tlsf_malloc ( tlsf, 64 );
		// The fence stays in use and keeps the third block from merging with the free rest of the
		// pool. That gives the three entries below: merged block, fence, rest.
		fence = tlsf_malloc ( tlsf, 64 );
		for ( int i : order ) tlsf_free ( tlsf, blocks [ i ]);

		std::vector < BlockInfo > after = Blocks ( tlsf );
		ASSERT_EQ ( after.size (), 3u );
		EXPECT_EQ ( after [ 0 ].mPtr, blocks [ 0 ]);
		EXPECT_FALSE ( after [ 0 ].mUsed );
		// Merging turns the overhead of the second and third block into usable space: 192 + 32 =
		// 224 bytes.
		EXPECT_EQ ( after [ 0 ].mSize, 3 * 64 + 2 * TLSF_BLOCK_OVERHEAD );
		EXPECT_EQ ( after [ 1 ].mPtr, fence );
		EXPECT_EQ ( tlsf_check_heap ( tlsf ), 0 );
	}
}

TEST_F ( TlsfPool, ReallocGrowsInPlaceIntoFollowingFreeMemory ) {
	tlsf_t tlsf = this->Make ( 1 << 16 );
	void* first = tlsf_malloc ( tlsf, 100 );
	char* last = static_cast < char* >( tlsf_malloc ( tlsf, 100 ));
	strcpy ( last, "kept" );
	// Nothing but free memory follows the last block, so it can grow, and later shrink, without
	// changing its address.
	EXPECT_EQ ( tlsf_realloc ( tlsf, last, 3000 ), last );
	EXPECT_GE ( tlsf_block_size ( last ), 3000u );
	EXPECT_STREQ ( last, "kept" );
	EXPECT_EQ ( tlsf_realloc ( tlsf, last, 20 ), last );
	EXPECT_EQ ( tlsf_check_heap ( tlsf ), 0 );

	// With no room after it, the block moves and keeps its bytes.
	char* moved = static_cast < char* >( tlsf_realloc ( tlsf, first, 500 ));
	// The block after the first one is still in use, so its 112 bytes cannot stretch to 500 where
	// they are.
	EXPECT_NE ( moved, first );
	EXPECT_EQ ( tlsf_realloc ( tlsf, moved, 0 ), nullptr );
	EXPECT_EQ ( tlsf_check_heap ( tlsf ), 0 );
}

TEST_F ( TlsfPool, MemalignHonoursLargeAlignments ) {
	tlsf_t tlsf = this->Make ( 1 << 16 );
	std::vector < void* > blocks;
	for ( size_t align : { 16, 32, 64, 256, 4096 }) {
		// A small block before each aligned one shifts the next address, so that large alignments
		// are unlikely to be met by chance.
		blocks.push_back ( tlsf_malloc ( tlsf, 24 ));
		void* ptr = tlsf_memalign ( tlsf, align, 40 );
		ASSERT_NE ( ptr, nullptr ) << align;
		EXPECT_EQ ( reinterpret_cast < uintptr_t >( ptr ) % align, 0u ) << align;
		blocks.push_back ( ptr );
	}
	// 48 is a multiple of 16 but not a power of two, and is refused.
	EXPECT_EQ ( tlsf_memalign ( tlsf, 48, 40 ), nullptr );
	EXPECT_EQ ( tlsf_check_heap ( tlsf ), 0 );
	for ( void* ptr : blocks ) tlsf_free ( tlsf, ptr );
	// A single block at the end shows that the gaps cut off for alignment went back to the pool as
	// well.
	EXPECT_EQ ( Blocks ( tlsf ).size (), 1u );
}

TEST_F ( TlsfPool, DoubleFreeIsReportedAndIgnored ) {
	AssertCapture capture;
	tlsf_t tlsf = this->Make ( 1 << 14 );
	void* a = tlsf_malloc ( tlsf, 64 );
	void* b = tlsf_malloc ( tlsf, 64 );
	tlsf_free ( tlsf, a );
	// The neighbour b is still in use, so the freed block has not merged with anything and its own
	// record still marks it as free.
	tlsf_free ( tlsf, a );
	EXPECT_EQ ( capture.Expressions ().size (), 1u );
	EXPECT_EQ ( tlsf_check_heap ( tlsf ), 0 );
	tlsf_free ( tlsf, b );
}

TEST_F ( TlsfPool, WalkWithoutWalkerPrintsEachBlock ) {
	tlsf_t tlsf = this->Make ( 1 << 14 );
	void* ptr = tlsf_malloc ( tlsf, 32 );
	testing::internal::CaptureStdout ();
	tlsf_walk_heap ( tlsf, nullptr, nullptr );
	std::string text = testing::internal::GetCapturedStdout ();
	// The size is printed in hexadecimal: 32 bytes show as 20.
	EXPECT_NE ( text.find ( " used size: 20 (" ), std::string::npos ) << text;
	EXPECT_NE ( text.find ( " free size: " ), std::string::npos ) << text;
	tlsf_free ( tlsf, ptr );
}

//================================================================//
// engine allocation over an installed pool
//================================================================//

// Nothing may allocate through the test framework while the pool is installed,
// so every result is checked after uninstalling.
TEST ( ZLTlsfPool, BlocksReturnToTheAllocatorThatGaveThem ) {
	char* fromHeap = static_cast < char* >( zl_malloc ( 64 ));
	ZLTlsfPool* pool = zl_tlsf_create_pool ( 1 << 20 );
	ASSERT_NE ( pool, nullptr );
	tlsf_t tlsf = zl_tlsf_get_handle ( pool );

	zl_tlsf_set_pool ( pool );
	ZLTlsfPool* installed = zl_tlsf_get_pool ();
	char* fromPool = static_cast < char* >( zl_malloc ( 64 ));
	char* zeroed = static_cast < char* >( zl_calloc ( 8, 16 ));
	// This block came from the C heap before the pool was installed. Growing and freeing it must
	// go by its origin and not by the pool in force now.
	fromHeap = static_cast < char* >( zl_realloc ( fromHeap, 128 ));
	zl_free ( fromHeap );
	// The product of count and size does not fit in size_t, so the request has to fail instead of
	// using the wrapped value.
	void* overflow = zl_calloc ( SIZE_MAX / 8, 16 );
	zl_tlsf_set_pool ( nullptr );

	EXPECT_EQ ( installed, pool );
	EXPECT_EQ ( overflow, nullptr );
	EXPECT_EQ ( tlsf_block_size ( fromPool ), 64u );
	ASSERT_NE ( zeroed, nullptr );
	EXPECT_TRUE ( std::all_of ( zeroed, zeroed + 128, []( char c ) { return c == 0; }));

	// Freed after the pool was uninstalled, the blocks still go back to it.
	zl_free ( fromPool );
	// With no pool installed, the resized block still stays in its pool. 4000 is 250 * 16, so the
	// block size equals the request.
	zeroed = static_cast < char* >( zl_realloc ( zeroed, 4000 ));
	EXPECT_EQ ( tlsf_block_size ( zeroed ), 4000u );
	zl_free ( zeroed );
	EXPECT_EQ ( Blocks ( tlsf ).size (), 1u );
	EXPECT_EQ ( tlsf_check_heap ( tlsf ), 0 );
	zl_tlsf_destroy_pool ( pool );
}

TEST ( ZLTlsfPool, ExhaustedPoolAnswersNullWithoutFallingBack ) {
	ZLTlsfPool* pool = zl_tlsf_create_pool ( 1 << 16 );
	ASSERT_NE ( pool, nullptr );
	// A plain array, because a growing vector would take its own memory from the pool being
	// exhausted.
	void* blocks [ 1024 ];
	size_t count = 0;

	zl_tlsf_set_pool ( pool );
	while ( count < 1024 && ( blocks [ count ] = zl_malloc ( 1000 ))) ++count;
	void* again = zl_malloc ( 1000 );
	for ( size_t i = 0; i < count; ++i ) zl_free ( blocks [ i ]);
	zl_tlsf_set_pool ( nullptr );

	// Each request takes 1008 + 16 = 1024 bytes, so 64 KiB cannot hold more than 64. Falling back
	// to the C heap would let the loop run to 1024.
	EXPECT_GT ( count, 50u );
	EXPECT_LT ( count, 1024u );
	EXPECT_EQ ( again, nullptr );
	EXPECT_EQ ( tlsf_check_heap ( zl_tlsf_get_handle ( pool )), 0 );
	zl_tlsf_destroy_pool ( pool );
}

TEST ( ZLTlsfPool, DestroyingTheInstalledPoolUninstallsIt ) {
	ZLTlsfPool* pool = zl_tlsf_create_pool ( 1 << 16 );
	zl_tlsf_set_pool ( pool );
	zl_tlsf_destroy_pool ( pool );
	// A destroyed pool left installed would have the next zl_malloc work on released memory.
	EXPECT_EQ ( zl_tlsf_get_pool (), nullptr );
	zl_tlsf_destroy_pool ( nullptr );
}

// Worker threads allocate as much as the main thread (every new goes through
// zl_malloc): the installed pool serves them all at once, each block keeping
// its bytes, and ends whole with every block back.
TEST ( ZLTlsfPool, ThreadsAllocateFromTheInstalledPoolAtOnce ) {
	// Ample room: a thread holds at most 65 blocks of at most 1400 bytes, so eight threads need
	// less than 1 MiB for them.
	ZLTlsfPool* pool = zl_tlsf_create_pool ( 16 << 20 );
	ASSERT_NE ( pool, nullptr );
	const int THREADS = 8;
	// One slot per thread, so the counts need no lock.
	std::vector < int > damaged ( THREADS, 0 );

	std::vector < std::thread > threads;
	threads.reserve ( THREADS );        // from the C heap, like the vector above
	zl_tlsf_set_pool ( pool );
	for ( int t = 0; t < THREADS; ++t ) {
		threads.emplace_back ([ t, &damaged ] {
			std::vector < std::pair < char*, size_t >> held;
			for ( size_t i = 0; i < 20000; ++i ) {
				// Sizes run from 1 to 700 and differ between threads: for i = 1, thread 0 asks for
				// 220 bytes and thread 1 for 251.
				size_t size = ( i * 7919 + t * 31 ) % 700 + 1;
				char* block = static_cast < char* >( i % 3 ? zl_malloc ( size ) : zl_calloc ( size, 1 ));
				if ( !block ) continue;
				// Each thread fills with its own letter, so memory given to two threads at once
				// shows up as a foreign byte.
				memset ( block, 'a' + t, size );
				if ( i % 5 == 0 ) {
					size_t larger = size * 2;
					char* moved = static_cast < char* >( zl_realloc ( block, larger ));
					// On failure the old block stays valid and is kept with its old size.
					if ( moved ) {
						// Only the added half is filled. The first half must have come through the
						// realloc, which the later comparison checks.
						memset ( moved + size, 'a' + t, size );
						block = moved;
						size = larger;
					}
				}
				held.push_back ({ block, size });
				// Odd rounds free one block and even rounds mostly free none, so the list grows to
				// 64 and then stays there. Blocks of many ages are thus freed between live ones.
				if ( held.size () > 64 || i % 2 ) {
					std::pair < char*, size_t > oldest = held.front ();
					held.erase ( held.begin ());
					for ( size_t b = 0; b < oldest.second; ++b ) damaged [ t ] += oldest.first [ b ] != 'a' + t;
					zl_free ( oldest.first );
				}
			}
			for ( auto& block : held ) zl_free ( block.first );
		});
	}
	// Every thread has to finish before the pool is uninstalled, so that all their calls meet it
	// and their blocks are back for the walk below.
	for ( std::thread& thread : threads ) thread.join ();
	zl_tlsf_set_pool ( nullptr );

	EXPECT_EQ ( damaged, std::vector < int >( THREADS, 0 ));
	EXPECT_EQ ( tlsf_check_heap ( zl_tlsf_get_handle ( pool )), 0 );
	for ( const BlockInfo& block : Blocks (( tlsf_t )zl_tlsf_get_handle ( pool ))) EXPECT_FALSE ( block.mUsed );
	zl_tlsf_destroy_pool ( pool );
}

} // namespace
