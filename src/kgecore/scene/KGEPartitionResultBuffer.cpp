/*
 * Collects the hits of a query and puts them in drawing or key order. A query starts with Reset,
 * which sets the fields to keep, then adds its hits; GenerateKeys turns priorities or locations
 * into unsigned keys, and Sort orders by them. The iso sort compares bounds instead and needs no
 * keys beforehand. A sort leaves its result in the entries or in the scratch array and points
 * mCurrent at it, and readers follow that pointer, or take the entries while it is null.
 */
#include "kgecore/scene/KGEPartitionResultBuffer.h"
#include "kgecore/lua/KGELuaState.h"
#include "kgecore/scene/KGEProp.h"

#include <cstring>

namespace {

constexpr u32 NO_NODE = 0xffffffff;

//----------------------------------------------------------------//
// Whether a must be drawn before b: b lies wholly beyond a on some axis.
bool IsoBefore ( const USBox& a, const USBox& b ) {
	// Strict, so boxes that only touch are not ordered. It can hold both ways at once, when b is
	// beyond a in x and a is beyond b in y.
	return ( b.mMin.mX > a.mMax.mX ) || ( b.mMin.mY > a.mMax.mY ) || ( b.mMin.mZ > a.mMax.mZ );
}

//----------------------------------------------------------------//
// A singly linked run of iso nodes.
struct IsoList {
	u32     mHead = NO_NODE;
	u32     mTail = NO_NODE;
};

} // namespace

//================================================================//
// KGEPartitionResultBuffer
//================================================================//

//----------------------------------------------------------------//
// Its contents are not kept.
void KGEPartitionResultBuffer::AffirmScratch () {
	// mCurrent may still point into the old scratch array, so both sorts set it again after this
	// call.
	if ( this->mScratch.Size () < this->mEntries.Size ()) {
		this->mScratch.Clear ();
		this->mScratch.Resize ( this->mEntries.Size ());
	}
}

//----------------------------------------------------------------//
void KGEPartitionResultBuffer::Clear () {
	this->mEntries.Clear ();
	this->mScratch.Clear ();
	this->mBounds.Clear ();
	this->mIsoNodes.clear ();
	this->mIsoNodes.shrink_to_fit ();
	this->mCounters.clear ();
	this->mCounters.shrink_to_fit ();
	// Comes last so that mCurrent does not keep pointing into an array just emptied.
	this->Reset ();
}

//----------------------------------------------------------------//
KGEPartitionResult* KGEPartitionResultBuffer::Current () {
	return this->mCurrent ? this->mCurrent : this->mEntries.Data ();
}

//----------------------------------------------------------------//
// The first of the entries with the largest key, in gather order.
KGEProp* KGEPartitionResultBuffer::FindBest () {

	if ( !this->mCount ) return nullptr;
	const KGEPartitionResult* best = &this->mEntries [ 0 ];
	for ( u32 i = 1; i < this->mCount; ++i ) {
		// Strictly greater, so keys 5, 9, 9 give the second entry.
		if ( this->mEntries [ i ].mKey > best->mKey ) {
			best = &this->mEntries [ i ];
		}
	}
	return best->mProp;
}

//----------------------------------------------------------------//
u32 KGEPartitionResultBuffer::FieldsFor ( u32 mode ) {
	// Only the ascending order can have its keys written while gathering. The descending one
	// returns 0 below, since every entry holds its priority anyway, and gets its keys from
	// GenerateKeys.
	if ( mode == SORT_PRIORITY_ASCENDING ) return FIELD_PRIORITY_KEY;
	switch ( mode & ~SORT_FLAG_DESCENDING ) {
		case SORT_ISO:
			return FIELD_BOUNDS;
		case SORT_X_ASCENDING:
		case SORT_Y_ASCENDING:
		case SORT_Z_ASCENDING:
		case SORT_VECTOR_ASCENDING:
			return FIELD_LOCATION;
	}
	return 0;
}

