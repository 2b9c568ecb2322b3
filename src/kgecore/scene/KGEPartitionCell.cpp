#include "kgecore/scene/KGEPartitionCell.h"
#include "kgecore/deck/KGEDeck.h"
#include "kgecore/scene/KGEPartitionResultBuffer.h"
#include "kgecore/scene/KGEProp.h"
#include "uslscore/math/USFrustum.h"
#include "uslscore/math/USIntersect.h"
#include "uslscore/math/USMatrix4x4.h"

#include <algorithm>

namespace {

// how many slots ahead a walk fetches props
constexpr size_t PREFETCH_AHEAD = 8;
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
	this->Walk < true >( buffer, ignore, mask, [ & ]( KGEProp& prop ) {
		prop.AddToSortBuffer ( buffer, 0 );
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsForPoint ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& point, u32 mask ) {
	this->Walk < false >( buffer, ignore, mask, [ & ]( KGEProp& prop ) {
		if ( prop.GetBounds ().Contains ( point ) && prop.Inside ( point, 0.0f )) {
			prop.AddToSortBuffer ( buffer, 0 );
		}
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsForRay ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& origin, const USMetaVec3D < float >& direction, u32 mask ) {
	this->Walk < true >( buffer, ignore, mask, [ & ]( KGEProp& prop ) {
		float t;
		if ( USIntersect::RayBox ( prop.GetBounds (), origin, direction, t ) == USIntersect::HIT ) {
			prop.AddToSortBuffer ( buffer, RayKey ( t ));
		}
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsInBox ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USBox& box, u32 mask ) {
	this->Walk < true >( buffer, ignore, mask, [ & ]( KGEProp& prop ) {
		if ( prop.GetBounds ().Overlap ( box )) {
			prop.AddToSortBuffer ( buffer, 0 );
		}
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsInFrustum ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, const USMatrix4x4& viewProj, u32 mask ) {
	this->Walk < false >( buffer, ignore, mask, [ & ]( KGEProp& prop ) {
		RefreshDynamicBounds ( prop );
		if ( prop.GetBounds ().Overlap ( frustum.mAABB ) && BoxInClipVolume ( prop.GetBounds (), viewProj )) {
			prop.AddToSortBuffer ( buffer, 0 );
		}
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsInFrustumCull ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, u32 mask ) {
	this->Walk < false >( buffer, ignore, mask, [ & ]( KGEProp& prop ) {
		RefreshDynamicBounds ( prop );
		if ( !frustum.Cull ( prop.GetBounds ())) {
			prop.AddToSortBuffer ( buffer, 0 );
		}
	});
}

//----------------------------------------------------------------//
// A prop already last in the list stays where it is.
void KGEPartitionCell::InsertProp ( KGEProp& prop ) {
	if ( prop.mCell ) {
		if (( prop.mCell == this ) && ( this->SlotOf ( prop ) + 1 == this->mProps.size ())) return;
		prop.mCell->RemoveProp ( prop );
	}
	prop.mCellIndex = this->mBase + ( u32 )this->mProps.size ();
	this->mProps.push_back ( &prop );
	prop.mCell = this;
	++this->mCount;
}

//----------------------------------------------------------------//
KGEPartitionCell::~KGEPartitionCell () {
	this->LetGoOfProps ();
}

//----------------------------------------------------------------//
// Props still listed no longer point at the list, which is emptied: they
// may outlive it.
void KGEPartitionCell::LetGoOfProps () {
	for ( KGEProp* prop : this->mProps ) {
		if ( prop ) {
			prop->mCell = nullptr;
		}
	}
	this->mProps.clear ();
	this->mCount = 0;
	this->mHead = 0;
}

//----------------------------------------------------------------//
// Holes at the back go at once: a walk past them would find nothing. Only
// a hole between props adds to those a squeeze would take out.
void KGEPartitionCell::RemoveProp ( KGEProp& prop ) {
	if ( prop.mCell != this ) return;
	size_t slot = this->SlotOf ( prop );
	this->mProps [ slot ] = nullptr;
	prop.mCell = nullptr;
	--this->mCount;
	if ( slot + 1 == this->mProps.size ()) {
		while ( !this->mProps.empty () && !this->mProps.back ()) {
			this->mProps.pop_back ();
		}
		this->mHead = std::min ( this->mHead, ( u32 )this->mProps.size ());
	}
	else if ( !this->mWalks ) {
		if ( slot == this->mHead ) {
			// usually the next slot holds a prop and the holes stay
			if ( this->mProps [ ++this->mHead ] && ( this->mHead * ( size_t )2 < this->mProps.size ())) return;
			this->SkipHead ();
		}
		else {
			this->Tidy ();
		}
	}
}

//----------------------------------------------------------------//
void KGEPartitionCell::ScheduleProps () {
	this->WalkAll < false >([]( KGEProp& prop ) {
		prop.ScheduleUpdate ();
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::SkipHead () {
	size_t size = this->mProps.size ();
	u32 head = this->mHead;
	while (( head < size ) && !this->mProps [ head ]) {
		++head;
	}
	if ( head * ( size_t )2 >= size ) {
		this->mProps.erase ( this->mProps.begin (), this->mProps.begin () + head );
		this->mBase += head;
		head = 0;
	}
	this->mHead = head;
}

//----------------------------------------------------------------//
size_t KGEPartitionCell::SlotOf ( const KGEProp& prop ) const {
	return ( u32 )( prop.mCellIndex - this->mBase );
}

//----------------------------------------------------------------//
// Lists walked often are squeezed by their walks; this bounds the others.
void KGEPartitionCell::Tidy () {
	size_t holes = this->mProps.size () - this->mHead - this->mCount;
	if ( holes <= ( size_t )this->mCount + TIDY_SLACK ) return;
	u32 top = 0;
	for ( size_t i = this->mHead; i < this->mProps.size (); ++i ) {
		KGEProp* prop = this->mProps [ i ];
		if ( prop ) {
			prop->mCellIndex = this->mBase + top;
			this->mProps [ top++ ] = prop;
		}
	}
	this->mProps.resize ( top );
	this->mHead = 0;
}

//----------------------------------------------------------------//
template < bool FIXED, typename VISIT >
void KGEPartitionCell::Walk ( const KGEPartitionResultBuffer& buffer, const KGEProp* ignore, u32 mask, VISIT visit ) {
	this->WalkAll < FIXED >([ & ]( KGEProp& prop ) {
		if (( &prop != ignore ) && ( !mask || ( prop.GetMask () & mask ))) {
			visit ( prop );
		}
	}, buffer.Wants ( KGEPartitionResultBuffer::FIELD_LOCATION ));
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
	KGEProp** slots = this->mProps.data ();
	size_t size = this->mProps.size ();
	auto fetchAhead = [ & ]( size_t i ) {
		if (( i + PREFETCH_AHEAD < size ) && slots [ i + PREFETCH_AHEAD ]) {
			slots [ i + PREFETCH_AHEAD ]->PrefetchForQuery ( location );
		}
	};
	auto visitSlot = [ & ]( KGEProp& prop ) {
		visit ( prop );
		if ( !FIXED ) {
			slots = this->mProps.data ();
			size = this->mProps.size ();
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
	if ( squeeze && ( this->mProps.size () > top )) {
		this->mProps.resize ( top );
	}
	if ( --this->mWalks == 0 ) {
		this->SkipHead ();
		this->Tidy ();
	}
}
