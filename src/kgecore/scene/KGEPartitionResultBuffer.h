#ifndef KGE_PARTITION_RESULT_BUFFER_H
#define KGE_PARTITION_RESULT_BUFFER_H

#include "uslscore/math/USBox.h"
#include "uslscore/util/USLeanArray.h"

#include <vector>

class KGELuaState;
class KGEProp;

//================================================================//
// KGEPartitionResult
//================================================================//
// One hit of a query: a prop, or one tile of it (sub-primitive id = the grid
// cell address, -1 for the whole prop). Its bounds, which only the iso sort
// reads, stay with the buffer, so that sorts and draws move less.
struct KGEPartitionResult {
	u32                     mKey;
	s32                     mSubPrimID;
	KGEProp*                mProp;
	s32                     mPriority;
	USMetaVec3D < float >   mLoc;
};

//================================================================//
// KGEPartitionResultBuffer
//================================================================//
// The hits of one query in gather order, their sort keys and the sorted
// order. Capacity grows in chunks of 512 entries and is kept; sorting goes
// through a second array of the same capacity.
class KGEPartitionResultBuffer {
public:

	enum {
		SORT_NONE,
		SORT_ISO,
		SORT_PRIORITY_ASCENDING,
		SORT_X_ASCENDING,
		SORT_Y_ASCENDING,
		SORT_Z_ASCENDING,
		SORT_VECTOR_ASCENDING,
	};

	static constexpr u32 SORT_FLAG_DESCENDING   = 0x80000000;
	static constexpr u32 CHUNK_SIZE             = 512;

	// What of each hit a gather keeps beyond the prop, its sub-primitive
	// and its priority: where it is, and its bounds.
	static constexpr u32 FIELD_LOCATION         = 0x1;
	static constexpr u32 FIELD_BOUNDS           = 0x2;
	static constexpr u32 FIELDS_ALL             = FIELD_LOCATION | FIELD_BOUNDS;
	// Not a field kept but the key written: that of SORT_PRIORITY_ASCENDING,
	// in place of the key a gather passes, so that the mode needs no keys
	// generated after the gather.
	static constexpr u32 FIELD_PRIORITY_KEY     = 0x4;

private:

	struct IsoNode {
		u32     mEntry;
		u32     mNext;
	};

	USLeanArray < KGEPartitionResult >  mEntries;
	USLeanArray < KGEPartitionResult >  mScratch;
	USLeanArray < USBox >               mBounds;        // of the entries in gather order
	KGEPartitionResult*                 mCurrent = nullptr;
	u32                                 mCount = 0;
	u32                                 mFields = FIELDS_ALL;
	std::vector < IsoNode >             mIsoNodes;      // kept between sorts
	std::vector < u32 >                 mCounters;      // kept between sorts

	//----------------------------------------------------------------//
	// the widest range of keys sorted by counting each key
	static constexpr u32 MAX_COUNTED_RANGE      = 0x10000;

	//----------------------------------------------------------------//
	void                AffirmScratch           ();
	KGEPartitionResult* Current                 ();
	// Out of line, so that adding to a buffer with room saves no registers.
	void                GrowAndAdd              ( KGEProp* prop, u32 key, s32 subPrimID, s32 priority, float x, float y, float z, const USBox& bounds );
	void                SortByCount             ( u32 low, u32 range );
	void                SortByDigits            ();

public:

	//----------------------------------------------------------------//
	// The key whose unsigned order is the numeric order of the floats: -0.0
	// comes right before 0.0.
	static u32          FloatKey                ( float value );
	// The key whose unsigned order is the priorities' signed order, or its
	// reverse; negated in unsigned arithmetic: the lowest priority has no
	// signed negative.
	static u32          PriorityKey             ( s32 priority, bool descending ) {
		return ( descending ? ( 0u - ( u32 )priority ) : ( u32 )priority ) ^ 0x80000000;
	}

	// The location is kept only when the fields ask for it, the bounds the
	// same; the others stay unset and are not to be read.
	void                AddResult               ( KGEProp* prop, u32 key, s32 subPrimID, s32 priority, float x, float y, float z, const USBox& bounds ) {
		this->AddResultAs ( this->mFields, prop, key, subPrimID, priority, x, y, z, bounds );
	}
	// AddResult, where the caller has the buffer's fields (GetFields) at
	// hand, as a constant the compiler can fold away.
	template < typename FIELDS >
	void                AddResultAs             ( FIELDS fields, KGEProp* prop, u32 key, s32 subPrimID, s32 priority, float x, float y, float z, const USBox& bounds ) {
		u32 n = this->mCount;
		if ( n >= this->mEntries.Size ()) {
			this->GrowAndAdd ( prop, key, subPrimID, priority, x, y, z, bounds );
			return;
		}
		KGEPartitionResult& entry = this->mEntries [ n ];
		entry.mKey = ( fields & FIELD_PRIORITY_KEY ) ? PriorityKey ( priority, false ) : key;
		entry.mProp = prop;
		entry.mSubPrimID = subPrimID;
		entry.mPriority = priority;
		if ( fields & FIELD_LOCATION ) {
			entry.mLoc.Init ( x, y, z );
		}
		if ( fields & FIELD_BOUNDS ) {
			this->mBounds [ n ] = bounds;
		}
		this->mCount = n + 1;
	}
	void                Clear                   ();
	// The fields the keys and the sort of a mode read.
	static u32          FieldsFor               ( u32 mode );
	KGEProp*            FindBest                ();
	void                GenerateKeys            ( u32 mode, float xScale, float yScale, float zScale, float priorityScale );
	u32                 GetCapacity             () const { return this->mEntries.Size (); }
	u32                 GetCount                () const { return this->mCount; }
	u32                 GetFields               () const { return this->mFields; }
	// The current results: sorted when a sort moved them, else gather order.
	const KGEPartitionResult* GetResults        () const { return this->mCurrent ? this->mCurrent : this->mEntries.Data (); }
	bool                IsSortedInPlace         () const { return this->mCurrent == this->mEntries.Data (); }
	// Every prop as one value; the caller made room (KGELuaClass::RoomForResults).
	void                PushProps               ( KGELuaState& state );
	// Empties the results; the next gather keeps the fields given.
	void                Reset                   ( u32 fields = FIELDS_ALL );
	bool                Wants                   ( u32 field ) const { return ( this->mFields & field ) != 0; }
	u32                 Sort                    ( u32 mode );
	u32                 SortByKey               ();
	u32                 SortIso                 ();
	KGEPartitionResult* TakeLast                ();

	                    KGEPartitionResultBuffer    ();
	                    ~KGEPartitionResultBuffer   ();
};

#endif
