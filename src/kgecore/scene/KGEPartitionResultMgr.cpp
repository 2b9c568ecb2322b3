/*
 * Hands out query result buffers by nesting depth, holding at least one more buffer than the depth
 * so that the current index is valid.
 */
#include "kgecore/scene/KGEPartitionResultMgr.h"
#include "kgecore/core/KGEGlobals.h"

//================================================================//
// KGEPartitionResultMgr
//================================================================//

//----------------------------------------------------------------//
KGEPartitionResultBuffer& KGEPartitionResultMgr::Acquire () {
	// Refers to the buffer itself, not its vector slot, so it survives a reallocation by the
	// push_back below.
	KGEPartitionResultBuffer& buffer = *this->mBuffers [ this->mDepth++ ];
	// From depth 0 with one buffer, the caller gets buffer 0, the depth becomes 1 and buffer 1 is
	// added.
	if ( this->mDepth >= this->mBuffers.size ()) {
		this->mBuffers.push_back ( std::make_unique < KGEPartitionResultBuffer >());
	}
	return buffer;
}

//----------------------------------------------------------------//
KGEPartitionResultMgr& KGEPartitionResultMgr::Get () {
	return *KGEGlobals::GetOrCreateChecked < KGEPartitionResultMgr >();
}

//----------------------------------------------------------------//
// The buffer the next query fills: the shared one outside any scope.
KGEPartitionResultBuffer& KGEPartitionResultMgr::GetBuffer () {
	return *this->mBuffers [ this->mDepth ];
}

//----------------------------------------------------------------//
KGEPartitionResultMgr::KGEPartitionResultMgr () {
	// GetBuffer and Acquire index without a check, so buffer 0 must exist from the start.
	this->mBuffers.push_back ( std::make_unique < KGEPartitionResultBuffer >());
}

//----------------------------------------------------------------//
KGEPartitionResultMgr::~KGEPartitionResultMgr () {
}

//----------------------------------------------------------------//
void KGEPartitionResultMgr::Release () {
	if ( this->mDepth ) {
		// The buffer stays allocated for the next Acquire at this depth.
		--this->mDepth;
	}
}
