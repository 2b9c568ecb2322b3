#ifndef US_SLOT_LIST_H
#define US_SLOT_LIST_H

#include "zlcore/zl_types.h"

#include <algorithm>
#include <cstddef>
#include <memory>

//================================================================//
// USSlotList
//================================================================//
// A list of objects, first to last in the order they joined, held as
// pointers in an array; the list owns none of them. Each object keeps the
// number of its slot for the list (SLOT::Of ( object ) gives it as a u32&),
// so it is in one such list at most and joins (at the back) or leaves in
// constant time, leaving a hole. Slot numbers count from the list's base, so
// that the holes before the first object go by moving the slots down and
// the base up, without telling the objects. Holes between objects are
// squeezed out, keeping the order, by the next walk, or on leaving once they
// outnumber the objects by more than a few, so the cost is constant when
// spread over the leaves. Objects keep their order while in the list.
template < typename TYPE, typename SLOT >
class USSlotList {
private:

	// the slots a list takes when its first object joins: lists that are
	// used usually hold a few
	static constexpr u32 FIRST_CAPACITY = 8;
	// holes a list keeps beyond its count of objects before a squeeze
	static constexpr u32 TIDY_SLACK = 16;
	// how many slots ahead a walk shows the object there to its caller
	static constexpr size_t LOOK_AHEAD = 8;

	// null where an object left; the array grows by doubling, never shrinks
	std::unique_ptr < TYPE* []> mSlots;
	u32         mSize = 0;
	u32         mCapacity = 0;
	u32         mCount = 0;
	u32         mHead = 0;      // the slots before it are holes
	u32         mBase = 0;      // the number of slot 0
	// walks under way: slots must not move while one reads them
	u32         mWalks = 0;

	//----------------------------------------------------------------//
	u32 SlotOf ( TYPE& object ) const {
		return SLOT::Of ( object ) - this->mBase;
	}

	//----------------------------------------------------------------//
	// Moves the head past the holes before the first object, and drops those
	// holes when they are no fewer than the slots after them. Only while no
	// walk reads the slots.
	void SkipHead () {
		u32 size = this->mSize;
		u32 head = this->mHead;
		while (( head < size ) && !this->mSlots [ head ]) {
			++head;
		}
		if ( head * ( u64 )2 >= size ) {
			std::copy ( this->mSlots.get () + head, this->mSlots.get () + size, this->mSlots.get ());
			this->mSize = size - head;
			this->mBase += head;
			head = 0;
		}
		this->mHead = head;
	}

	//----------------------------------------------------------------//
	// Squeezes out the holes between objects when they far outnumber them.
	// Only while no walk reads the slots.
	void Tidy () {
		u32 holes = this->mSize - this->mHead - this->mCount;
		if ( holes <= ( u64 )this->mCount + TIDY_SLACK ) return;
		u32 top = 0;
		for ( u32 i = this->mHead; i < this->mSize; ++i ) {
			TYPE* object = this->mSlots [ i ];
			if ( object ) {
				SLOT::Of ( *object ) = this->mBase + top;
				this->mSlots [ top++ ] = object;
			}
		}
		this->mSize = top;
		this->mHead = 0;
	}

public:

	//----------------------------------------------------------------//
	// The object must be in no list of this kind.
	void Append ( TYPE& object ) {
		if ( this->mSize == this->mCapacity ) {
			u32 capacity = this->mCapacity ? this->mCapacity * 2 : FIRST_CAPACITY;
			std::unique_ptr < TYPE* []> slots ( new TYPE* [ capacity ]);
			std::copy ( this->mSlots.get (), this->mSlots.get () + this->mSize, slots.get ());
			this->mSlots = std::move ( slots );
			this->mCapacity = capacity;
		}
		SLOT::Of ( object ) = this->mBase + this->mSize;
		this->mSlots [ this->mSize++ ] = &object;
		++this->mCount;
	}

	//----------------------------------------------------------------//
	u32 Count () const {
		return this->mCount;
	}

