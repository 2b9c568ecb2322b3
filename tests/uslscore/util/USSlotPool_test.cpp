#include "uslscore/util/USSlotPool.h"
#include "zlcore/zl_mem.h"

#include <sanitizer/asan_interface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const size_t SMALL_BLOCK = 4096;

//----------------------------------------------------------------//
uintptr_t Address ( const void* slot ) {
	return reinterpret_cast < uintptr_t >( slot );
}

//----------------------------------------------------------------//
// The flags of the mapping of this process that holds the address, from
// /proc/self/smaps ("hg" marks a range advised for huge pages).
std::string MappingFlags ( uintptr_t address ) {
	std::ifstream smaps ( "/proc/self/smaps" );
	std::string line;
	bool inside = false;
	while ( std::getline ( smaps, line )) {
		uintptr_t start, end;
		char dash;
		std::istringstream range ( line );
		if (( range >> std::hex >> start >> dash >> end ) && ( dash == '-' ) && ( line.find ( ':' ) > line.find ( ' ' ))) {
			inside = ( start <= address ) && ( address < end );
		}
		else if ( inside && ( line.rfind ( "VmFlags:", 0 ) == 0 )) {
			return line;
		}
	}
	return "";
}

struct SizeCase {
	size_t  mObjectSize;
	size_t  mSlotSize;
};

class USSlotPoolSizes : public testing::TestWithParam < SizeCase > {};

// Slots round up to 64 bytes, never overlap, are whole and writable, and
// take as many blocks as their count needs.
TEST_P ( USSlotPoolSizes, SlotsAreAlignedApartAndFillTheirBlocks ) {

	const SizeCase& size = GetParam ();
	USSlotPool pool ( size.mObjectSize, SMALL_BLOCK );
	EXPECT_EQ ( pool.SlotSize (), size.mSlotSize );

	const size_t perBlock = std::max < size_t >(( SMALL_BLOCK - USSlotPool::SLOT_ALIGNMENT ) / size.mSlotSize, 1 );
	const size_t count = perBlock * 3;
	std::vector < uintptr_t > slots;
	for ( size_t i = 0; i < count; ++i ) {
		void* slot = pool.Alloc ();
		ASSERT_NE ( slot, nullptr );
		memset ( slot, ( int )i, size.mObjectSize );
		slots.push_back ( Address ( slot ));
	}
	std::sort ( slots.begin (), slots.end ());
	for ( size_t i = 0; i < count; ++i ) {
		EXPECT_EQ ( slots [ i ] % USSlotPool::SLOT_ALIGNMENT, 0u );
		if ( i > 0 ) {
			EXPECT_GE ( slots [ i ] - slots [ i - 1 ], size.mSlotSize );
		}
	}
	EXPECT_LE ( pool.BlockCount (), 3u + 1u );
	EXPECT_GE ( pool.BlockCount (), 3u );
}

INSTANTIATE_TEST_SUITE_P ( Sizes, USSlotPoolSizes, testing::Values (
	SizeCase { 0, 64 },
	SizeCase { 1, 64 },
	SizeCase { 64, 64 },
	SizeCase { 65, 128 },
	SizeCase { 700, 704 },
	// larger than the block asked for: a block holds one
	SizeCase { 5000, 5056 }
));

// A freed slot is the next one given, and no block is added while freed
// slots remain.
TEST ( USSlotPool, FreedSlotsAreReusedLastFreedFirst ) {

	USSlotPool pool ( 100, SMALL_BLOCK );
	std::vector < void* > slots;
	for ( int i = 0; i < 100; ++i ) {
		slots.push_back ( pool.Alloc ());
	}
	const size_t blocks = pool.BlockCount ();

	pool.Free ( slots [ 10 ]);
	pool.Free ( slots [ 70 ]);
	pool.Free ( nullptr );
	EXPECT_EQ ( pool.FreeCount (), 2u );
	EXPECT_EQ ( pool.Alloc (), slots [ 70 ]);
	EXPECT_EQ ( pool.Alloc (), slots [ 10 ]);
	EXPECT_EQ ( pool.FreeCount (), 0u );

	for ( void* slot : slots ) {
		pool.Free ( slot );
	}
	std::set < void* > again;
	for ( int i = 0; i < 100; ++i ) {
		again.insert ( pool.Alloc ());
	}
	EXPECT_EQ ( again, std::set < void* >( slots.begin (), slots.end ()));
	EXPECT_EQ ( pool.BlockCount (), blocks );
}

TEST ( USSlotPool, SizesOfOneSlotShareTheProcessPool ) {
	USSlotPool& pool = USSlotPool::ForSize ( 1000 );
	EXPECT_EQ ( &USSlotPool::ForSize ( 1024 ), &pool );
	EXPECT_EQ ( &USSlotPool::ForSize ( 961 ), &pool );
	EXPECT_NE ( &USSlotPool::ForSize ( 960 ), &pool );
	EXPECT_EQ ( pool.SlotSize (), 1024u );
}

// An installed memory pool too small for a full block still gives slots,
// a block of one slot at a time.
TEST ( USSlotPool, ASmallInstalledMemoryPoolStillGivesSlots ) {

	ZLTlsfPool* memory = zl_tlsf_create_pool ( 1u << 20 );
	ASSERT_NE ( memory, nullptr );
	zl_tlsf_set_pool ( memory );
	{
		USSlotPool pool ( 700 );
		void* first = pool.Alloc ();
		void* second = pool.Alloc ();
		EXPECT_TRUE ( first && second && ( first != second ));
		EXPECT_EQ ( pool.BlockCount (), 2u );
	}
	zl_tlsf_set_pool ( nullptr );
	zl_tlsf_destroy_pool ( memory );
}

// Only the sanitizer build can tell.
TEST ( USSlotPool, FreeAndUnusedSlotsArePoisoned ) {
#if defined ( __SANITIZE_ADDRESS__ )
	USSlotPool pool ( 100, SMALL_BLOCK );
	char* first = static_cast < char* >( pool.Alloc ());
	EXPECT_FALSE ( __asan_address_is_poisoned ( first ));
	EXPECT_FALSE ( __asan_address_is_poisoned ( first + 99 ));
	EXPECT_TRUE ( __asan_address_is_poisoned ( first + pool.SlotSize ()));
	pool.Free ( first );
	EXPECT_TRUE ( __asan_address_is_poisoned ( first ));
	EXPECT_EQ ( pool.Alloc (), first );
	EXPECT_FALSE ( __asan_address_is_poisoned ( first + 99 ));
#else
	GTEST_SKIP () << "built without the address sanitizer";
#endif
}

// The whole 2 MB page inside a full-size block is advised for huge pages,
// where the kernel has them at all.
TEST ( USSlotPool, ABlockAsksForHugePages ) {

	std::ifstream modes ( "/sys/kernel/mm/transparent_hugepage/enabled" );
	std::string mode;
	if ( !std::getline ( modes, mode ) || ( mode.find ( "[never]" ) != std::string::npos )) {
		GTEST_SKIP () << "no transparent huge pages here";
	}
	USSlotPool pool ( 1000 );
	const uintptr_t first = Address ( pool.Alloc ());
	const uintptr_t page = ( first + USSlotPool::HUGE_PAGE_BYTES - 1 ) / USSlotPool::HUGE_PAGE_BYTES * USSlotPool::HUGE_PAGE_BYTES;
	const std::string flags = MappingFlags ( page );
	EXPECT_NE ( flags.find ( " hg" ), std::string::npos ) << flags;
}

} // namespace