//----------------------------------------------------------------//
u32 KGEPartitionResultBuffer::FloatKey ( float value ) {
	u32 bits;
	memcpy ( &bits, &value, sizeof ( bits ));
	// Negative floats grow in magnitude as their bits grow, so all their bits are flipped; the
	// others only get the top bit set, which puts them above. -2.0, -1.0 and 1.0 become
	// 0x3fffffff, 0x407fffff and 0xbf800000.
	return ( bits & 0x80000000 ) ? ( bits ^ 0xffffffff ) : ( bits ^ 0x80000000 );
}

//----------------------------------------------------------------//
// Keys the gather wrote already are kept.
void KGEPartitionResultBuffer::GenerateKeys ( u32 mode, float xScale, float yScale, float zScale, float priorityScale ) {

	if (( mode == SORT_PRIORITY_ASCENDING ) && this->Wants ( FIELD_PRIORITY_KEY )) return;

	// Descending order negates the value and still sorts upwards, so equal keys stay in gather
	// order both ways.
	float sign = ( mode & SORT_FLAG_DESCENDING ) ? -1.0f : 1.0f;
	mode &= ~SORT_FLAG_DESCENDING;

	for ( u32 i = 0; i < this->mCount; ++i ) {
		KGEPartitionResult& entry = this->mEntries [ i ];
		switch ( mode ) {
			case SORT_PRIORITY_ASCENDING:
				// Stays in integers, as a float cannot hold every 32-bit priority exactly.
				// Priority 3 gives 0x80000003 ascending and 0x7ffffffd descending.
				entry.mKey = PriorityKey ( entry.mPriority, sign < 0.0f );
				break;
			case SORT_X_ASCENDING:
				// The location modes need a gather that kept FIELD_LOCATION; otherwise mLoc was
				// not set for this hit.
				entry.mKey = FloatKey ( sign * entry.mLoc.mX );
				break;
			case SORT_Y_ASCENDING:
				entry.mKey = FloatKey ( sign * entry.mLoc.mY );
				break;
			case SORT_Z_ASCENDING:
				entry.mKey = FloatKey ( sign * entry.mLoc.mZ );
				break;
			case SORT_VECTOR_ASCENDING: {
				float v = ( float )( entry.mLoc.mX * xScale + entry.mLoc.mY * yScale + entry.mLoc.mZ * zScale + entry.mPriority * priorityScale );
				entry.mKey = FloatKey ( sign * v );
				break;
			}
			default:
				// The remaining modes leave the keys as gathered.
				return;
		}
	}
}

//----------------------------------------------------------------//
// Capacity grows in whole chunks.
void KGEPartitionResultBuffer::GrowAndAdd ( KGEProp* prop, u32 key, s32 subPrimID, s32 priority, float x, float y, float z, const USBox& bounds ) {
	// A full buffer gains one chunk: 0 entries give 512, 512 give 1024. The result always exceeds
	// the count, so the AddResult below finds room and does not come back here.
	u32 capacity = (( this->mCount + 1 ) / CHUNK_SIZE + 1 ) * CHUNK_SIZE;
	this->mEntries.Resize ( capacity );
	// Grows in step, because AddResultAs checks only the size of the entries before it writes
	// bounds at the same index.
	this->mBounds.Resize ( capacity );
	this->AddResult ( prop, key, subPrimID, priority, x, y, z, bounds );
}

//----------------------------------------------------------------//
KGEPartitionResultBuffer::KGEPartitionResultBuffer () {
}

//----------------------------------------------------------------//
KGEPartitionResultBuffer::~KGEPartitionResultBuffer () {
}

//----------------------------------------------------------------//
void KGEPartitionResultBuffer::PushProps ( KGELuaState& state ) {

	if ( !this->mCount ) return;
	const KGEPartitionResult* results = this->Current ();
	for ( u32 i = 0; i < this->mCount; ++i ) {
		// A prop hit through several of its tiles is pushed once for each.
		state.PushObject ( results [ i ].mProp );
	}
}

