#include "kgecore/scene/KGEPartitionCell.h"
#include "kgecore/deck/KGEDeck.h"
#include "kgecore/scene/KGEPartitionResultBuffer.h"
#include "kgecore/scene/KGEProp.h"
#include "uslscore/math/USFrustum.h"
#include "uslscore/math/USIntersect.h"
#include "uslscore/math/USMatrix4x4.h"

#include <algorithm>
#include <type_traits>

namespace {

// how many slots ahead a walk fetches props
constexpr size_t PREFETCH_AHEAD = 8;
// the slots a list takes when its first prop joins: lists that are used
// usually hold a few
constexpr u32 FIRST_CAPACITY = 8;
// holes a list keeps beyond its count of props before a squeeze
constexpr size_t TIDY_SLACK = 16;

//----------------------------------------------------------------//
// The 32-bit negation of the distance's key: nearer hits get larger keys.
u32 RayKey ( float t ) {
	return 0u - KGEPartitionResultBuffer::FloatKey ( t );
}

//----------------------------------------------------------------//
// The planes of the clip volume a clip-space point lies beyond, one bit a
// plane: x > w, x < -w, y > w, y < -w, z > w, z < -w.
u32 OutsidePlanes ( const USMetaVec4D < float >& p ) {
	return
		( p.mX > p.mW ? 0x01u : 0u ) | ( p.mX < -p.mW ? 0x02u : 0u ) |
		( p.mY > p.mW ? 0x04u : 0u ) | ( p.mY < -p.mW ? 0x08u : 0u ) |
		( p.mZ > p.mW ? 0x10u : 0u ) | ( p.mZ < -p.mW ? 0x20u : 0u );
}

//----------------------------------------------------------------//
// Props whose deck asks for it recompute their bounds before a frustum
// test; that may move them to another list.
void RefreshDynamicBounds ( KGEProp& prop ) {
	KGEDeck* deck = prop.GetDeck ();
	if ( deck && deck->GetDynamicBounds ()) {
		prop.RefreshWorldBounds ();
	}
}

} // namespace

//================================================================//
// KGEPartitionCell
//================================================================//

//----------------------------------------------------------------//
bool KGEPartitionCell::BoxInClipVolume ( const USBox& box, const USMatrix4x4& viewProj ) {

	u32 outside = 0x3f;
	for ( u32 i = 0; ( i < 8 ) && outside; ++i ) {
		USMetaVec4D < float > corner;
		corner.Init (
			( i & 1 ) ? box.mMax.mX : box.mMin.mX,
			( i & 2 ) ? box.mMax.mY : box.mMin.mY,
			( i & 4 ) ? box.mMax.mZ : box.mMin.mZ,
			1.0f
		);
		viewProj.Transform ( corner );
		outside &= OutsidePlanes ( corner );
	}
	return outside == 0;
}

//----------------------------------------------------------------//
void KGEPartitionCell::Clear () {
	this->WalkAll < false >([]( KGEProp& prop ) {
		prop.SetPartition ( nullptr );
	});
	// a prop no partition owns is only let go
	this->LetGoOfProps ();
}

