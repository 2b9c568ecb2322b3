#include "zlcore/ZLMemoryReserve.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

void* TakeFromHeap ( size_t bytes ) {
	return malloc ( bytes );
}

void GiveToHeap ( void* block ) {
	free ( block );
}

// Constant-initialised: the allocators may say memory ran out before static
// constructors run.
std::atomic < void* >   sBlock { nullptr };
std::atomic < bool >    sRanOut { false };
size_t                  sBytes = 0;         // 0: no reserve installed
size_t                  sHeadroom = 0;
ZLMemoryReserve::TakeFunc sTake = TakeFromHeap;
ZLMemoryReserve::GiveFunc sGive = GiveToHeap;

//----------------------------------------------------------------//
// Written through, so that the block holds pages and not only addresses: a
// limit on resident memory gets room back as well as one on address space.
void* TakeBlock () {
	void* block = sTake ( sBytes );
	if ( block ) {
		memset ( block, 0, sBytes );
	}
	return block;
}

//----------------------------------------------------------------//
// Whether there was a block to give back.
bool GiveBlockBack () {
	sRanOut.store ( true );
	void* block = sBlock.exchange ( nullptr );
	if ( !block ) return false;
	sGive ( block );
	return true;
}

//----------------------------------------------------------------//
bool HasHeadroom () {
	if ( !sHeadroom ) return true;
	void* room = sTake ( sHeadroom );
	if ( !room ) return false;
	sGive ( room );
	return true;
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
bool ZLMemoryReserve::Install ( size_t bytes, size_t headroom, TakeFunc take, GiveFunc give ) {

	Uninstall ();
	sTake = take ? take : TakeFromHeap;
	sGive = give ? give : GiveToHeap;
	sBytes = bytes;
	sHeadroom = headroom;

	void* block = bytes ? TakeBlock () : nullptr;
	if ( !block ) {
		sBytes = 0;
		return false;
	}
	sBlock.store ( block );
	return true;
}

//----------------------------------------------------------------//
bool ZLMemoryReserve::IsHeld () {
	return sBlock.load () != nullptr;
}

//----------------------------------------------------------------//
void ZLMemoryReserve::OnNewFailed () {
	if ( !GiveBlockBack ()) throw std::bad_alloc ();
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

	void* block = TakeBlock ();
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
void ZLMemoryReserve::Uninstall () {
	void* block = sBlock.exchange ( nullptr );
	if ( block ) {
		sGive ( block );
	}
	sRanOut.store ( false );
	sBytes = 0;
	sHeadroom = 0;
}
