/*
 * Finds the cells of a wrapping grid that a prop or a query touches and leaves the work on the
 * props to those cells. Init has to make the cells first. Plane coordinates are divided by the
 * cell size, floored and wrapped to an index in one row-major array. Far-apart parts of the plane
 * thus share cells, so a range query still tests each prop. Ray queries and the plain gather walk
 * the whole array instead.
 */
#include "kgecore/scene/KGEPartitionLevel.h"
#include "kgecore/scene/KGEProp.h"
#include "uslscore/math/USRect.h"

#include <algorithm>
#include <cmath>

namespace {

// Cell coordinates are held well inside s64, so ranges and wraps never
// overflow.
constexpr double COORD_LIMIT = 4611686018427387904.0;   // 2^62

//----------------------------------------------------------------//
// The floor of the quotient, clamped to the limit; 0 for NaN. Inside the
// limit the floor is the truncation, less one for a negative fraction.
s64 ToCell ( float value, float cellSize ) {
	double cell = ( double )value / cellSize;
	// NaN fails this comparison too. The check comes before the cast because converting a double
	// that s64 cannot hold is undefined.
	if ( std::fabs ( cell ) < COORD_LIMIT ) {
		s64 whole = ( s64 )cell;
		// The cast rounds towards zero: -2.5 gives -2, which is above the quotient, so it becomes
		// -3, while -2.0 stays.
		return whole - ((( double )whole > cell ) ? 1 : 0 );
	}
	if ( !( cell == cell )) return 0;
	return ( s64 )( cell > 0.0 ? COORD_LIMIT : -COORD_LIMIT );
}

//----------------------------------------------------------------//
// How many of the columns (or rows) from c0 to c1 to visit: at most all.
u32 SpanOf ( s64 c0, s64 c1, u32 size ) {
	if ( c1 < c0 ) return 0;
	s64 span = c1 - c0 + 1;
	// Coordinates a whole size apart wrap to the same cell, so a longer span would repeat cells.
	// With size 8, -3 to 20 spans 24 and is cut to 8.
	return span < ( s64 )size ? ( u32 )span : size;
}

} // namespace

//================================================================//
// KGEPartitionLevel
//================================================================//

//----------------------------------------------------------------//
void KGEPartitionLevel::Clear () {
	size_t total = ( size_t )this->mWidth * this->mHeight;
	for ( size_t i = 0; i < total; ++i ) {
		this->mCellLists [ i ].Clear ();
	}
}

//----------------------------------------------------------------//
KGEPartitionCell& KGEPartitionLevel::CellAt ( s64 x, s64 y ) {
	// Has to match the index in NearCellFor, or props would be sought in the wrong cell. In a grid
	// 8 wide and 4 high, (-1, 5) wraps to column 7, row 1: index 15.
	return this->mCellLists [ Wrap ( y, this->mHeight ) * ( size_t )this->mWidth + Wrap ( x, this->mWidth )];
}

//----------------------------------------------------------------//
// Both at once while they are within 32-bit range, as usual.
KGEPartitionLevel::Coord KGEPartitionLevel::CoordOf ( float x, float y ) const {
	s32 a, b;
	if ( this->mFloorWrap.Floor ( USFloat4::Of ( x, y, 0.0f, 0.0f ), a, b )) return { a, b };
	return { ToCell ( x, this->mCellSize ), ToCell ( y, this->mCellSize )};
}

//----------------------------------------------------------------//
void KGEPartitionLevel::ExtractProps ( KGEPartitionCell& dest ) {
	size_t total = ( size_t )this->mWidth * this->mHeight;
	for ( size_t i = 0; i < total; ++i ) {
		this->mCellLists [ i ].ExtractProps ( dest );
	}
}

//----------------------------------------------------------------//
void KGEPartitionLevel::GatherProps ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, u32 mask ) {
	size_t total = ( size_t )this->mWidth * this->mHeight;
	for ( size_t i = 0; i < total; ++i ) {
		this->mCellLists [ i ].GatherProps ( buffer, ignore, mask );
	}
}

//----------------------------------------------------------------//
// The up to four cells that can hold the centre of a prop reaching the
// point.
void KGEPartitionLevel::GatherPropsForPoint ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& point, float px, float py, u32 mask ) {

	// Zero width or height would make Wrap divide by zero.
	if ( !this->IsUsable ()) return;

	float half = this->mCellSize * 0.5f;
	// The centre lies in a square one cell wide around the point, which touches at most two
	// columns and two rows; this is its left column and upper row. With cells of 10 and the point
	// (12, 3), columns 0 and 1 and rows 0 and -1 are visited.
	Coord c = this->CoordOf ( px - half, py + half );
	// With a single row or column both steps would wrap to the same cell and report its props
	// twice.
	u32 rows = this->mHeight >= 2 ? 2 : 1;
	u32 columns = this->mWidth >= 2 ? 2 : 1;
	for ( u32 i = 0; i < rows; ++i ) {
		for ( u32 j = 0; j < columns; ++j ) {
			this->CellAt ( c.mX + j, c.mY - i ).GatherPropsForPoint ( buffer, ignore, point, mask );
		}
	}
}