//----------------------------------------------------------------//
void KGEPartitionResultBuffer::Reset ( u32 fields ) {
	this->mCurrent = nullptr;
	this->mCount = 0;
	this->mFields = fields;
}

//----------------------------------------------------------------//
u32 KGEPartitionResultBuffer::Sort ( u32 mode ) {

	this->mCurrent = this->mEntries.Data ();
	switch ( mode ) {
		case SORT_NONE:
			return this->mCount;
		case SORT_ISO:
			return this->SortIso ();
	}
	return this->SortByKey ();
}

//----------------------------------------------------------------//
// A stable sort. Keys already in order move nothing. Keys within a range
// not much wider than their count (as priorities numbered in order are) are
// sorted by counting each key; others by a least-significant-byte radix
// sort. The counters are 32-bit, so any count of results sorts.
u32 KGEPartitionResultBuffer::SortByKey () {

	this->AffirmScratch ();
	this->mCurrent = this->mEntries.Data ();

	u32 count = this->mCount;
	if ( !count ) return 0;

	const KGEPartitionResult* entries = this->mEntries.Data ();
	u32 ordered = 1;
	// Equal keys count as ordered, which a stable sort would leave alone too.
	while (( ordered < count ) && ( entries [ ordered - 1 ].mKey <= entries [ ordered ].mKey )) {
		++ordered;
	}
	if ( ordered == count ) return count;

	u32 low = entries [ 0 ].mKey;
	u32 high = low;
	for ( u32 i = 1; i < count; ++i ) {
		u32 key = entries [ i ].mKey;
		low = key < low ? key : low;
		high = key > high ? key : high;
	}
	// In 64 bits, since keys from 0 to 0xffffffff make a range of 2^32.
	u64 range = ( u64 )high - low + 1;
	// Keeps the counters to at most two for each entry. 1000 entries with keys spanning 1000 are
	// counted; 10 entries spanning 5000 exceed 20 and go by digits.
	if (( range <= MAX_COUNTED_RANGE ) && ( range <= ( u64 )count * 2 )) {
		this->SortByCount ( low, ( u32 )range );
	}
	else {
		this->SortByDigits ();
	}
	return count;
}

//----------------------------------------------------------------//
// One counter for each key of the range, one move for each entry.
void KGEPartitionResultBuffer::SortByCount ( u32 low, u32 range ) {

	this->mCounters.assign ( range, 0 );
	u32* counters = this->mCounters.data ();
	const KGEPartitionResult* source = this->mEntries.Data ();
	KGEPartitionResult* dest = this->mScratch.Data ();
	u32 count = this->mCount;

	for ( u32 i = 0; i < count; ++i ) {
		++counters [ source [ i ].mKey - low ];
	}
	u32 offset = 0;
	// Turns each count into the first position of its key: counts 2, 0, 3 become 0, 2, 2.
	for ( u32 key = 0; key < range; ++key ) {
		u32 size = counters [ key ];
		counters [ key ] = offset;
		offset += size;
	}
	// Going forwards, with each position stepping up after use, keeps equal keys in gather order.
	for ( u32 i = 0; i < count; ++i ) {
		dest [ counters [ source [ i ].mKey - low ]++ ] = source [ i ];
	}
	this->mCurrent = dest;
}

//----------------------------------------------------------------//
// A byte that all keys share costs no pass.
void KGEPartitionResultBuffer::SortByDigits () {

	u32 count = this->mCount;
	KGEPartitionResult* source = this->mEntries.Data ();
	u32 histograms [ 4 ][ 256 ];
	memset ( histograms, 0, sizeof ( histograms ));
	// One reading serves all four passes, since a pass moves entries but changes no key.
	for ( u32 i = 0; i < count; ++i ) {
		u32 key = source [ i ].mKey;
		for ( u32 b = 0; b < 4; ++b ) {
			++histograms [ b ][( key >> ( b * 8 )) & 0xff ];
		}
	}

	KGEPartitionResult* dest = this->mScratch.Data ();
	u32 firstKey = source [ 0 ].mKey;

	for ( u32 b = 0; b < 4; ++b ) {
		u32 shift = b * 8;
		u32* counters = histograms [ b ];
		// If the first key's byte occurs in every entry, the pass would move nothing: 0x80000005
		// and 0x80000f05 need only the second byte's pass.
		if ( counters [( firstKey >> shift ) & 0xff ] == count ) continue;

		u32 offset = 0;
		for ( u32 digit = 0; digit < 256; ++digit ) {
			u32 size = counters [ digit ];
			counters [ digit ] = offset;
			offset += size;
		}
		for ( u32 i = 0; i < count; ++i ) {
			dest [ counters [( source [ i ].mKey >> shift ) & 0xff ]++ ] = source [ i ];
		}
		// Each pass reads what the last one wrote. From the second pass on this overwrites
		// mEntries, whose indices then need not match mBounds any more.
		std::swap ( source, dest );
	}
	this->mCurrent = source;
}

