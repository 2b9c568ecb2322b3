#ifndef KGE_PARTITION_LEVEL_H
#define KGE_PARTITION_LEVEL_H

#include "kgecore/scene/KGEPartitionCell.h"

#include <cstdint>
#include <memory>
#if defined ( __SSE2__ )
	#include <emmintrin.h>
#endif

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

#if defined ( __SSE2__ )
	// The vector's lanes FIRST and SECOND in the two low lanes, the others
	// anything; one instruction that leaves the source as it is.
	template < int FIRST, int SECOND >
	static __m128 Lanes ( __m128 v ) {
		return _mm_castsi128_ps ( _mm_shuffle_epi32 ( _mm_castps_si128 ( v ), _MM_SHUFFLE ( SECOND, SECOND, SECOND, FIRST )));
	}
#endif

	// A point on the plane. With SSE2 it stays in a register's two low lanes
	// (the others unused) from where it is found to the cell's divisions.
	struct PlanePoint {
#if defined ( __SSE2__ )
		__m128  mLanes;
		float   A () const { return _mm_cvtss_f32 ( this->mLanes ); }
		float   B () const { return _mm_cvtss_f32 ( Lanes < 1, 1 >( this->mLanes )); }
#else
		float   mA;
		float   mB;
		float   A () const { return this->mA; }
		float   B () const { return this->mB; }
#endif
	};

private:

	// the cell size as a double in both lanes, for the divisions
	alignas ( 16 ) double   mCellSizes [ 2 ] = { 0.0, 0.0 };
	std::unique_ptr < KGEPartitionCell []>  mCellLists;
	float           mCellSize = 0.0f;
	u32             mWidth = 0;
	u32             mHeight = 0;

	//----------------------------------------------------------------//
	KGEPartitionCell&   CellAt          ( s64 x, s64 y );
	Coord               CoordOf         ( float x, float y ) const;
	// Both quotients at once while they are within 32-bit range (the usual
	// case): the same divisions, the floor by truncation less one for a
	// negative fraction. A truncation out of range, of NaN or of exactly
	// -2^31 gives -2^31: those go the long way. False, with nothing set, for
	// those.
	bool NearCoordOf ( float x, float y, Coord& coord ) const {
#if defined ( __SSE2__ )
		__m128i far;
		__m128i whole = this->NearCoordLanes ( _mm_setr_ps ( x, y, 0.0f, 0.0f ), far );
		if ( _mm_movemask_ps ( _mm_castsi128_ps ( far )) & 0x3 ) return false;
		coord.mX = _mm_cvtsi128_si32 ( whole );
		coord.mY = _mm_cvtsi128_si32 ( _mm_srli_si128 ( whole, 4 ));
		return true;
#else
		( void )x; ( void )y; ( void )coord;
		return false;
#endif
	}
#if defined ( __SSE2__ )
	// The cell coordinates of the point in the two low lanes, as above, and
	// the lanes that go the long way (all bits set).
	__m128i NearCoordLanes ( __m128 point, __m128i& far ) const {
		__m128d cells = _mm_div_pd ( _mm_cvtps_pd ( point ), _mm_load_pd ( this->mCellSizes ));
		__m128i truncated = _mm_cvttpd_epi32 ( cells );
		far = _mm_cmpeq_epi32 ( truncated, _mm_set1_epi32 ( INT32_MIN ));
		__m128d above = _mm_cmpgt_pd ( _mm_cvtepi32_pd ( truncated ), cells );
		// each lane's mask is 64 bits: its low half lines up with the integers
		return _mm_add_epi32 ( truncated, _mm_shuffle_epi32 ( _mm_castpd_si128 ( above ), _MM_SHUFFLE ( 3, 3, 2, 0 )));
	}
#endif
	// A value within one turn of the range either way, as most are, wraps
	// without a division; false for others.
	static bool NearWrap ( s64 value, u32 size, u32& wrapped ) {
		s64 shifted = value < 0 ? value + size : value;
		wrapped = ( u32 )shifted;
		return ( u64 )shifted < size;
	}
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
	float               GetCellSize             () const { return this->mCellSize; }
	// False, with the level left empty, for a cell count past MAX_CELLS.
	bool                Init                    ( float cellSize, u32 width, u32 height );
	// Set up with cells, so it may hold props.
	bool                IsUsable                () const { return ( this->mCellSize > 0.0f ) && this->mWidth && this->mHeight; }
	// The cell for the point when it is found without dividing integers or
	// going beyond 32-bit cell coordinates, as usual; else false.
	bool NearCellFor ( const PlanePoint& point, KGEPartitionCell*& cell ) {
#if defined ( __SSE2__ )
		// both wraps at once: the size added to a negative lane, then each
		// lane within 0 and its size, and not one to go the long way
		__m128i far;
		__m128i whole = this->NearCoordLanes ( point.mLanes, far );
		__m128i sizes = _mm_loadl_epi64 ( reinterpret_cast < const __m128i* >( &this->mWidth ));
		__m128i wrapped = _mm_add_epi32 ( whole, _mm_and_si128 ( _mm_srai_epi32 ( whole, 31 ), sizes ));
		__m128i inside = _mm_andnot_si128 ( _mm_or_si128 ( wrapped, far ), _mm_cmpgt_epi32 ( sizes, wrapped ));
		// the high lanes are never inside: a size there is 0, and a lane is
		// only inside below its size
		if ( _mm_movemask_ps ( _mm_castsi128_ps ( inside )) != 0x3 ) return false;
		// both coordinates leave the register at once
		u64 both;
		_mm_storel_epi64 ( reinterpret_cast < __m128i* >( &both ), wrapped );
		u32 column = ( u32 )both;
		u32 row = ( u32 )( both >> 32 );
#else
		Coord c;
		u32 column, row;
		if ( !( this->NearCoordOf ( point.A (), point.B (), c ) && NearWrap ( c.mX, this->mWidth, column ) && NearWrap ( c.mY, this->mHeight, row ))) return false;
#endif
		cell = &this->mCellLists [ row * ( size_t )this->mWidth + column ];
		return true;
	}
	void                PlaceProp               ( KGEProp& prop, float x, float y );

	                    KGEPartitionLevel       () = default;
	                    ~KGEPartitionLevel      ();
};

#endif
