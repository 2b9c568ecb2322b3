/*
 * Serves allocations from one block of memory the caller supplies, finding a free block through
 * two bitmap levels without searching a list. Control sits at its start, and after it the blocks
 * lie end to end up to a zero-size sentinel. An allocation takes the head of a size-class list,
 * splits off the surplus and marks the block used; a free merges the block with free neighbours
 * and lists it again. Between calls no two free blocks are therefore adjacent, which the splitting
 * code relies on. Nothing here locks, so callers must serialise calls on one pool.
 */
#include "zlcore/zl_tlsf.h"
#include "zlcore/ZLAssert.h"
#include "zlcore/zl_types.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

//================================================================//
// layout
//================================================================//

const u32 ALIGN_SIZE_LOG2       = 4;
const u32 SL_INDEX_COUNT_LOG2   = 5;
const u32 SL_INDEX_COUNT        = 1u << SL_INDEX_COUNT_LOG2;
// 5 + 4 = 9, so sizes below 512 share first level 0, with one list for each step of 16 bytes.
const u32 FL_INDEX_SHIFT        = SL_INDEX_COUNT_LOG2 + ALIGN_SIZE_LOG2;
const u32 FL_INDEX_MAX          = 32;
const u32 FL_INDEX_COUNT        = FL_INDEX_MAX - FL_INDEX_SHIFT + 1;
const size_t SMALL_BLOCK_SIZE   = ( size_t )1 << FL_INDEX_SHIFT;

// Sizes are multiples of 16, which leaves the low bits of mSize free to carry these flags.
const size_t BLOCK_FREE_BIT         = 1;
const size_t BLOCK_PREV_FREE_BIT    = 2;
const size_t BLOCK_FLAG_BITS        = BLOCK_FREE_BIT | BLOCK_PREV_FREE_BIT;

static_assert ( TLSF_ALIGN_SIZE == (( size_t )1 << ALIGN_SIZE_LOG2 ), "alignment and its log must agree" );
static_assert ( SL_INDEX_COUNT <= 32, "second-level bitmaps are 32 bits" );
static_assert ( FL_INDEX_COUNT <= 32, "the first-level bitmap is 32 bits" );

// Header laid over the pool's memory. The payload starts at mNextFree, so the owner's data
// overwrites the list links, which must not be read while the block is in use.
struct Block {
	Block*  mPrevPhys;      // valid only while the previous physical block is free
	size_t  mSize;          // payload size, with the two flag bits below it
	Block*  mNextFree;      // the free-list links exist only in free blocks
	Block*  mPrevFree;
};

static_assert ( offsetof ( Block, mNextFree ) == TLSF_BLOCK_OVERHEAD, "the payload starts after the header" );
static_assert ( sizeof ( Block ) - TLSF_BLOCK_OVERHEAD == TLSF_BLOCK_SIZE_MIN, "a free block holds its links" );

// A bit in mSLBitmap is set exactly while its list holds a block, and a bit in mFLBitmap while
// that level has such a list. Searches go by the bits alone.
struct Control {
	Block   mNull;          // ends every free list
	u32     mFLBitmap;
	u32     mSLBitmap [ FL_INDEX_COUNT ];
	Block*  mBlocks [ FL_INDEX_COUNT ][ SL_INDEX_COUNT ];
};

constexpr size_t AlignUp ( size_t x, size_t align ) {
	return ( x + ( align - 1 )) & ~( align - 1 );
}

constexpr size_t AlignDown ( size_t x, size_t align ) {
	return x & ~( align - 1 );
}

const size_t CONTROL_SIZE = AlignUp ( sizeof ( Control ), TLSF_ALIGN_SIZE );
const size_t POOL_OVERHEAD = CONTROL_SIZE + 2 * TLSF_BLOCK_OVERHEAD;

//================================================================//
// blocks
//================================================================//

size_t BlockSize ( const Block* block )         { return block->mSize & ~BLOCK_FLAG_BITS; }
bool IsFree ( const Block* block )              { return ( block->mSize & BLOCK_FREE_BIT ) != 0; }
bool IsPrevFree ( const Block* block )          { return ( block->mSize & BLOCK_PREV_FREE_BIT ) != 0; }
bool IsLast ( const Block* block )              { return BlockSize ( block ) == 0; }