//----------------------------------------------------------------//
// Each new entry splits the order so far into what it must follow, what it
// must precede and what it is not ordered with; the unordered run met just
// before a decided node goes where that node goes, a trailing one last.
u32 KGEPartitionResultBuffer::SortIso () {

	u32 count = this->mCount;
	this->mIsoNodes.resize ( count );

	auto append = [ this ]( IsoList& list, u32 head, u32 tail ) {
		if ( head == NO_NODE ) return;
		if ( list.mTail == NO_NODE ) {
			list.mHead = head;
		}
		else {
			this->mIsoNodes [ list.mTail ].mNext = head;
		}
		list.mTail = tail;
		// Cuts the run off from its former successor, which is why the loop below reads the next
		// node before it appends.
		this->mIsoNodes [ tail ].mNext = NO_NODE;
	};

	IsoList order;
	for ( u32 e = 0; e < count; ++e ) {
		const USBox& eBounds = this->mBounds [ e ];
		this->mIsoNodes [ e ] = { e, NO_NODE };

		IsoList behind, front, undecided;
		for ( u32 n = order.mHead; n != NO_NODE; ) {
			u32 next = this->mIsoNodes [ n ].mNext;
			const USBox& nBounds = this->mBounds [ this->mIsoNodes [ n ].mEntry ];
			bool nFirst = IsoBefore ( nBounds, eBounds );
			bool eFirst = IsoBefore ( eBounds, nBounds );
			// Equal means neither box is beyond the other, or each is on a different axis; both
			// count as unordered.
			if ( nFirst != eFirst ) {
				IsoList& target = nFirst ? behind : front;
				// The waiting run goes in ahead of this node, so the two keep their relative
				// order.
				append ( target, undecided.mHead, undecided.mTail );
				undecided = IsoList ();
				append ( target, n, n );
			}
			else {
				append ( undecided, n, n );
			}
			n = next;
		}
		// With the order A, U, B, where A must precede the new entry, U is unordered and B must
		// follow, behind is A and front is U, B: the result is A, e, U, B. Were B to precede it as
		// well, the result would be A, U, B, e.
		order = behind;
		append ( order, e, e );
		append ( order, front.mHead, front.mTail );
		append ( order, undecided.mHead, undecided.mTail );
	}

	this->AffirmScratch ();
	u32 position = 0;
	for ( u32 n = order.mHead; n != NO_NODE; n = this->mIsoNodes [ n ].mNext ) {
		KGEPartitionResult& entry = this->mScratch [ position ];
		entry = this->mEntries [ this->mIsoNodes [ n ].mEntry ];
		// The key becomes the place in the drawing order, so keys rise with the results here too.
		entry.mKey = position++;
	}
	this->mCurrent = this->mScratch.Data ();
	return count;
}

//----------------------------------------------------------------//
KGEPartitionResult* KGEPartitionResultBuffer::TakeLast () {
	if ( !this->mCount ) return nullptr;
	// Takes from the end of the current order, so repeated calls give the results backwards. The
	// entry stays in the buffer's array, so the pointer must not outlive the next gather, sort or
	// Clear.
	return &this->Current ()[ --this->mCount ];
}
