#include "zlcore/ZLMemoryReserve.h"
#include "zlcore/ZLAllocationFailure.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The reserve's blocks are the engine's allocations too: a test that fails
// every one from some point on finds the reserve cannot be taken back.
void* TakeFromHeap ( size_t bytes ) {
	return ZLAllocationFailure::Fails () ? nullptr : malloc ( bytes );
}

void GiveToHeap ( void* block ) {
	free ( block );
}

// Constant-initialised: the allocators may say memory ran out before static
// constructors run.
std::atomic < void* >   sBlock { nullptr };
std::atomic < void* >   sEndBlock { nullptr };
std::atomic < bool >    sRanOut { false };
size_t                  sBytes = 0;         // 0: no reserve installed
size_t                  sHeadroom = 0;
ZLMemoryReserve::TakeFunc sTake = TakeFromHeap;
ZLMemoryReserve::GiveFunc sGive = GiveToHeap;
// whether the innermost call open on this thread took the block (set
// outside any call too: a call clears it as it opens)
thread_local bool       tCallTookBlock = false;

//----------------------------------------------------------------//
// Whether there was a block to give back.
bool GiveBack ( std::atomic < void* >& held ) {
	void* block = held.exchange ( nullptr );
	if ( !block ) return false;
	sGive ( block );
	return true;
}

//----------------------------------------------------------------//
bool GiveBlockBack () {
	sRanOut.store ( true );
	return GiveBack ( sBlock );
}

//----------------------------------------------------------------//
// The headroom is asked for in pieces, all held at once, then given back.
// The work that follows allocates in blocks far smaller than the headroom,
// and the room freed by collected garbage lies between what survived it: a
// heap that has the room in stretches of a few MiB would refuse one block of
// all of it.
bool HasHeadroom () {

	static const size_t PIECES = 16;

	void* pieces [ PIECES ] = {};
	size_t pieceSize = sHeadroom / PIECES;
	bool found = true;
	for ( size_t i = 0; found && ( i < PIECES ); ++i ) {
		size_t size = ( i + 1 < PIECES ) ? pieceSize : sHeadroom - ( pieceSize * i );
		pieces [ i ] = size ? sTake ( size ) : nullptr;
		found = !size || pieces [ i ];
	}
	for ( void* piece : pieces ) {
		if ( piece ) sGive ( piece );
	}
	return found;
}

} // namespace

//================================================================//
// ZLMemoryReserve
//================================================================//

//----------------------------------------------------------------//
bool ZLMemoryReserve::HasRunOut () {
	return sRanOut.load ();
}

//----------------------------------------------------------------//
bool ZLMemoryReserve::Install ( size_t bytes, size_t endBytes, size_t headroom, TakeFunc take, GiveFunc give ) {

	Uninstall ();
	sTake = take ? take : TakeFromHeap;
	sGive = give ? give : GiveToHeap;
	sBytes = bytes;
	sHeadroom = headroom;

	sBlock.store ( bytes ? sTake ( bytes ) : nullptr );
	sEndBlock.store ( endBytes ? sTake ( endBytes ) : nullptr );
	if ( !sBlock.load () || ( endBytes && !sEndBlock.load ())) {
		Uninstall ();
		return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool ZLMemoryReserve::IsHeld () {
	return sBlock.load () != nullptr;
}

//----------------------------------------------------------------//
void ZLMemoryReserve::OnNewFailed () {
	if ( !GiveBlockBack ()) throw std::bad_alloc ();
	tCallTookBlock = true;
}

//----------------------------------------------------------------//
void ZLMemoryReserve::RanOut () {
	GiveBlockBack ();
}

//----------------------------------------------------------------//
// Another thread may say memory ran out while the block is taken back: it
// then finds none to give, and the next call takes a block again.
bool ZLMemoryReserve::TakeBack () {

	if ( !sRanOut.load ()) return true;
	if ( !sBytes ) {
		sRanOut.store ( false );
		return true;
	}

	void* block = sTake ( sBytes );
	if ( !block ) return false;
	if ( !HasHeadroom ()) {
		sGive ( block );
		return false;
	}
	sRanOut.store ( false );
	void* held = sBlock.exchange ( block );
	if ( held ) {
		sGive ( held );
	}
	return true;
}

//----------------------------------------------------------------//
void ZLMemoryReserve::GiveEndBack () {
	GiveBack ( sEndBlock );
}

//----------------------------------------------------------------//
void ZLMemoryReserve::Uninstall () {
	GiveBack ( sBlock );
	GiveBack ( sEndBlock );
	sRanOut.store ( false );
	sBytes = 0;
	sHeadroom = 0;
}

//================================================================//
// ZLMemoryReserve::CallScope
//================================================================//

//----------------------------------------------------------------//
ZLMemoryReserve::CallScope::CallScope () :
	mOuterMarked ( tCallTookBlock ) {
	tCallTookBlock = false;
}

//----------------------------------------------------------------//
// An outer call hears nothing of an inner one's block: that one failed, or
// ended in an error all the same.
ZLMemoryReserve::CallScope::~CallScope () {
	tCallTookBlock = this->mOuterMarked;
}

//----------------------------------------------------------------//
bool ZLMemoryReserve::CallScope::TookBlock () {
	bool took = tCallTookBlock;
	tCallTookBlock = false;
	return took;
}