void SetSize ( Block* block, size_t size ) {
	block->mSize = size | ( block->mSize & BLOCK_FLAG_BITS );
}

void SetFlag ( Block* block, size_t flag, bool on ) {
	block->mSize = on ? ( block->mSize | flag ) : ( block->mSize & ~flag );
}

void* ToPtr ( Block* block ) {
	return reinterpret_cast < char* >( block ) + TLSF_BLOCK_OVERHEAD;
}

Block* FromPtr ( void* ptr ) {
	return reinterpret_cast < Block* >( static_cast < char* >( ptr ) - TLSF_BLOCK_OVERHEAD );
}

// Right only once the block's size is, so sizes are set before a neighbour is linked or flagged.
// Must not be called on the sentinel, which has no block after it.
Block* NextPhys ( Block* block ) {
	return reinterpret_cast < Block* >( static_cast < char* >( ToPtr ( block )) + BlockSize ( block ));
}

// Points the next block back here and returns it.
Block* LinkNext ( Block* block ) {
	Block* next = NextPhys ( block );
	next->mPrevPhys = block;
	return next;
}

void MarkFree ( Block* block ) {
	Block* next = LinkNext ( block );
	SetFlag ( next, BLOCK_PREV_FREE_BIT, true );
	SetFlag ( block, BLOCK_FREE_BIT, true );
}

// Leaves the next block's mPrevPhys as it was; that does no harm, since MergePrev reads it only
// when the previous-free flag is set.
void MarkUsed ( Block* block ) {
	SetFlag ( NextPhys ( block ), BLOCK_PREV_FREE_BIT, false );
	SetFlag ( block, BLOCK_FREE_BIT, false );
}

//================================================================//
// size classes
//================================================================//

u32 LowestBit ( u32 word ) {
	return ( u32 )__builtin_ctz ( word );
}

u32 HighestBit ( size_t size ) {
	return 63u - ( u32 )__builtin_clzll ( size );
}

// 0 for a size no block can serve.
size_t AdjustRequest ( size_t size ) {
	// Checking the limit before rounding keeps AlignUp from wrapping on a huge size.
	if ( !size || size > TLSF_BLOCK_SIZE_MAX ) return 0;
	size_t aligned = AlignUp ( size, TLSF_ALIGN_SIZE );
	return aligned < TLSF_BLOCK_SIZE_MIN ? TLSF_BLOCK_SIZE_MIN : aligned;
}

// Finds the list for a block of this size. From 512 up, the top bit picks the first level and the
// five bits below it the second. For 2080 the top bit is 11, so fl is 11 - 8 = 3; 2080 >> 6 is 32,
// and the XOR drops its top bit, leaving sl 0, the list for 2048 to 2111.
void MappingInsert ( size_t size, u32& fl, u32& sl ) {
	if ( size < SMALL_BLOCK_SIZE ) {
		fl = 0;
		sl = ( u32 )( size / ( SMALL_BLOCK_SIZE / SL_INDEX_COUNT ));
		return;
	}
	u32 f = HighestBit ( size );
	sl = ( u32 )( size >> ( f - SL_INDEX_COUNT_LOG2 )) ^ SL_INDEX_COUNT;
	fl = f - ( FL_INDEX_SHIFT - 1 );
}

// Rounds the size up to the next list boundary, so every block in the list found
// is large enough. Small lists hold exact sizes and need no rounding.
void MappingSearch ( size_t size, u32& fl, u32& sl ) {
	// The list 2080 belongs in may also hold blocks of 2048, so a search for 2080 adds 63 and,
	// with 2143, starts at sl 1, whose blocks have at least 2112.
	if ( size >= SMALL_BLOCK_SIZE ) {
		size += (( size_t )1 << ( HighestBit ( size ) - SL_INDEX_COUNT_LOG2 )) - 1;
	}
	MappingInsert ( size, fl, sl );
}

//================================================================//
// free lists
//================================================================//