//----------------------------------------------------------------//
void KGEPartitionLevel::GatherPropsForRay ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& origin, const USMetaVec3D < float >& direction, u32 mask ) {
	size_t total = ( size_t )this->mWidth * this->mHeight;
	for ( size_t i = 0; i < total; ++i ) {
		this->mCellLists [ i ].GatherPropsForRay ( buffer, ignore, origin, direction, mask );
	}
}

//----------------------------------------------------------------//
void KGEPartitionLevel::GatherPropsInBox ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USBox& box, const USRect& rect, u32 mask ) {
	this->VisitRange ( rect, [ & ]( KGEPartitionCell& cell ) {
		cell.GatherPropsInBox ( buffer, ignore, box, mask );
	});
}

//----------------------------------------------------------------//
void KGEPartitionLevel::GatherPropsInFrustum ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, const USMatrix4x4& viewProj, const USRect& rect, u32 mask ) {
	this->VisitRange ( rect, [ & ]( KGEPartitionCell& cell ) {
		cell.GatherPropsInFrustum ( buffer, ignore, frustum, viewProj, mask );
	});
}

//----------------------------------------------------------------//
void KGEPartitionLevel::GatherPropsInFrustumCull ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, const USRect& rect, u32 mask ) {
	this->VisitRange ( rect, [ & ]( KGEPartitionCell& cell ) {
		cell.GatherPropsInFrustumCull ( buffer, ignore, frustum, mask );
	});
}

//----------------------------------------------------------------//
// Most moving props stay in their cell: they are not filed again.
void KGEPartitionLevel::PlaceProp ( KGEProp& prop, PlanePoint centre ) {
	KGEPartitionCell& cell = this->GetCellFor ( centre );
	if ( __builtin_expect ( &cell != prop.GetFiling ().GetCell (), 0 )) {
		cell.InsertProp ( prop );
	}
}

//----------------------------------------------------------------//
KGEPartitionCell& KGEPartitionLevel::GetCellFor ( float x, float y ) {
	Coord c = this->CoordOf ( x, y );
	return this->CellAt ( c.mX, c.mY );
}

//----------------------------------------------------------------//
bool KGEPartitionLevel::Init ( float cellSize, u32 width, u32 height ) {

	// The old cells are destroyed even when the new size is refused, so props to be kept must
	// leave through ExtractProps first.
	this->mCellLists.reset ();
	this->mCellSize = 0.0f;
	this->mFloorWrap.Init ( 0.0f, 0, 0 );
	this->mWidth = 0;
	this->mHeight = 0;

	// In 64 bits, since 65536 by 65536 would be 0 in 32 bits and pass the limit.
	u64 total = ( u64 )width * height;
	if ( total > MAX_CELLS ) return false;

	// A zero width or height is accepted, but IsUsable then stays false.
	if ( total ) {
		this->mCellLists.reset ( new KGEPartitionCell [ total ]);
	}
	this->mCellSize = cellSize;
	this->mFloorWrap.Init ( cellSize, width, height );
	this->mWidth = width;
	this->mHeight = height;
	return true;
}

//----------------------------------------------------------------//
KGEPartitionLevel::~KGEPartitionLevel () {
}

//----------------------------------------------------------------//
template < typename VISIT >
void KGEPartitionLevel::VisitRange ( USRect rect, VISIT visit ) {

	if ( !this->IsUsable ()) return;

	float half = this->mCellSize * 0.5f;
	// A prop centred outside the rectangle can reach into it by half a cell. With cells of 10, x
	// from 12 to 26 widens to 7 to 31: columns 0 to 3.
	Coord c0 = this->CoordOf ( rect.mXMin - half, rect.mYMin - half );
	Coord c1 = this->CoordOf ( rect.mXMax + half, rect.mYMax + half );
	u32 columns = SpanOf ( c0.mX, c1.mX, this->mWidth );
	u32 rows = SpanOf ( c0.mY, c1.mY, this->mHeight );

	for ( u32 y = 0; y < rows; ++y ) {
		for ( u32 x = 0; x < columns; ++x ) {
			visit ( this->CellAt ( c0.mX + x, c0.mY + y ));
		}
	}
}

//----------------------------------------------------------------//
// A value within one turn of the range either way, as most are, wraps
// without a division.
u32 KGEPartitionLevel::Wrap ( s64 value, u32 size ) {
	s64 shifted = value < 0 ? value + size : value;
	// As unsigned, a value still negative becomes huge, so one comparison rejects both sides.
	if (( u64 )shifted < size ) return ( u32 )shifted;
	// The remainder takes the sign of the dividend: with size 8, -9 leaves -1 and becomes 7.
	s64 rest = value % ( s64 )size;
	return ( u32 )( rest < 0 ? rest + size : rest );
}
