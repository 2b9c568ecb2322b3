#ifndef US_BOX_H
#define US_BOX_H

#include "uslscore/math/USFloat4.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USRect.h"
#include "zlcore/zl_types.h"

#include <utility>

class USAffine3D;
class USMatrix4x4;
class USPrism;

//================================================================//
// USBox
//================================================================//
// Axis-aligned box: min.x, min.y, min.z, max.x, max.y, max.z. Comparisons are
// inclusive: a point on a face is contained, boxes sharing a face overlap.
class USBox {
public:

	// Principal planes a box or rectangle is viewed on; other codes mean XY.
	enum {
		PLANE_XY = 0,
		PLANE_XZ = 1,
		PLANE_YZ = 2,
	};

	USMetaVec3D < float >   mMin;
	USMetaVec3D < float >   mMax;

	// Note the argument order: it is not the field order.
	void Init ( float left, float top, float right, float bottom, float back, float front ) {
		this->mMin.Init ( left, bottom, back );
		this->mMax.Init ( right, top, front );
	}
	void                    InitPoint           ( const USMetaVec3D < float >& point );
	void                    InitFromPrism       ( const USPrism& prism );

	void Bless () {
		if ( this->mMax.mX < this->mMin.mX ) std::swap ( this->mMin.mX, this->mMax.mX );
		if ( this->mMax.mY < this->mMin.mY ) std::swap ( this->mMin.mY, this->mMax.mY );
		if ( this->mMax.mZ < this->mMin.mZ ) std::swap ( this->mMin.mZ, this->mMax.mZ );
	}

	void                    Grow                ( const USBox& box );
	void                    GrowToPoint         ( const USMetaVec3D < float >& point );
	void                    Inflate             ( float d );
	void                    Offset              ( const USMetaVec3D < float >& offset );
	void                    Scale               ( float s );
	void                    ScaleAxes           ( const USMetaVec3D < float >& scale );
	void                    Clip                ( const USBox& box );
	void                    Transform           ( const USAffine3D& mtx ) { this->TransformTo ( mtx, *this ); }
	// The box mapped into out (which may be this box).
	void                    TransformTo         ( const USAffine3D& mtx, USBox& out ) const;
	void                    TransformByMtx4x4   ( const USMatrix4x4& mtx );

	bool                    Contains            ( const USMetaVec3D < float >& point ) const;
	bool                    ContainsOnPlane     ( const USMetaVec3D < float >& point, u32 plane ) const;
	// Inline, the three axes at once: the gather asks this of every prop it
	// visits. Boxes are apart when one's maximum is below the other's minimum
	// on some axis; a NaN face is below nothing, so it overlaps (as the
	// scalar comparisons would say). Lane 3 repeats z.
	bool Overlap ( const USBox& box ) const {
		const USFloat4 selfMin = MinLanes ( *this );
		const USFloat4 selfMax = MaxLanes ( *this );
		const USFloat4 boxMin = MinLanes ( box );
		const USFloat4 boxMax = MaxLanes ( box );
		return !( USFloat4::AnyLess ( boxMax, selfMin ) || USFloat4::AnyLess ( selfMax, boxMin ));
	}
	// A box goes through lanes as its first 16 bytes and its last 8, the
	// way a copy of it is stored: a box written just before is then read
	// straight from the pending stores, where a read across two of them
	// would wait for both to land.
	static USFloat4 HeadLanes ( const USBox& box ) {     // min x, y, z, max x
		return USFloat4::Load ( &box.mMin.mX );
	}
	static USFloat4 TailLanes ( const USBox& box ) {     // max y, z, 0, 0
		return USFloat4::LoadPair ( &box.mMax.mY );
	}
	// ( min x, y, z, max x ) and ( max x, y, z, z ) in, the mapping's order.
	static void StoreLanes ( USBox& box, USFloat4 head, USFloat4 max ) {
		head.Store ( &box.mMin.mX );
		USFloat4::Pick < 1, 2, 1, 2 >( max, max ).StorePair ( &box.mMax.mY );
	}
	// ( min x, y, z, z ) and ( max x, y, z, z ).
	static USFloat4 MinLanes ( const USBox& box ) {
		const USFloat4 head = HeadLanes ( box );
		return USFloat4::Pick < 0, 1, 2, 2 >( head, head );
	}
	static USFloat4 MaxLanes ( const USBox& box ) {
		const USFloat4 xxyz = USFloat4::Pick < 3, 3, 0, 1 >( HeadLanes ( box ), TailLanes ( box ));
		return USFloat4::Pick < 1, 2, 3, 3 >( xxyz, xxyz );
	}
	bool                    OverlapOnPlane      ( const USBox& box, u32 plane ) const;

	bool IsPoint () const {
		return this->mMin == this->mMax;
	}

	void                    GetCenter           ( USMetaVec3D < float >& center ) const;

	// On the YZ plane z becomes the rectangle's x.
	USRect GetRect ( u32 plane ) const {
		USRect rect;
		switch ( plane ) {
			case PLANE_XZ:  rect.Init ( this->mMin.mX, this->mMin.mZ, this->mMax.mX, this->mMax.mZ ); break;
			case PLANE_YZ:  rect.Init ( this->mMin.mZ, this->mMin.mY, this->mMax.mZ, this->mMax.mY ); break;
			default:        rect.Init ( this->mMin.mX, this->mMin.mY, this->mMax.mX, this->mMax.mY ); break;
		}
		return rect;
	}
	float                   GetMaxAbsCoordinate () const;
	float                   GetRadius           () const;
	float                   GetVolume           () const;
	float                   GetWidth            () const;
	float                   GetDepth            () const;
	// p × scale + offset maps this box onto the target.
	void                    GetFitting          ( const USBox& target, USMetaVec3D < float >& offset, USMetaVec3D < float >& scale ) const;
};

// Overlap and Transform load the six floats as one run.
static_assert ( sizeof ( USBox ) == 6 * sizeof ( float ), "USBox is min x, y, z, max x, y, z" );

#endif
