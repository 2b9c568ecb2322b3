#ifndef KGE_SPAN_LIST_H
#define KGE_SPAN_LIST_H

#include "zlcore/zl_types.h"

//================================================================//
// KGESpan
//================================================================//
// One stretch [mBase, mBase + mSize) of a span list, free or occupied, with
// the data it carries.
template < typename TYPE >
class KGESpan {
public:

	u32             mBase = 0;
	u32             mSize = 0;
	bool            mOccupied = false;
	KGESpan*        mPrev = nullptr;
	KGESpan*        mNext = nullptr;
	TYPE            mData;
};

// What the spans of a list without data of their own carry.
struct KGESpanNoData {};

//================================================================//
// KGESpanList
//================================================================//
// The range [0, total) cut into consecutive spans in ascending order, each
// free or occupied. Allocation takes the first free span that fits, cutting
// off what it doesn't need; growth lengthens a free tail or appends a free
// span. Spans are never merged or freed before the list is.
template < typename TYPE = KGESpanNoData >
class KGESpanList {
public:

	typedef KGESpan < TYPE > Span;

private:

	Span*           mHead = nullptr;
	Span*           mTail = nullptr;
	u32             mTotal = 0;

	//----------------------------------------------------------------//
	// A new free span after the given one (or as the only one).
	Span* InsertFreeAfter ( Span* span, u32 base, u32 size ) {
		Span* inserted = new Span ();
		inserted->mBase = base;
		inserted->mSize = size;
		inserted->mPrev = span;
		inserted->mNext = span ? span->mNext : nullptr;
		if ( inserted->mNext ) {
			inserted->mNext->mPrev = inserted;
		}
		if ( span ) {
			span->mNext = inserted;
		}
		else {
			this->mHead = inserted;
		}
		if ( span == this->mTail ) {
			this->mTail = inserted;
		}
		return inserted;
	}

public:

	//----------------------------------------------------------------//
	// First fit; null when no free span is long enough.
	Span* Alloc ( u32 size ) {
		for ( Span* span = this->mHead; span; span = span->mNext ) {
			if ( span->mOccupied || ( span->mSize < size )) continue;
			if ( span->mSize > size ) {
				this->InsertFreeAfter ( span, span->mBase + size, span->mSize - size );
				span->mSize = size;
			}
			span->mOccupied = true;
			return span;
		}
		return nullptr;
	}

	//----------------------------------------------------------------//
	// Grows the covered range to the total; a smaller total changes nothing.
	void Expand ( u32 total ) {
		if ( total <= this->mTotal ) return;
		if ( this->mTail && !this->mTail->mOccupied ) {
			this->mTail->mSize += total - this->mTotal;
		}
		else {
			this->InsertFreeAfter ( this->mTail, this->mTotal, total - this->mTotal );
		}
		this->mTotal = total;
	}

	//----------------------------------------------------------------//
	Span*           GetHead             () const { return this->mHead; }
	Span*           GetTail             () const { return this->mTail; }
	u32             GetTotal            () const { return this->mTotal; }

	//----------------------------------------------------------------//
	KGESpanList () = default;
	KGESpanList ( const KGESpanList& ) = delete;
	KGESpanList& operator = ( const KGESpanList& ) = delete;

	~KGESpanList () {
		Span* span = this->mHead;
		while ( span ) {
			Span* next = span->mNext;
			delete span;
			span = next;
		}
	}
};

#endif
