#include "uslscore/system/USProcessMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

//----------------------------------------------------------------//
// A block the size of a few frames of driver memory comes from the heap, not
// from a mapping of its own, and freeing it hands nothing back to the system.
TEST ( USProcessMemoryTest, AFreedBlockStaysWithTheHeap ) {
#if defined ( __SANITIZE_ADDRESS__ )
	GTEST_SKIP () << "the sanitizer's allocator stands in for the C allocator";
#else
	USProcessMemory::KeepFreedHeap ();
	const size_t size = 16 << 20;

	struct mallinfo2 start = mallinfo2 ();
	char* block = static_cast < char* >( malloc ( size ));
	ASSERT_NE ( block, nullptr );
	memset ( block, 1, size );
	struct mallinfo2 held = mallinfo2 ();
	free ( block );
	struct mallinfo2 freed = mallinfo2 ();

	EXPECT_EQ ( held.hblkhd, start.hblkhd );
	EXPECT_EQ ( freed.arena, held.arena );
#endif
}

} // namespace
