#ifndef KGE_PARTITION_CELL_H
#define KGE_PARTITION_CELL_H

#include "uslscore/math/USBox.h"
#include "uslscore/util/USLinkedList.h"

class KGEPartitionLevel;
class KGEPartitionResultBuffer;
class KGEProp;
class USFrustum;
class USMatrix4x4;

//================================================================//
// KGEPartitionCell
//================================================================//
// One list of a partition's props, head to tail in the order they joined.
// Each prop carries its own link, so it is in one list at most and joins or
// leaves in constant time. The gathers append the props that pass their
// test (after the ignored prop and the mask) to a result buffer.
class KGEPartitionCell {
private:

	USLinkedList < KGEProp* >   mProps;

	//----------------------------------------------------------------//
	// Calls visit on every prop that is not the ignored one and, with a mask,
	// shares a bit of it; the next link is read first, since a visit may
	// move the prop.
	template < typename VISIT >
	void            Walk                    ( const KGEProp* ignore, u32 mask, VISIT visit );

public:

	//----------------------------------------------------------------//
	// Whether the box can be inside the clip volume: false only when all
	// eight corners lie beyond one plane of it. The test is made before the
	// division by w, so rotated and perspective views and corners behind
	// the eye keep every box that shows.
	static bool     BoxInClipVolume         ( const USBox& box, const USMatrix4x4& viewProj );
	// Every prop leaves the partition.
	void            Clear                   ();
	u32             Count                   () const { return this->mProps.Count (); }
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