Block* FindSuitable ( Control* control, u32& fl, u32& sl ) {
	// Rounding up in MappingSearch can lead past the last level, and the request then fails.
	if ( fl >= FL_INDEX_COUNT ) return nullptr;

	u32 slMap = control->mSLBitmap [ fl ] & ( ~0u << sl );
	if ( !slMap ) {
		u32 flMap = control->mFLBitmap & ( ~0u << ( fl + 1 ));
		if ( !flMap ) return nullptr;
		fl = LowestBit ( flMap );
		// Blocks on a higher level are all large enough, so its lowest list fits closest. The
		// first-level bit guarantees that this bitmap is not 0, for which LowestBit has no defined
		// result.
		slMap = control->mSLBitmap [ fl ];
	}
	sl = LowestBit ( slMap );
	return control->mBlocks [ fl ][ sl ];
}

// fl and sl must name the list that holds the block. Either neighbour may be mNull, a real block
// whose links can be overwritten, so the ends of a list need no special case.
void RemoveFree ( Control* control, Block* block, u32 fl, u32 sl ) {
	Block* prev = block->mPrevFree;
	Block* next = block->mNextFree;
	next->mPrevFree = prev;
	prev->mNextFree = next;

	// Only removing the head can empty a list. A bit left set would lead FindSuitable to the empty
	// list, and the request would fail although larger blocks were free.
	if ( control->mBlocks [ fl ][ sl ] == block ) {
		control->mBlocks [ fl ][ sl ] = next;
		if ( next == &control->mNull ) {
			control->mSLBitmap [ fl ] &= ~( 1u << sl );
			if ( !control->mSLBitmap [ fl ]) {
				control->mFLBitmap &= ~( 1u << fl );
			}
		}
	}
}

void InsertFree ( Control* control, Block* block, u32 fl, u32 sl ) {
	Block* current = control->mBlocks [ fl ][ sl ];
	block->mNextFree = current;
	block->mPrevFree = &control->mNull;
	current->mPrevFree = block;

	control->mBlocks [ fl ][ sl ] = block;
	control->mFLBitmap |= 1u << fl;
	control->mSLBitmap [ fl ] |= 1u << sl;
}

// The list is worked out from the current size, so a block must be removed before its size
// changes.
void Remove ( Control* control, Block* block ) {
	u32 fl, sl;
	MappingInsert ( BlockSize ( block ), fl, sl );
	RemoveFree ( control, block, fl, sl );
}

void Insert ( Control* control, Block* block ) {
	u32 fl, sl;
	MappingInsert ( BlockSize ( block ), fl, sl );
	InsertFree ( control, block, fl, sl );
}

//================================================================//
// splitting and merging
//================================================================//

bool CanSplit ( const Block* block, size_t size ) {
	// The surplus must hold a header and the smallest payload, 32 bytes together: for a request of
	// 64, a block of 96 splits off a rest of 16, while one of 80 stays whole.
	return BlockSize ( block ) >= sizeof ( Block ) + size;
}

// Cuts the block after size bytes of payload; the rest becomes a free block.
Block* Split ( Block* block, size_t size ) {
	Block* rest = reinterpret_cast < Block* >( static_cast < char* >( ToPtr ( block )) + size );
	size_t restSize = BlockSize ( block ) - ( size + TLSF_BLOCK_OVERHEAD );
	// This was payload and holds arbitrary bytes, whose low bits SetSize would otherwise keep as
	// flags.
	rest->mSize = 0;
	SetSize ( rest, restSize );
	SetSize ( block, size );
	MarkFree ( rest );
	return rest;
}

// Joins the next block onto the previous one.
Block* Absorb ( Block* prev, Block* block ) {
	// Both added sizes are multiples of 16, so the flags of prev survive the sum.
	prev->mSize += BlockSize ( block ) + TLSF_BLOCK_OVERHEAD;
	LinkNext ( prev );
	return prev;
}

Block* MergePrev ( Control* control, Block* block ) {
	if ( !IsPrevFree ( block )) return block;
	Block* prev = block->mPrevPhys;
	Remove ( control, prev );
	return Absorb ( prev, block );
}

Block* MergeNext ( Control* control, Block* block ) {
	Block* next = NextPhys ( block );
	if ( !IsFree ( next )) return block;
	Remove ( control, next );
	return Absorb ( block, next );
}

