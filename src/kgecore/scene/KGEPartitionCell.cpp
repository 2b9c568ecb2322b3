#include "kgecore/scene/KGEPartitionCell.h"
#include "kgecore/deck/KGEDeck.h"
#include "kgecore/scene/KGEPartitionResultBuffer.h"
#include "kgecore/scene/KGEProp.h"
#include "uslscore/math/USFrustum.h"
#include "uslscore/math/USIntersect.h"
#include "uslscore/math/USMatrix4x4.h"

#include <algorithm>
#include <cmath>

namespace {

//----------------------------------------------------------------//
// The 32-bit negation of the distance's key: nearer hits get larger keys.
u32 RayKey ( float t ) {
	return 0u - KGEPartitionResultBuffer::FloatKey ( t );
}

//----------------------------------------------------------------//
void ProjectCorner ( const USMatrix4x4& viewProj, const USMetaVec3D < float >& corner, USMetaVec4D < float >& out ) {
	out.Init ( corner.mX, corner.mY, corner.mZ, 1.0f );
	viewProj.Transform ( out );
	if ( out.mW != 0.0f ) {
		float w = std::fabs ( out.mW );
		out.mX /= w;
		out.mY /= w;
		out.mZ /= w;
	}
}

//----------------------------------------------------------------//
bool RangeOutside ( float a, float b ) {
	return ( std::min ( a, b ) > 1.0f ) || ( std::max ( a, b ) < -1.0f );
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

	USMetaVec4D < float > a, b;
	ProjectCorner ( viewProj, box.mMin, a );
	ProjectCorner ( viewProj, box.mMax, b );
	return !( RangeOutside ( a.mX, b.mX ) || RangeOutside ( a.mY, b.mY ) || RangeOutside ( a.mZ, b.mZ ));
}

//----------------------------------------------------------------//
void KGEPartitionCell::Clear () {
	for ( auto* node = this->mProps.Head (); node; ) {
		auto* next = node->Next ();
		node->Item ()->SetPartition ( nullptr );
		node = next;
	}
	this->mProps.Clear ();
}

//----------------------------------------------------------------//
void KGEPartitionCell::ExtractProps ( KGEPartitionCell& dest, KGEPartitionLevel* level ) {
	while ( this->mProps.Head ()) {
		KGEProp& prop = *this->mProps.Head ()->Item ();
		dest.InsertProp ( prop );
		prop.mLevel = level;
	}
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherProps ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, u32 mask ) {
	this->Walk ( ignore, mask, [ & ]( KGEProp& prop ) {
		prop.AddToSortBuffer ( buffer, 0 );
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsForPoint ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& point, u32 mask ) {
	this->Walk ( ignore, mask, [ & ]( KGEProp& prop ) {
		if ( prop.GetBounds ().Contains ( point ) && prop.Inside ( point, 0.0f )) {
			prop.AddToSortBuffer ( buffer, 0 );
		}
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsForRay ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& origin, const USMetaVec3D < float >& direction, u32 mask ) {
	this->Walk ( ignore, mask, [ & ]( KGEProp& prop ) {
		float t;
		if ( USIntersect::RayBox ( prop.GetBounds (), origin, direction, t ) == USIntersect::HIT ) {
			prop.AddToSortBuffer ( buffer, RayKey ( t ));
		}
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsInBox ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USBox& box, u32 mask ) {
	this->Walk ( ignore, mask, [ & ]( KGEProp& prop ) {
		if ( prop.GetBounds ().Overlap ( box )) {
			prop.AddToSortBuffer ( buffer, 0 );
		}
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsInFrustum ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, const USMatrix4x4& viewProj, u32 mask ) {
	this->Walk ( ignore, mask, [ & ]( KGEProp& prop ) {
		RefreshDynamicBounds ( prop );
		if ( prop.GetBounds ().Overlap ( frustum.mAABB ) && BoxInClipVolume ( prop.GetBounds (), viewProj )) {
			prop.AddToSortBuffer ( buffer, 0 );
		}
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::GatherPropsInFrustumCull ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, u32 mask ) {
	this->Walk ( ignore, mask, [ & ]( KGEProp& prop ) {
		RefreshDynamicBounds ( prop );
		if ( !frustum.Cull ( prop.GetBounds ())) {
			prop.AddToSortBuffer ( buffer, 0 );
		}
	});
}

//----------------------------------------------------------------//
void KGEPartitionCell::InsertProp ( KGEProp& prop ) {
	if ( prop.mCell ) {
		prop.mCell->RemoveProp ( prop );
	}
	this->mProps.PushBack ( prop.mLinkInCell );
	prop.mCell = this;
}

//----------------------------------------------------------------//
KGEPartitionCell::~KGEPartitionCell () {
	// props that outlive the list must not point at it
	while ( this->mProps.Head ()) {
		this->RemoveProp ( *this->mProps.Head ()->Item ());
	}
}

//----------------------------------------------------------------//
void KGEPartitionCell::RemoveProp ( KGEProp& prop ) {
	if ( prop.mCell != this ) return;
	this->mProps.Remove ( prop.mLinkInCell );
	prop.mCell = nullptr;
}

//----------------------------------------------------------------//
void KGEPartitionCell::ScheduleProps () {
	for ( auto* node = this->mProps.Head (); node; node = node->Next ()) {
		node->Item ()->ScheduleUpdate ();
	}
}

//----------------------------------------------------------------//
template < typename VISIT >
void KGEPartitionCell::Walk ( const KGEProp* ignore, u32 mask, VISIT visit ) {
	for ( auto* node = this->mProps.Head (); node; ) {
		auto* next = node->Next ();
		KGEProp* prop = node->Item ();
		if (( prop != ignore ) && ( !mask || ( prop->GetMask () & mask ))) {
			visit ( *prop );
		}
		node = next;
	}
}
