#ifndef KGE_PARTITION_CELL_H
#define KGE_PARTITION_CELL_H

#include "uslscore/math/USBox.h"

#include <memory>

class KGEPartitionLevel;
class KGEPartitionResultBuffer;
class KGEProp;
class USFrustum;
class USMatrix4x4;

//================================================================//
// KGEPartitionCell
//================================================================//
// One list of a partition's props, first to last in the order they joined.
// The props sit in an array, each knowing its slot, so it is in one list at
// most and joins (at the back) or leaves in constant time. A prop leaving
// leaves a hole. A prop knows its slot as a number counted from the list's
// base, so that the holes before the first prop (where props leave when
// they are filed again in the order they were, as moving props are) go by
// moving the slots down and the base up, without telling the props. Holes
// between props are squeezed out, keeping the order, by the next walk of
// the list, or on leaving once they outnumber the props by more than a
// few, so the cost is constant when spread over the leaves.
// The gathers append the props that pass their test (after the ignored prop
// and the mask) to a result buffer.
class KGEPartitionCell {
private:

	// null where a prop left; the array grows by doubling, never shrinks
	std::unique_ptr < KGEProp* []>  mSlots;
	u32                         mSize = 0;
	u32                         mCapacity = 0;
	u32                         mCount = 0;
	u32                         mHead = 0;  // the slots before it are holes
	u32                         mBase = 0;  // the number of slot 0
	// walks under way: slots must not move while one reads them
	u32                         mWalks = 0;

	//----------------------------------------------------------------//
	void            LetGoOfProps            ();
	u32             SlotOf                  ( const KGEProp& prop ) const;
	// These two move slots, so they run only while no walk reads them.
	// Moves the head past the holes before the first prop, and drops those
	// holes when they are no fewer than the slots after them.
	void            SkipHead                ();
	// Squeezes out the holes between props when they far outnumber them.
	void            Tidy                    ();
	// Props join and leave by these. Holes at the back go at once: a walk
	// past them would find nothing. Only a hole between props adds to those
	// a squeeze would take out.
	void            Append                  ( KGEProp& prop );
	inline void     AppendWithRoom          ( KGEProp& prop );
	void            InsertPropFar           ( KGEProp& prop );
	void            Vacate                  ( u32 slot );
	// Calls visit on every prop that is not the ignored one and, with a mask,
	// shares a bit of it. A visit may move props: one that leaves before its
	// turn is not visited, one that joins is visited in its turn at the back.
	// Fetching ahead includes the props' locations when the buffer's fields
	// (GetFields) keep them. FIXED visits move no prop of any list.
	template < bool FIXED, typename FIELDS, typename VISIT >
	void            Walk                    ( FIELDS fields, const KGEProp* ignore, u32 mask, VISIT visit );
	// Calls visit on every prop, in order, as above; visit may also release
	// it. The outermost walk of a list moves each prop down over the holes
	// before it as it passes, and fetches the props a few slots ahead.
	template < bool FIXED, typename VISIT >
	void            WalkAll                 ( VISIT visit, bool location = true );

public:

	//----------------------------------------------------------------//
	// Whether the box can be inside the clip volume: false only when all
	// eight corners lie beyond one plane of it. The test is made before the
	// division by w, so rotated and perspective views and corners behind
	// the eye keep every box that shows.
	static bool     BoxInClipVolume         ( const USBox& box, const USMatrix4x4& viewProj );
	// Every prop leaves the partition.
	void            Clear                   ();
	u32             Count                   () const { return this->mCount; }
	void            ExtractProps            ( KGEPartitionCell& dest, KGEPartitionLevel* level );
	void            GatherProps             ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, u32 mask );
	void            GatherPropsForPoint     ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& point, u32 mask );
	void            GatherPropsForRay       ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& origin, const USMetaVec3D < float >& direction, u32 mask );
	void            GatherPropsInBox        ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USBox& box, u32 mask );
	void            GatherPropsInFrustum    ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, const USMatrix4x4& viewProj, u32 mask );
	void            GatherPropsInFrustumCull ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, u32 mask );
	void            InsertProp              ( KGEProp& prop );
	void            RemoveProp              ( KGEProp& prop );
	void            ScheduleProps           ();

	                KGEPartitionCell        () = default;
	                KGEPartitionCell        ( const KGEPartitionCell& ) = delete;
	KGEPartitionCell& operator =            ( const KGEPartitionCell& ) = delete;
	                ~KGEPartitionCell       ();
};

#endif