	//----------------------------------------------------------------//
	// Forgets every object, calling release on each first (it may not touch
	// the list).
	template < typename RELEASE >
	void LetGo ( RELEASE release ) {
		for ( u32 i = 0; i < this->mSize; ++i ) {
			if ( this->mSlots [ i ]) {
				release ( *this->mSlots [ i ]);
			}
		}
		this->mSize = 0;
		this->mCount = 0;
		this->mHead = 0;
	}

	//----------------------------------------------------------------//
	// The object must be in this list. Holes at the back go at once: a walk
	// past them would find nothing. Only a hole between objects adds to
	// those a squeeze would take out.
	void Remove ( TYPE& object ) {
		u32 slot = this->SlotOf ( object );
		this->mSlots [ slot ] = nullptr;
		--this->mCount;
		if ( slot + 1 == this->mSize ) {
			while ( this->mSize && !this->mSlots [ this->mSize - 1 ]) {
				--this->mSize;
			}
			this->mHead = std::min ( this->mHead, this->mSize );
		}
		else if ( !this->mWalks ) {
			if ( slot == this->mHead ) {
				// usually the next slot holds an object and the holes stay
				if ( this->mSlots [ ++this->mHead ] && ( this->mHead * ( u64 )2 < this->mSize )) return;
				this->SkipHead ();
			}
			else {
				this->Tidy ();
			}
		}
	}

	//----------------------------------------------------------------//
	// Calls visit on every object, in order, and ahead on the object a few
	// slots further on (to fetch it into the cache before its turn). A visit
	// may move objects in or out of any list, this one included, and may end
	// the visited object's life once it left: one that leaves before its
	// turn is not visited, one that joins is visited in its turn at the
	// back. FIXED visits move no object of any list, which spares reading
	// the slots again after each. The outermost walk of a list moves each
	// object down over the holes before it as it passes.
	// Slots are read by index to the current end, as a visit may append. An
	// object is moved down before its visit, so a visit moving it finds it
	// in its new slot; every slot from the last moved object on is then a
	// hole. Until the first hole every object stays in its slot: that
	// stretch is walked without moving anything.
	template < bool FIXED, typename VISIT, typename AHEAD >
	void Walk ( VISIT visit, AHEAD ahead ) {
		bool squeeze = ( this->mWalks++ == 0 );
		TYPE** slots = this->mSlots.get ();
		size_t size = this->mSize;
		auto lookAhead = [ & ]( size_t i ) {
			if (( i + LOOK_AHEAD < size ) && slots [ i + LOOK_AHEAD ]) {
				ahead ( *slots [ i + LOOK_AHEAD ]);
			}
		};
		auto visitSlot = [ & ]( TYPE& object ) {
			visit ( object );
			if ( !FIXED ) {
				slots = this->mSlots.get ();
				size = this->mSize;
			}
		};
		size_t i = this->mHead;
		if ( squeeze ) {
			for ( ; ( i < size ) && slots [ i ]; ++i ) {
				lookAhead ( i );
				visitSlot ( *slots [ i ]);
			}
		}
		u32 top = ( u32 )i;
		for ( ; i < size; ++i ) {
			lookAhead ( i );
			TYPE* object = slots [ i ];
			if ( !object ) continue;
			if ( squeeze ) {
				if ( i != top ) {
					slots [ top ] = object;
					slots [ i ] = nullptr;
					SLOT::Of ( *object ) = this->mBase + top;
				}
				++top;
			}
			visitSlot ( *object );
		}
		if ( squeeze && ( this->mSize > top )) {
			this->mSize = top;
		}
		if ( --this->mWalks == 0 ) {
			this->SkipHead ();
			this->Tidy ();
		}
	}

	//----------------------------------------------------------------//
	template < bool FIXED, typename VISIT >
	void Walk ( VISIT visit ) {
		this->Walk < FIXED >( visit, []( TYPE& ) {});
	}

	//----------------------------------------------------------------//
	USSlotList () = default;
	USSlotList ( const USSlotList& ) = delete;
	USSlotList& operator = ( const USSlotList& ) = delete;
};

#endif