// The block is still flagged free, so the rest records a free predecessor until MarkUsed clears
// that. The rest needs no merge, because the block after a free one is in use.
void TrimFree ( Control* control, Block* block, size_t size ) {
	if ( !CanSplit ( block, size )) return;
	Block* rest = Split ( block, size );
	LinkNext ( block );
	SetFlag ( rest, BLOCK_PREV_FREE_BIT, true );
	Insert ( control, rest );
}

// The block stays in use here, and the one after it may be free, so the rest is merged forward
// before it is listed; otherwise two free blocks would lie side by side.
void TrimUsed ( Control* control, Block* block, size_t size ) {
	if ( !CanSplit ( block, size )) return;
	Block* rest = Split ( block, size );
	SetFlag ( rest, BLOCK_PREV_FREE_BIT, false );
	rest = MergeNext ( control, rest );
	Insert ( control, rest );
}

// Splits a leading gap off as a free block; answers the block after it.
Block* TrimFreeLeading ( Control* control, Block* block, size_t gap ) {
	Block* rest = block;
	// The gap runs from payload to payload and so includes the second block's header: a gap of 48
	// gives the leading block 32 bytes of payload and leaves 16 for that header.
	if ( CanSplit ( block, gap - TLSF_BLOCK_OVERHEAD )) {
		rest = Split ( block, gap - TLSF_BLOCK_OVERHEAD );
		SetFlag ( rest, BLOCK_PREV_FREE_BIT, true );
		LinkNext ( block );
		Insert ( control, block );
	}
	return rest;
}

Block* LocateFree ( Control* control, size_t size ) {
	if ( !size ) return nullptr;
	u32 fl, sl;
	MappingSearch ( size, fl, sl );
	Block* block = FindSuitable ( control, fl, sl );
	if ( !block || block == &control->mNull ) return nullptr;
	// fl and sl now name the list where the block was found. It stays flagged free until
	// PrepareUsed marks it used.
	RemoveFree ( control, block, fl, sl );
	return block;
}

void* PrepareUsed ( Control* control, Block* block, size_t size ) {
	if ( !block ) return nullptr;
	TrimFree ( control, block, size );
	MarkUsed ( block );
	return ToPtr ( block );
}

Block* FirstBlock ( Control* control ) {
	return reinterpret_cast < Block* >( reinterpret_cast < char* >( control ) + CONTROL_SIZE );
}

//================================================================//
// checks
//================================================================//

struct CheckState {
	int     mErrors;
	bool    mPrevFree;
};

void CheckBlock ( void* ptr, size_t size, int used, void* user ) {
	CheckState* state = static_cast < CheckState* >( user );
	Block* block = FromPtr ( ptr );
	if ( IsPrevFree ( block ) != state->mPrevFree ) --state->mErrors;
	state->mPrevFree = !used;
}

// Counts down by one for each broken rule: the bits agree with the list, and a listed block is
// free, lies between used blocks, is recorded as free in the next header and belongs in this size
// class.
int CheckList ( Control* control, u32 fl, u32 sl ) {
	int errors = 0;
	bool flBit = ( control->mFLBitmap & ( 1u << fl )) != 0;
	bool slBit = ( control->mSLBitmap [ fl ] & ( 1u << sl )) != 0;
	Block* block = control->mBlocks [ fl ][ sl ];

	if ( !flBit && slBit ) --errors;
	if ( slBit != ( block != &control->mNull )) --errors;

	for ( ; block != &control->mNull; block = block->mNextFree ) {
		if ( !IsFree ( block )) --errors;
		if ( IsPrevFree ( block )) --errors;
		if ( IsFree ( NextPhys ( block ))) --errors;
		if ( !IsPrevFree ( NextPhys ( block ))) --errors;
		u32 blockFl, blockSl;
		MappingInsert ( BlockSize ( block ), blockFl, blockSl );
		if ( blockFl != fl || blockSl != sl ) --errors;
	}
	return errors;
}

void PrintBlock ( void* ptr, size_t size, int used, void* user ) {
	printf ( "\t%p %s size: %zx (%p)\n", ptr, used ? "used" : "free", size, ( void* )FromPtr ( ptr ));
}

} // namespace

//================================================================//
// pool
//================================================================//

//----------------------------------------------------------------//
size_t tlsf_pool_overhead () {
	return POOL_OVERHEAD;
}

