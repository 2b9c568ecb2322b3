/*
 * Holds a list of props and filters it for spatial queries. Each gather goes through Walk, which
 * drops the ignored prop and those the mask rejects; a test on the prop's bounds may follow, and
 * what passes adds itself to the result buffer with a sort key. Membership is recorded on both
 * sides: the list holds the prop, and the prop's filing holds the cell and its slot. InsertProp,
 * RemoveProp and LetGoOfProps keep the two in step, so a prop changes lists through them and not
 * through the list alone.
 */
#include "kgecore/scene/KGEPartitionCell.h"
#include "kgecore/deck/KGEDeck.h"
#include "kgecore/scene/KGEPartitionResultBuffer.h"
#include "kgecore/scene/KGEProp.h"
#include "uslscore/math/USFrustum.h"
#include "uslscore/math/USIntersect.h"
#include "uslscore/math/USMatrix4x4.h"

#include <type_traits>

namespace {

//----------------------------------------------------------------//
// The 32-bit negation of the distance's key: nearer hits get larger keys.
u32 RayKey ( float t ) {
	// The unsigned subtraction wraps, which reverses the order of nonzero keys: 5 becomes
	// 0xFFFFFFFB and 9 becomes 0xFFFFFFF7, so the smaller key ends up larger.
	return 0u - KGEPartitionResultBuffer::FloatKey ( t );
}

//----------------------------------------------------------------//
// The planes of the clip volume a clip-space point lies beyond, one bit a
// plane: x > w, x < -w, y > w, y < -w, z > w, z < -w.
u32 OutsidePlanes ( const USMetaVec4D < float >& p ) {
	// The comparisons are strict, so a point exactly on a plane is not beyond it. The point (3,
	// -2, 0, 1) gives 0x01 | 0x08 = 0x09.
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
inline u32& KGEPartitionCell::PropSlot::Of ( KGEProp& prop ) {
	// The slot lives in the prop's filing, which has room for one, so a prop can be in just one
	// list at a time.
	return prop.GetFiling ().mSlot;
}

//----------------------------------------------------------------//
bool KGEPartitionCell::BoxInClipVolume ( const USBox& box, const USMatrix4x4& viewProj ) {

	// Starts with all six planes set; each corner keeps only the planes it is beyond too. Corners
	// giving 0x05, 0x01 and 0x04 leave 0x05, 0x01 and then 0, which ends the loop.
	u32 outside = 0x3f;
	for ( u32 i = 0; ( i < 8 ) && outside; ++i ) {
		USMetaVec4D < float > corner;
		// The low three bits of i pick max or min for x, y and z: i = 5 is max x, min y, max z.
		corner.Init (
			( i & 1 ) ? box.mMax.mX : box.mMin.mX,
			( i & 2 ) ? box.mMax.mY : box.mMin.mY,
			( i & 4 ) ? box.mMax.mZ : box.mMin.mZ,
			1.0f
		);
		viewProj.Transform ( corner );
		outside &= OutsidePlanes ( corner );
	}
	// A bit still set means that all eight corners lie beyond one plane, so the box cannot touch
	// the volume. The test is conservative: a box outside near an edge of the volume, but not
	// wholly beyond any one plane, still passes.
	return outside == 0;
}

//----------------------------------------------------------------//
void KGEPartitionCell::Clear () {
	this->mProps.Walk < false >([]( KGEProp& prop ) {
		prop.SetPartition ( nullptr );
	});
	// a prop no partition owns is only let go
	this->LetGoOfProps ();
}

//----------------------------------------------------------------//
void KGEPartitionCell::ExtractProps ( KGEPartitionCell& dest ) {
	this->mProps.Walk < false >([ & ]( KGEProp& prop ) {
		dest.InsertProp ( prop );
		// InsertProp changes only the cell and the list, so the level the prop was filed under is
		// cleared here.
		prop.GetFiling ().mLevel = nullptr;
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
		// The bounds reject first; Inside runs only for props whose box contains the point.
		if ( prop.GetBounds ().Contains ( point ) && prop.Inside ( point, 0.0f )) {
			prop.AddToSortBuffer ( buffer, 0 );
		}
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsForRay ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& origin, const USMetaVec3D < float >& direction, u32 mask ) {
	this->Walk < true >( buffer.GetFields (), ignore, mask, [ & ]( KGEProp& prop ) {
		float t;
		// The distance is read only on a HIT; any other result skips the prop.
		if ( USIntersect::RayBox ( prop.GetBounds (), origin, direction, t ) == USIntersect::HIT ) {
			prop.AddToSortBuffer ( buffer, RayKey ( t ));
		}
	});
}

//----------------------------------------------------------------//
// A layer sorting by priority keeps no fields: its walk is made for that.
void KGEPartitionCell::GatherPropsInBox ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USBox& box, u32 mask ) {
	// The type of fields is a template parameter of Walk. Given an integral_constant, its tests on
	// fields can be settled at compile time; given the plain value, they are made at run time.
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
		// Must come before the bounds are read, or the test would use stale ones. As this can move
		// the prop to another list during the walk, the walk is not a FIXED one.
		RefreshDynamicBounds ( prop );
		// The cheaper box overlap comes first and spares most distant props the transform of their
		// corners.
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
void KGEPartitionCell::InsertProp ( KGEProp& prop ) {
	KGEPartitionFiling& filing = prop.GetFiling ();
	// A prop already here keeps its place in the list.
	if ( filing.mCell == this ) return;
	if ( filing.mCell ) {
		// Has to precede Append, since both lists use the same slot in the filing.
		filing.mCell->mProps.Remove ( prop );
	}
	this->mProps.Append ( prop );
	filing.mCell = this;
}

//----------------------------------------------------------------//
KGEPartitionCell::~KGEPartitionCell () {
	// Unlike Clear, this does not call SetPartition on the props.
	this->LetGoOfProps ();
}

//----------------------------------------------------------------//
// Props still listed no longer point at the list, which is emptied: they
// may outlive it.
void KGEPartitionCell::LetGoOfProps () {
	this->mProps.LetGo ([]( KGEProp& prop ) {
		prop.GetFiling ().mCell = nullptr;
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::RemoveProp ( KGEProp& prop ) {
	KGEPartitionFiling& filing = prop.GetFiling ();
	// A prop filed in another cell, or in none, is left untouched.
	if ( filing.mCell != this ) return;
	this->mProps.Remove ( prop );
	filing.mCell = nullptr;
}

//----------------------------------------------------------------//
void KGEPartitionCell::ScheduleProps () {
	this->mProps.Walk < false >([]( KGEProp& prop ) {
		prop.ScheduleUpdate ();
	});
}

//----------------------------------------------------------------//
template < bool FIXED, typename FIELDS, typename VISIT >
void KGEPartitionCell::Walk ( FIELDS fields, const KGEProp* ignore, u32 mask, VISIT visit ) {
	const bool location = ( fields & KGEPartitionResultBuffer::FIELD_LOCATION ) != 0;
	this->mProps.Walk < FIXED >([ & ]( KGEProp& prop ) {
		// A zero mask accepts every prop. Otherwise one shared bit is enough: mask 0x6 accepts a
		// prop with 0x4, and a prop whose own mask is 0 is rejected. A null ignore excludes
		// nothing.
		if (( &prop != ignore ) && ( !mask || ( prop.GetMask () & mask ))) {
			visit ( prop );
		}
	}, [ location ]( KGEProp& prop ) {
		prop.PrefetchForQuery ( location );
	});
}
