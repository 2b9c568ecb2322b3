#ifndef KGE_PARTITION_FILING_H
#define KGE_PARTITION_FILING_H

#include "uslscore/math/USBox.h"

class KGEPartition;
class KGEPartitionCell;
class KGEPartitionLevel;

//================================================================//
// KGEPartitionFiling
//================================================================//
// What a partition knows of one prop: its world bounds, query mask and
// priority, which it files and sorts by, and where it is filed (the
// partition, the list of its cell, its slot there and the level of the
// cell). One cache line, the one a gather reads of each prop. The prop
// holds it and reads it; only the partition and its cells write it (the
// prop's own values through KGEPartition's writers).
class alignas ( 64 ) KGEPartitionFiling {
private:

	friend class KGEPartition;
	friend class KGEPartitionCell;

	USBox                   mBounds {{ 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }};
	u32                     mMask = 0xffffffff;
	s32                     mPriority = UNASSIGNED_PRIORITY;
	KGEPartition*           mPartition = nullptr;
	KGEPartitionCell*       mCell = nullptr;
	KGEPartitionLevel*      mLevel = nullptr;
	u32                     mSlot = 0;

public:

	static constexpr s32 UNASSIGNED_PRIORITY = ( s32 )0x80000000;

	//----------------------------------------------------------------//
	const USBox&        GetBounds       () const { return this->mBounds; }
	KGEPartitionCell*   GetCell         () const { return this->mCell; }
	// The level whose cell holds the prop; null outside the level cells.
	KGEPartitionLevel*  GetLevel        () const { return this->mLevel; }
	u32                 GetMask         () const { return this->mMask; }
	KGEPartition*       GetPartition    () const { return this->mPartition; }
	s32                 GetPriority     () const { return this->mPriority; }
};

static_assert ( sizeof ( KGEPartitionFiling ) == 64, "a prop's filing is one cache line" );

#endif