//----------------------------------------------------------------//
size_t tlsf_pool_size_min () {
	return POOL_OVERHEAD + TLSF_BLOCK_SIZE_MIN;
}

//----------------------------------------------------------------//
size_t tlsf_pool_size_max () {
	return POOL_OVERHEAD + TLSF_BLOCK_SIZE_MAX;
}

//----------------------------------------------------------------//
tlsf_t tlsf_create ( void* mem, size_t bytes ) {

	// Comparing first keeps the subtraction from wrapping. Rounding down keeps the sentinel's
	// header, which follows the payload, aligned and inside the memory given.
	size_t poolBytes = bytes >= POOL_OVERHEAD ? AlignDown ( bytes - POOL_OVERHEAD, TLSF_ALIGN_SIZE ) : 0;
	if ( poolBytes < TLSF_BLOCK_SIZE_MIN || poolBytes > TLSF_BLOCK_SIZE_MAX ) {
		printf ( "tlsf_create: Pool size must be between %zu and %zu bytes.\n", tlsf_pool_size_min (), tlsf_pool_size_max ());
		return nullptr;
	}
	if ( reinterpret_cast < uintptr_t >( mem ) % TLSF_ALIGN_SIZE ) {
		printf ( "tlsf_create: Memory must be aligned to %u bytes.\n", ( unsigned )TLSF_ALIGN_SIZE );
		return nullptr;
	}

	Control* control = static_cast < Control* >( mem );
	control->mNull.mPrevPhys = nullptr;
	control->mNull.mSize = 0;
	control->mNull.mNextFree = &control->mNull;
	control->mNull.mPrevFree = &control->mNull;
	control->mFLBitmap = 0;
	for ( u32 fl = 0; fl < FL_INDEX_COUNT; ++fl ) {
		control->mSLBitmap [ fl ] = 0;
		for ( u32 sl = 0; sl < SL_INDEX_COUNT; ++sl ) {
			control->mBlocks [ fl ][ sl ] = &control->mNull;
		}
	}

	Block* block = FirstBlock ( control );
	block->mPrevPhys = nullptr;
	block->mSize = poolBytes;
	SetFlag ( block, BLOCK_FREE_BIT, true );
	Insert ( control, block );

	// A zero-size used block ends the pool, so merging stops there.
	Block* sentinel = LinkNext ( block );
	// Only the previous-free flag is set, since the single block before the sentinel starts out
	// free.
	sentinel->mSize = BLOCK_PREV_FREE_BIT;

	return control;
}

//----------------------------------------------------------------//
void tlsf_destroy ( tlsf_t tlsf ) {
}

//----------------------------------------------------------------//
void* tlsf_malloc ( tlsf_t tlsf, size_t bytes ) {
	Control* control = static_cast < Control* >( tlsf );
	size_t adjust = AdjustRequest ( bytes );
	// A size of 0 or one too large is adjusted to 0, for which LocateFree answers null as it does
	// when no block fits, and PrepareUsed passes the null on.
	return PrepareUsed ( control, LocateFree ( control, adjust ), adjust );
}

//----------------------------------------------------------------//
void* tlsf_memalign ( tlsf_t tlsf, size_t align, size_t bytes ) {

	Control* control = static_cast < Control* >( tlsf );
	if ( !align || ( align & ( align - 1 ))) return nullptr;

	size_t adjust = AdjustRequest ( bytes );
	if ( !adjust ) return nullptr;
	if ( align <= TLSF_ALIGN_SIZE ) return tlsf_malloc ( tlsf, bytes );

	// Room for the request, the alignment and a gap large enough to be a free block.
	const size_t gapMinimum = sizeof ( Block );
	// The test on align keeps the sum from wrapping; a result of 0 makes LocateFree answer null.
	size_t withGap = align <= TLSF_BLOCK_SIZE_MAX - gapMinimum ? AdjustRequest ( adjust + align + gapMinimum ) : 0;
	Block* block = LocateFree ( control, withGap );
	if ( !block ) return nullptr;

	uintptr_t ptr = reinterpret_cast < uintptr_t >( ToPtr ( block ));
	uintptr_t aligned = AlignUp ( ptr, align );
	size_t gap = aligned - ptr;
	// A gap too small to be a block is widened by an alignment step. With align 64 and a payload
	// 48 past a multiple of 64, the gap of 16 becomes 80, within the 64 + 32 added to the request.
	if ( gap && gap < gapMinimum ) {
		size_t offset = gapMinimum - gap > align ? gapMinimum - gap : align;
		aligned = AlignUp ( aligned + offset, align );
		gap = aligned - ptr;
	}
	if ( gap ) {
		block = TrimFreeLeading ( control, block, gap );
	}
	return PrepareUsed ( control, block, adjust );
}

