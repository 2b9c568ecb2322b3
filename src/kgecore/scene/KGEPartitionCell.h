#ifndef KGE_PARTITION_CELL_H
#define KGE_PARTITION_CELL_H

#include "uslscore/math/USBox.h"
#include "uslscore/util/USSlotList.h"

class KGEPartitionResultBuffer;
class KGEProp;
class USFrustum;
class USMatrix4x4;

//================================================================//
// KGEPartitionCell
//================================================================//
// One list of a partition's props, first to last in the order they joined
// (a stable slot list: a prop joins at the back and leaves in constant time,
// and one filed again in the list it is in stays where it is). The gathers
// append the props that pass their test (after the ignored prop and the
// mask) to a result buffer.
class KGEPartitionCell {
private:

	// where a prop's filing keeps its slot in the list
	struct PropSlot {
		static u32&     Of                      ( KGEProp& prop );
	};

	USSlotList < KGEProp, PropSlot >    mProps;

	//----------------------------------------------------------------//
	void            LetGoOfProps            ();
	// Calls visit on every prop that is not the ignored one and, with a mask,
	// shares a bit of it, as the list's walk does (FIXED visits move no prop
	// of any list). Fetching ahead includes the props' locations when the
	// buffer's fields (GetFields) keep them.
	template < bool FIXED, typename FIELDS, typename VISIT >
	void            Walk                    ( FIELDS fields, const KGEProp* ignore, u32 mask, VISIT visit );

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
	// Every prop moves to the back of dest, in order, out of the levels.
	void            ExtractProps            ( KGEPartitionCell& dest );
	void            GatherProps             ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, u32 mask );
	void            GatherPropsForPoint     ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& point, u32 mask );
	void            GatherPropsForRay       ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& origin, const USMetaVec3D < float >& direction, u32 mask );
	void            GatherPropsInBox        ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USBox& box, u32 mask );
	void            GatherPropsInFrustum    ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, const USMatrix4x4& viewProj, u32 mask );
	void            GatherPropsInFrustumCull ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, u32 mask );
	// The prop leaves its list for the back of this one, unless it is in
	// this one.
	void            InsertProp              ( KGEProp& prop );
	void            RemoveProp              ( KGEProp& prop );
	void            ScheduleProps           ();

	                KGEPartitionCell        () = default;
	                KGEPartitionCell        ( const KGEPartitionCell& ) = delete;
	KGEPartitionCell& operator =            ( const KGEPartitionCell& ) = delete;
	                ~KGEPartitionCell       ();
};

#endif
