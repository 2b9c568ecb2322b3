#ifndef KGE_PARTITION_RESULT_MGR_H
#define KGE_PARTITION_RESULT_MGR_H

#include "kgecore/core/KGEObject.h"
#include "kgecore/scene/KGEPartitionResultBuffer.h"

#include <memory>
#include <vector>

//================================================================//
// KGEPartitionResultMgr
//================================================================//
// The context's query results. A query or a draw that still reads its
// results while another query may run (a layer inside a layer's partition,
// a script querying while drawing) holds a Scope: it gets the buffer of its
// nesting depth, and queries inside it get deeper ones, so nothing refills
// the results an outer walk is reading. The depth-0 buffer is the shared
// one that readers outside any scope see.
class KGEPartitionResultMgr :
	public virtual KGEObject {
private:

	std::vector < std::unique_ptr < KGEPartitionResultBuffer >> mBuffers;
	u32             mDepth = 0;

	//----------------------------------------------------------------//
	KGEPartitionResultBuffer&   Acquire     ();
	void                        Release     ();

public:

	//================================================================//
	// Scope
	//================================================================//
	class Scope {
	private:

		KGEPartitionResultMgr&      mMgr;
		KGEPartitionResultBuffer&   mBuffer;

	public:

		KGEPartitionResultBuffer&   Buffer  () { return this->mBuffer; }

		explicit    Scope       ( KGEPartitionResultMgr& mgr ) : mMgr ( mgr ), mBuffer ( mgr.Acquire ()) {}
		            Scope       ( const Scope& ) = delete;
		Scope&      operator =  ( const Scope& ) = delete;
		            ~Scope      () { this->mMgr.Release (); }
	};

	//----------------------------------------------------------------//
	static KGEPartitionResultMgr&   Get         ();
	KGEPartitionResultBuffer&       GetBuffer   ();
	u32                             GetDepth    () const { return this->mDepth; }
	const char*                     TypeName    () const override { return "KGEPartitionResultMgr"; }

	                KGEPartitionResultMgr       ();
	                ~KGEPartitionResultMgr      () override;
};

#endif
