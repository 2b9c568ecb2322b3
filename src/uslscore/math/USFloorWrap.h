#ifndef US_FLOOR_WRAP_H
#define US_FLOOR_WRAP_H

#include "uslscore/math/USFloat4.h"

//================================================================//
// USFloorWrap
//================================================================//
// The two low lanes of a point divided by one size, floored and wrapped
// into a count each: the cell address on a grid whose addresses wrap
// around. Both lanes go at once while their quotients stay within 32-bit
// range, as they usually do; the rest is left to the caller's long way,
// which answers the same. The division is made in double precision.
class USFloorWrap {
private:

	// the size in both lanes, for one division of both
	alignas ( 16 ) double   mSizes [ 2 ] = { 0.0, 0.0 };
	// below 2^31 each, so that they compare as signed integers
	alignas ( 8 ) s32       mCounts [ 2 ] = { 0, 0 };

#if US_SIMD_SSE2
	// The floors in the two low lanes, and the lanes that go the long way
	// (all bits set): a truncation out of range, of NaN or of exactly -2^31
	// gives -2^31.
	__m128i FloorLanes ( USFloat4 point, __m128i& far ) const {
		__m128d quotients = _mm_div_pd ( _mm_cvtps_pd ( point.mV ), _mm_load_pd ( this->mSizes ));
		__m128i truncated = _mm_cvttpd_epi32 ( quotients );
		far = _mm_cmpeq_epi32 ( truncated, _mm_set1_epi32 ( INT32_MIN ));
		__m128d above = _mm_cmpgt_pd ( _mm_cvtepi32_pd ( truncated ), quotients );
		// each lane's mask is 64 bits: its low half lines up with the integers
		return _mm_add_epi32 ( truncated, _mm_shuffle_epi32 ( _mm_castpd_si128 ( above ), _MM_SHUFFLE ( 3, 3, 2, 0 )));
	}
#else
	// One lane as above: false for the quotients the lanes leave.
	static bool FloorLane ( float value, double size, s32& floor ) {
		double quotient = ( double )value / size;
		if ( !(( quotient > -2147483648.0 ) && ( quotient < 2147483648.0 ))) return false;
		s32 truncated = ( s32 )quotient;
		floor = truncated - ((( double )truncated > quotient ) ? 1 : 0 );
		return true;
	}
	static bool WrapLane ( s32 floor, s32 count, u32& wrapped ) {
		s64 shifted = floor < 0 ? ( s64 )floor + count : floor;
		wrapped = ( u32 )shifted;
		return ( shifted >= 0 ) && ( shifted < count );
	}
#endif

public:

	//----------------------------------------------------------------//
	// The floors of lanes 0 and 1 over the size; false, with nothing set,
	// when either quotient is NaN or not above -2^31 and below 2^31.
	bool Floor ( USFloat4 point, s32& a, s32& b ) const {
#if US_SIMD_SSE2
		__m128i far;
		__m128i floors = this->FloorLanes ( point, far );
		if ( _mm_movemask_ps ( _mm_castsi128_ps ( far )) & 0x3 ) return false;
		a = _mm_cvtsi128_si32 ( floors );
		b = _mm_cvtsi128_si32 ( _mm_srli_si128 ( floors, 4 ));
		return true;
#else
		s32 fa, fb;
		if ( !( FloorLane ( point.mV [ 0 ], this->mSizes [ 0 ], fa ) && FloorLane ( point.mV [ 1 ], this->mSizes [ 1 ], fb ))) return false;
		a = fa;
		b = fb;
		return true;
#endif
	}

	//----------------------------------------------------------------//
	// The floors as above, each wrapped into 0 up to its count when it lies
	// within one turn of that range; false, with nothing set, otherwise.
	bool FloorWrap ( USFloat4 point, u32& a, u32& b ) const {
#if US_SIMD_SSE2
		// both wraps at once: the count added to a negative lane, then each
		// lane within 0 and its count, and not one to go the long way
		__m128i far;
		__m128i floors = this->FloorLanes ( point, far );
		__m128i counts = _mm_loadl_epi64 ( reinterpret_cast < const __m128i* >( this->mCounts ));
		__m128i wrapped = _mm_add_epi32 ( floors, _mm_and_si128 ( _mm_srai_epi32 ( floors, 31 ), counts ));
		__m128i inside = _mm_andnot_si128 ( _mm_or_si128 ( wrapped, far ), _mm_cmpgt_epi32 ( counts, wrapped ));
		// the high lanes are never inside: a count there is 0, and a lane is
		// only inside below its count
		if ( _mm_movemask_ps ( _mm_castsi128_ps ( inside )) != 0x3 ) return false;
		// both leave the register at once
		u64 both;
		_mm_storel_epi64 ( reinterpret_cast < __m128i* >( &both ), wrapped );
		a = ( u32 )both;
		b = ( u32 )( both >> 32 );
		return true;
#else
		s32 fa, fb;
		u32 wa, wb;
		if ( !( this->Floor ( point, fa, fb ) && WrapLane ( fa, this->mCounts [ 0 ], wa ) && WrapLane ( fb, this->mCounts [ 1 ], wb ))) return false;
		a = wa;
		b = wb;
		return true;
#endif
	}

	//----------------------------------------------------------------//
	// Counts of 2^31 or more are taken as 0: nothing wraps into them.
	void Init ( float size, u32 countA, u32 countB ) {
		this->mSizes [ 0 ] = size;
		this->mSizes [ 1 ] = size;
		this->mCounts [ 0 ] = countA < 0x80000000u ? ( s32 )countA : 0;
		this->mCounts [ 1 ] = countB < 0x80000000u ? ( s32 )countB : 0;
	}
};

#endif
