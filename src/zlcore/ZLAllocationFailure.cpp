/*
 * Decides which allocation fails by giving each one asked about while armed a number and comparing
 * it with the target set by Arm.
 */
#include "zlcore/ZLAllocationFailure.h"

namespace {

// Constant-initialised, as the allocators ask before static constructors run.
std::atomic < uint64_t >    sCounted { 0 };
std::atomic < uint64_t >    sNth { 0 };
std::atomic < bool >        sOnward { false };

} // namespace

std::atomic < bool > ZLAllocationFailure::sArmed { false };

//================================================================//
// ZLAllocationFailure
//================================================================//

//----------------------------------------------------------------//
void ZLAllocationFailure::Arm ( uint64_t nth, bool onward ) {
	// Lowered while the settings change and raised last, once the count is back at 0.
	sArmed.store ( false );
	sCounted.store ( 0 );
	sNth.store ( nth );
	sOnward.store ( onward );
	sArmed.store ( true );
}

//----------------------------------------------------------------//
bool ZLAllocationFailure::CountOne () {
	// fetch_add answers the old value, hence the + 1. After Arm ( 3, false ) only the third call
	// fails; with onward, the fourth and later fail too. The test of nth keeps 0 from failing
	// everything when onward is set.
	uint64_t count = sCounted.fetch_add ( 1, std::memory_order_relaxed ) + 1;
	uint64_t nth = sNth.load ( std::memory_order_relaxed );
	return nth && (( count == nth ) || (( count > nth ) && sOnward.load ( std::memory_order_relaxed )));
}

//----------------------------------------------------------------//
uint64_t ZLAllocationFailure::Counted () {
	return sCounted.load ();
}

//----------------------------------------------------------------//
void ZLAllocationFailure::Disarm () {
	// The count is kept, so Counted can still be read afterwards.
	sArmed.store ( false );
}