//----------------------------------------------------------------//
void tlsf_free ( tlsf_t tlsf, void* ptr ) {

	if ( !ptr ) return;
	Control* control = static_cast < Control* >( tlsf );
	Block* block = FromPtr ( ptr );

	KGE_ASSERT ( !IsFree ( block ));
	if ( IsFree ( block )) return;

	// Marking first sets the next block's back link and flag, which the merges leave in force.
	// Listing comes last, because merging changes the size that picks the list.
	MarkFree ( block );
	block = MergePrev ( control, block );
	block = MergeNext ( control, block );
	Insert ( control, block );
}

//----------------------------------------------------------------//
void* tlsf_realloc ( tlsf_t tlsf, void* ptr, size_t bytes ) {

	if ( !ptr ) return tlsf_malloc ( tlsf, bytes );
	if ( !bytes ) {
		tlsf_free ( tlsf, ptr );
		return nullptr;
	}

	Control* control = static_cast < Control* >( tlsf );
	size_t adjust = AdjustRequest ( bytes );
	if ( !adjust ) return nullptr;

	Block* block = FromPtr ( ptr );
	Block* next = NextPhys ( block );
	size_t current = BlockSize ( block );

	if ( adjust > current ) {
		// Absorbing the next block gains its header too: 64 in use beside 48 free makes 64 + 48 +
		// 16 = 128, so a request up to 128 grows in place.
		size_t combined = current + BlockSize ( next ) + TLSF_BLOCK_OVERHEAD;
		if ( !IsFree ( next ) || combined < adjust ) {
			// The old block is freed only after the copy; when no room is found it stays valid and
			// the caller still owns it.
			void* moved = tlsf_malloc ( tlsf, bytes );
			if ( moved ) {
				memcpy ( moved, ptr, current < bytes ? current : bytes );
				tlsf_free ( tlsf, ptr );
			}
			return moved;
		}
		MergeNext ( control, block );
		// The block after the absorbed one still records a free predecessor, and this clears that
		// flag.
		MarkUsed ( block );
	}

	TrimUsed ( control, block, adjust );
	return ptr;
}

//----------------------------------------------------------------//
void tlsf_walk_heap ( tlsf_t tlsf, tlsf_walker walker, void* user ) {
	walker = walker ? walker : PrintBlock;
	Block* block = FirstBlock ( static_cast < Control* >( tlsf ));
	// The step reads this block's size after the walker returns, so a walker must leave the header
	// intact.
	for ( ; !IsLast ( block ); block = NextPhys ( block )) {
		walker ( ToPtr ( block ), BlockSize ( block ), !IsFree ( block ), user );
	}
}

//----------------------------------------------------------------//
int tlsf_check_heap ( tlsf_t tlsf ) {

	Control* control = static_cast < Control* >( tlsf );

	CheckState state = { 0, false };
	tlsf_walk_heap ( tlsf, CheckBlock, &state );
	Block* sentinel = FirstBlock ( control );
	while ( !IsLast ( sentinel )) sentinel = NextPhys ( sentinel );
	// The walk stops short of the sentinel, so its flag is compared with the last block's state
	// here.
	if ( IsPrevFree ( sentinel ) != state.mPrevFree ) --state.mErrors;

	int errors = state.mErrors;
	for ( u32 fl = 0; fl < FL_INDEX_COUNT; ++fl ) {
		for ( u32 sl = 0; sl < SL_INDEX_COUNT; ++sl ) {
			errors += CheckList ( control, fl, sl );
		}
	}
	return errors;
}

//----------------------------------------------------------------//
size_t tlsf_block_size ( void* ptr ) {
	// The payload after rounding, which may exceed the size requested: asking for 20 gives at
	// least 32.
	return ptr ? BlockSize ( FromPtr ( ptr )) : 0;
}