//----------------------------------------------------------------//
void KGEPartitionCell::ExtractProps ( KGEPartitionCell& dest, KGEPartitionLevel* level ) {
	this->WalkAll < false >([ & ]( KGEProp& prop ) {
		dest.InsertProp ( prop );
		prop.mLevel = level;
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherProps ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, u32 mask ) {
	this->Walk < true >( buffer.GetFields (), ignore, mask, [ & ]( KGEProp& prop ) {
		prop.AddToSortBuffer ( buffer, 0 );
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsForPoint ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& point, u32 mask ) {
	this->Walk < false >( buffer.GetFields (), ignore, mask, [ & ]( KGEProp& prop ) {
		if ( prop.GetBounds ().Contains ( point ) && prop.Inside ( point, 0.0f )) {
			prop.AddToSortBuffer ( buffer, 0 );
		}
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsForRay ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& origin, const USMetaVec3D < float >& direction, u32 mask ) {
	this->Walk < true >( buffer.GetFields (), ignore, mask, [ & ]( KGEProp& prop ) {
		float t;
		if ( USIntersect::RayBox ( prop.GetBounds (), origin, direction, t ) == USIntersect::HIT ) {
			prop.AddToSortBuffer ( buffer, RayKey ( t ));
		}
	});
}

//----------------------------------------------------------------//
// A layer sorting by priority keeps no fields: its walk is made for that.
void KGEPartitionCell::GatherPropsInBox ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USBox& box, u32 mask ) {
	auto gather = [ & ]( auto fields ) {
		this->Walk < true >( fields, ignore, mask, [ & ]( KGEProp& prop ) {
			if ( prop.GetBounds ().Overlap ( box )) {
				prop.AddToSortBufferAs ( fields, buffer, 0 );
			}
		});
	};
	if ( buffer.GetFields () == KGEPartitionResultBuffer::FIELD_PRIORITY_KEY ) {
		gather ( std::integral_constant < u32, KGEPartitionResultBuffer::FIELD_PRIORITY_KEY >());
	}
	else {
		gather ( buffer.GetFields ());
	}
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsInFrustum ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, const USMatrix4x4& viewProj, u32 mask ) {
	this->Walk < false >( buffer.GetFields (), ignore, mask, [ & ]( KGEProp& prop ) {
		RefreshDynamicBounds ( prop );
		if ( prop.GetBounds ().Overlap ( frustum.mAABB ) && BoxInClipVolume ( prop.GetBounds (), viewProj )) {
			prop.AddToSortBuffer ( buffer, 0 );
		}
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsInFrustumCull ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, u32 mask ) {
	this->Walk < false >( buffer.GetFields (), ignore, mask, [ & ]( KGEProp& prop ) {
		RefreshDynamicBounds ( prop );
		if ( !frustum.Cull ( prop.GetBounds ())) {
			prop.AddToSortBuffer ( buffer, 0 );
		}
	});
}

//----------------------------------------------------------------//
// Appends at the back, with room made when there is none.
void KGEPartitionCell::Append ( KGEProp& prop ) {
	if ( this->mSize == this->mCapacity ) {
		u32 capacity = this->mCapacity ? this->mCapacity * 2 : FIRST_CAPACITY;
		std::unique_ptr < KGEProp* []> slots ( new KGEProp* [ capacity ]);
		std::copy ( this->mSlots.get (), this->mSlots.get () + this->mSize, slots.get ());
		this->mSlots = std::move ( slots );
		this->mCapacity = capacity;
	}
	this->AppendWithRoom ( prop );
}

//----------------------------------------------------------------//
void KGEPartitionCell::AppendWithRoom ( KGEProp& prop ) {
	prop.mCellIndex = this->mBase + this->mSize;
	this->mSlots [ this->mSize++ ] = &prop;
	prop.mCell = this;
	++this->mCount;
}

//----------------------------------------------------------------//
// A prop already last in the list stays where it is. Every moving prop
// passes here: the usual case, a prop leaving its list from the head with
// props after it (and no more holes before it than slots after), for a
// list with room, is written out without a call; the rest takes the
// general way.
void KGEPartitionCell::InsertProp ( KGEProp& prop ) {
	KGEPartitionCell* from = prop.mCell;
	if ( this->mSize == this->mCapacity ) {
		this->InsertPropFar ( prop );
		return;
	}
	if ( from ) {
		u32 slot = from->SlotOf ( prop );
		u32 next = slot + 1;
		if ( !(( slot == from->mHead ) && !from->mWalks && ( next * ( u64 )2 < from->mSize ) && from->mSlots [ next ])) {
			this->InsertPropFar ( prop );
			return;
		}
		from->mSlots [ slot ] = nullptr;
		--from->mCount;
		from->mHead = next;
	}
	this->AppendWithRoom ( prop );
}

//----------------------------------------------------------------//
void KGEPartitionCell::InsertPropFar ( KGEProp& prop ) {
	if ( prop.mCell ) {
		u32 slot = prop.mCell->SlotOf ( prop );
		if (( prop.mCell == this ) && ( slot + 1 == this->mSize )) return;
		prop.mCell->Vacate ( slot );
	}
	this->Append ( prop );
}

//----------------------------------------------------------------//
KGEPartitionCell::~KGEPartitionCell () {
	this->LetGoOfProps ();
}

//----------------------------------------------------------------//
// Props still listed no longer point at the list, which is emptied: they
// may outlive it.
void KGEPartitionCell::LetGoOfProps () {
	for ( u32 i = 0; i < this->mSize; ++i ) {
		if ( this->mSlots [ i ]) {
			this->mSlots [ i ]->mCell = nullptr;
		}
	}
	this->mSize = 0;
	this->mCount = 0;
	this->mHead = 0;
}

//----------------------------------------------------------------//
void KGEPartitionCell::RemoveProp ( KGEProp& prop ) {
	if ( prop.mCell != this ) return;
	this->Vacate ( this->SlotOf ( prop ));
	prop.mCell = nullptr;
}

//----------------------------------------------------------------//
void KGEPartitionCell::ScheduleProps () {
	this->WalkAll < false >([]( KGEProp& prop ) {
		prop.ScheduleUpdate ();
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::SkipHead () {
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
u32 KGEPartitionCell::SlotOf ( const KGEProp& prop ) const {
	return prop.mCellIndex - this->mBase;
}

//----------------------------------------------------------------//
// Lists walked often are squeezed by their walks; this bounds the others.
void KGEPartitionCell::Tidy () {
	u32 holes = this->mSize - this->mHead - this->mCount;
	if ( holes <= ( u64 )this->mCount + TIDY_SLACK ) return;
	u32 top = 0;
	for ( u32 i = this->mHead; i < this->mSize; ++i ) {
		KGEProp* prop = this->mSlots [ i ];
		if ( prop ) {
			prop->mCellIndex = this->mBase + top;
			this->mSlots [ top++ ] = prop;
		}
	}
	this->mSize = top;
	this->mHead = 0;
}

//----------------------------------------------------------------//
void KGEPartitionCell::Vacate ( u32 slot ) {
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
			// usually the next slot holds a prop and the holes stay
			if ( this->mSlots [ ++this->mHead ] && ( this->mHead * ( u64 )2 < this->mSize )) return;
			this->SkipHead ();
		}
		else {
			this->Tidy ();
		}
	}
}

//----------------------------------------------------------------//
template < bool FIXED, typename FIELDS, typename VISIT >
void KGEPartitionCell::Walk ( FIELDS fields, const KGEProp* ignore, u32 mask, VISIT visit ) {
	this->WalkAll < FIXED >([ & ]( KGEProp& prop ) {
		if (( &prop != ignore ) && ( !mask || ( prop.GetMask () & mask ))) {
			visit ( prop );
		}
	}, ( fields & KGEPartitionResultBuffer::FIELD_LOCATION ) != 0 );
}

//----------------------------------------------------------------//
// Slots are read by index to the current end, as a visit may append: the
// array is looked at again after each visit, unless the visits are FIXED
// (they move no prop of any list). A prop is moved down before its visit,
// so a visit moving it finds it in its new slot; every slot from the last
// moved prop on is then a hole. Until the first hole every prop stays in
// its slot: that stretch is walked without moving anything.
template < bool FIXED, typename VISIT >
void KGEPartitionCell::WalkAll ( VISIT visit, bool location ) {
	bool squeeze = ( this->mWalks++ == 0 );
	KGEProp** slots = this->mSlots.get ();
	size_t size = this->mSize;
	auto fetchAhead = [ & ]( size_t i ) {
		if (( i + PREFETCH_AHEAD < size ) && slots [ i + PREFETCH_AHEAD ]) {
			slots [ i + PREFETCH_AHEAD ]->PrefetchForQuery ( location );
		}
	};
	auto visitSlot = [ & ]( KGEProp& prop ) {
		visit ( prop );
		if ( !FIXED ) {
			slots = this->mSlots.get ();
			size = this->mSize;
		}
	};
	size_t i = this->mHead;
	if ( squeeze ) {
		for ( ; ( i < size ) && slots [ i ]; ++i ) {
			fetchAhead ( i );
			visitSlot ( *slots [ i ]);
		}
	}
	u32 top = ( u32 )i;
	for ( ; i < size; ++i ) {
		fetchAhead ( i );
		KGEProp* prop = slots [ i ];
		if ( !prop ) continue;
		if ( squeeze ) {
			if ( i != top ) {
				slots [ top ] = prop;
				slots [ i ] = nullptr;
				prop->mCellIndex = this->mBase + top;
			}
			++top;
		}
		visitSlot ( *prop );
	}
	if ( squeeze && ( this->mSize > top )) {
		this->mSize = top;
	}
	if ( --this->mWalks == 0 ) {
		this->SkipHead ();
		this->Tidy ();
	}
}
