#ifndef KGE_PARTITION_LEVEL_H
#define KGE_PARTITION_LEVEL_H

#include "kgecore/scene/KGEPartitionCell.h"
#include "uslscore/math/USFloorWrap.h"

#include <memory>

class USRect;

//================================================================//
// KGEPartitionLevel
//================================================================//
// A loose grid of square cells on the partition's plane: a prop sits in the
// cell holding the centre of its bounds, so it reaches at most half a cell
// beyond it, and queries widen their range by half a cell. Cell addresses
// wrap around the width and height, so the level covers the whole plane.
class KGEPartitionLevel {
public:

	// Plane coordinates as cell coordinates, before wrapping.
	struct Coord {
		s64     mX;
		s64     mY;
	};

	// A point on the plane in the two low lanes (the others unused), from
	// where it is found to the cell's divisions.
	using PlanePoint = USFloat4;

private:

	// the cell addresses of points, both at once
	USFloorWrap         mFloorWrap;
	std::unique_ptr < KGEPartitionCell []>  mCellLists;
	float           mCellSize = 0.0f;
	u32             mWidth = 0;
	u32             mHeight = 0;

	//----------------------------------------------------------------//
	KGEPartitionCell&   CellAt          ( s64 x, s64 y );
	Coord               CoordOf         ( float x, float y ) const;
	static u32          Wrap            ( s64 value, u32 size );
	// Calls visit on every cell of the rectangle widened by half a cell,
	// each column and row once however wide the range.
	template < typename VISIT >
	void                VisitRange      ( USRect rect, VISIT visit );

public:

	static constexpr u32 MAX_CELLS = 0x1000000;

	//----------------------------------------------------------------//
	void                Clear                   ();
	void                ExtractProps            ( KGEPartitionCell& dest );
	void                GatherProps             ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, u32 mask );
	void                GatherPropsForPoint     ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& point, float px, float py, u32 mask );
	void                GatherPropsForRay       ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& origin, const USMetaVec3D < float >& direction, u32 mask );
	void                GatherPropsInBox        ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USBox& box, const USRect& rect, u32 mask );
	void                GatherPropsInFrustum    ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, const USMatrix4x4& viewProj, const USRect& rect, u32 mask );
	void                GatherPropsInFrustumCull ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, const USRect& rect, u32 mask );
	KGEPartitionCell&   GetCellFor              ( float x, float y );
	// The cell PlaceProp puts a prop of that centre in.
	KGEPartitionCell&   GetCellFor              ( PlanePoint centre ) {
		KGEPartitionCell* cell;
		return this->NearCellFor ( centre, cell ) ? *cell : this->GetCellFor ( centre.At < 0 >(), centre.At < 1 >());
	}
	float               GetCellSize             () const { return this->mCellSize; }
	// False, with the level left empty, for a cell count past MAX_CELLS.
	bool                Init                    ( float cellSize, u32 width, u32 height );
	// Set up with cells, so it may hold props.
	bool                IsUsable                () const { return ( this->mCellSize > 0.0f ) && this->mWidth && this->mHeight; }
	// The prop joins the cell of its bounds' centre on the partition's plane
	// (which its partition works out to choose the level), unless it is in
	// that cell already.
	void                PlaceProp               ( KGEProp& prop, PlanePoint centre );
	// The cell for the point when it is found without dividing integers or
	// going beyond 32-bit cell coordinates, as usual; else false.
	bool NearCellFor ( PlanePoint point, KGEPartitionCell*& cell ) {
		u32 column, row;
		if ( !this->mFloorWrap.FloorWrap ( point, column, row )) return false;
		cell = &this->mCellLists [ row * ( size_t )this->mWidth + column ];
		return true;
	}

	                    KGEPartitionLevel       () = default;
	                    ~KGEPartitionLevel      ();
};

#endif
