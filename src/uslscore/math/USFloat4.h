#ifndef US_FLOAT4_H
#define US_FLOAT4_H

#include "uslscore/math/USSimd.h"
#include "zlcore/zl_types.h"

#if !US_SIMD_SSE2
	#include <cmath>
	#include <cstring>
#endif

//================================================================//
// USFloat4
//================================================================//
// Four floats worked on lane by lane: one SSE register where the target has
// SSE2, four scalars elsewhere and in a KGE_NO_SIMD build. Each lane sees exactly the one operation
// asked for (the build contracts nothing into fused multiply-adds), so a
// sum of products written with it has the bits of the same sum in scalars.
class USFloat4 {
public:

#if US_SIMD_SSE2

	__m128  mV;

	static USFloat4 Load    ( const float* p ) { return { _mm_loadu_ps ( p )}; }
	// ( p [ 0 ], p [ 1 ], p [ 2 ], w ), reading no more than the three.
	static USFloat4 LoadXYZ ( const float* p, float w ) {
		__m128 xy = _mm_castsi128_ps ( _mm_loadl_epi64 ( reinterpret_cast < const __m128i* >( p )));
		return { _mm_movelh_ps ( xy, _mm_unpacklo_ps ( _mm_load_ss ( p + 2 ), _mm_set_ss ( w )))};
	}
	// ( p [ 0 ], p [ 1 ], 0, 0 ), reading the two alone.
	static USFloat4 LoadPair ( const float* p ) { return { _mm_castsi128_ps ( _mm_loadl_epi64 ( reinterpret_cast < const __m128i* >( p )))}; }
	static USFloat4 Splat   ( float f ) { return { _mm_set1_ps ( f )}; }
	static USFloat4 Of      ( float a, float b, float c, float d ) { return { _mm_setr_ps ( a, b, c, d )}; }
	// Every lane equal as a float (signed zeros equal, NaN unequal).
	static bool     Equal   ( USFloat4 a, USFloat4 b ) { return _mm_movemask_ps ( _mm_cmpeq_ps ( a.mV, b.mV )) == 0xf; }
	// Every lane's bits equal (-0 and 0 differ, a NaN equals its own copy).
	static bool     SameBits ( USFloat4 a, USFloat4 b ) { return _mm_movemask_epi8 ( _mm_cmpeq_epi32 ( _mm_castps_si128 ( a.mV ), _mm_castps_si128 ( b.mV ))) == 0xffff; }
	// Four floats to any address, aligned or not.
	void            Store   ( void* p ) const { _mm_storeu_ps ( static_cast < float* >( p ), this->mV ); }
	// Lanes 0 and 1 alone.
	void            StorePair ( void* p ) const { _mm_storel_epi64 ( static_cast < __m128i* >( p ), _mm_castps_si128 ( this->mV )); }
	// Every lane holds lane LANE (an integer shuffle: bits moved unchanged,
	// without the copy a float shuffle in place needs).
	template < int LANE >
	USFloat4        Lane    () const { return { _mm_castsi128_ps ( _mm_shuffle_epi32 ( _mm_castps_si128 ( this->mV ), _MM_SHUFFLE ( LANE, LANE, LANE, LANE )))}; }
	// Every lane holds these 32 bits, moved as they are.
	static USFloat4 SplatBits ( u32 bits ) { return { _mm_castsi128_ps ( _mm_set1_epi32 (( int )bits ))}; }
	// Lane LANE as a float.
	template < int LANE >
	float           At      () const { return _mm_cvtss_f32 ( this->Lane < LANE >().mV ); }
	// ( a [ A0 ], a [ A1 ], b [ B0 ], b [ B1 ]): bits moved unchanged.
	template < int A0, int A1, int B0, int B1 >
	static USFloat4 Pick    ( USFloat4 a, USFloat4 b ) { return { _mm_shuffle_ps ( a.mV, b.mV, _MM_SHUFFLE ( B1, B0, A1, A0 ))}; }
	// ( 0, v [ 0 ], v [ 1 ], v [ 2 ]): the lanes one up, bits unchanged.
	USFloat4        ShiftUp () const { return { _mm_castsi128_ps ( _mm_slli_si128 ( _mm_castps_si128 ( this->mV ), 4 ))}; }
	// ( v [ 1 ], v [ 2 ], v [ 3 ], 0 ): the lanes one down, bits unchanged.
	USFloat4        ShiftDown () const { return { _mm_castsi128_ps ( _mm_srli_si128 ( _mm_castps_si128 ( this->mV ), 4 ))}; }

	// a where test is at least 0, else b (a NaN test is not).
	static USFloat4 IfAtLeastZero ( USFloat4 test, USFloat4 a, USFloat4 b ) {
		const __m128 mask = _mm_cmpge_ps ( test.mV, _mm_setzero_ps ());
		return { _mm_or_ps ( _mm_and_ps ( mask, a.mV ), _mm_andnot_ps ( mask, b.mV ))};
	}
	// Some lane of a below the same lane of b (a NaN is below nothing).
	static bool     AnyLess ( USFloat4 a, USFloat4 b ) { return _mm_movemask_ps ( _mm_cmplt_ps ( a.mV, b.mV )) != 0; }

	friend USFloat4 operator + ( USFloat4 a, USFloat4 b ) { return { _mm_add_ps ( a.mV, b.mV )}; }
	friend USFloat4 operator - ( USFloat4 a, USFloat4 b ) { return { _mm_sub_ps ( a.mV, b.mV )}; }
	friend USFloat4 operator * ( USFloat4 a, USFloat4 b ) { return { _mm_mul_ps ( a.mV, b.mV )}; }
	// The sign bits flipped, nothing else (NaN included).
	friend USFloat4 operator - ( USFloat4 a ) { return { _mm_xor_ps ( a.mV, _mm_set1_ps ( -0.0f ))}; }

	// The processor's minimum and maximum: a where a < b (a > b), else b, so
	// a NaN in either lane gives b's lane.
	static USFloat4 Min     ( USFloat4 a, USFloat4 b ) { return { _mm_min_ps ( a.mV, b.mV )}; }
	static USFloat4 Max     ( USFloat4 a, USFloat4 b ) { return { _mm_max_ps ( a.mV, b.mV )}; }
	// The estimate of 1 / sqrt, good to about 12 bits; its exact bits vary
	// between processors.
	static USFloat4 RsqrtEstimate ( USFloat4 a ) { return { _mm_rsqrt_ps ( a.mV )}; }
	// The estimate of 1 / a, good to about 12 bits likewise.
	static USFloat4 RcpEstimate ( USFloat4 a ) { return { _mm_rcp_ps ( a.mV )}; }

	// Bitwise, lane by lane: a and b, a or b, a and not b.
	static USFloat4 And     ( USFloat4 a, USFloat4 b ) { return { _mm_and_ps ( a.mV, b.mV )}; }
	static USFloat4 Or      ( USFloat4 a, USFloat4 b ) { return { _mm_or_ps ( a.mV, b.mV )}; }
	static USFloat4 AndNot  ( USFloat4 a, USFloat4 b ) { return { _mm_andnot_ps ( b.mV, a.mV )}; }

	// Lane masks: all 32 bits set where the comparison holds, else clear (a
	// NaN compares unequal, greater and less than nothing).
	static USFloat4 MaskEq  ( USFloat4 a, USFloat4 b ) { return { _mm_cmpeq_ps ( a.mV, b.mV )}; }
	static USFloat4 MaskGt  ( USFloat4 a, USFloat4 b ) { return { _mm_cmpgt_ps ( a.mV, b.mV )}; }
	static USFloat4 MaskLt  ( USFloat4 a, USFloat4 b ) { return { _mm_cmplt_ps ( a.mV, b.mV )}; }
	// Every lane's top bit set (every lane of a mask set).
	static bool     AllSet  ( USFloat4 mask ) { return _mm_movemask_ps ( mask.mV ) == 0xf; }

	// ( a [ 0 ], b [ 0 ], a [ 1 ], b [ 1 ]) and ( a [ 2 ], b [ 2 ], a [ 3 ], b [ 3 ]).
	static USFloat4 UnpackLow  ( USFloat4 a, USFloat4 b ) { return { _mm_unpacklo_ps ( a.mV, b.mV )}; }
	static USFloat4 UnpackHigh ( USFloat4 a, USFloat4 b ) { return { _mm_unpackhi_ps ( a.mV, b.mV )}; }

#else

	float   mV [ 4 ];

	static USFloat4 Load    ( const float* p ) { return {{ p [ 0 ], p [ 1 ], p [ 2 ], p [ 3 ]}}; }
	static USFloat4 LoadXYZ ( const float* p, float w ) { return {{ p [ 0 ], p [ 1 ], p [ 2 ], w }}; }
	static USFloat4 LoadPair ( const float* p ) { return {{ p [ 0 ], p [ 1 ], 0.0f, 0.0f }}; }
	static USFloat4 Splat   ( float f ) { return {{ f, f, f, f }}; }
	static USFloat4 Of      ( float a, float b, float c, float d ) { return {{ a, b, c, d }}; }
	static bool     Equal   ( USFloat4 a, USFloat4 b ) { return ( a.mV [ 0 ] == b.mV [ 0 ]) && ( a.mV [ 1 ] == b.mV [ 1 ]) && ( a.mV [ 2 ] == b.mV [ 2 ]) && ( a.mV [ 3 ] == b.mV [ 3 ]); }
	static bool     SameBits ( USFloat4 a, USFloat4 b ) { return memcmp ( a.mV, b.mV, sizeof ( a.mV )) == 0; }
	void            Store   ( void* p ) const { memcpy ( p, this->mV, sizeof ( this->mV )); }
	void            StorePair ( void* p ) const { memcpy ( p, this->mV, 2 * sizeof ( float )); }
	template < int LANE >
	USFloat4        Lane    () const { return Splat ( this->mV [ LANE ]); }
	static USFloat4 SplatBits ( u32 bits ) { USFloat4 r; for ( float& f : r.mV ) memcpy ( &f, &bits, sizeof ( f )); return r; }
	template < int LANE >
	float           At      () const { return this->mV [ LANE ]; }
	template < int A0, int A1, int B0, int B1 >
	static USFloat4 Pick    ( USFloat4 a, USFloat4 b ) { USFloat4 r; memcpy ( r.mV, &a.mV [ A0 ], 4 ); memcpy ( r.mV + 1, &a.mV [ A1 ], 4 ); memcpy ( r.mV + 2, &b.mV [ B0 ], 4 ); memcpy ( r.mV + 3, &b.mV [ B1 ], 4 ); return r; }
	USFloat4        ShiftUp () const { USFloat4 r; r.mV [ 0 ] = 0.0f; memcpy ( r.mV + 1, this->mV, 12 ); return r; }
	USFloat4        ShiftDown () const { USFloat4 r; memcpy ( r.mV, this->mV + 1, 12 ); memset ( r.mV + 3, 0, 4 ); return r; }

	static USFloat4 IfAtLeastZero ( USFloat4 test, USFloat4 a, USFloat4 b ) { USFloat4 r; for ( int i = 0; i < 4; ++i ) memcpy ( &r.mV [ i ], test.mV [ i ] >= 0.0f ? &a.mV [ i ] : &b.mV [ i ], 4 ); return r; }
	static bool     AnyLess ( USFloat4 a, USFloat4 b ) { return ( a.mV [ 0 ] < b.mV [ 0 ]) || ( a.mV [ 1 ] < b.mV [ 1 ]) || ( a.mV [ 2 ] < b.mV [ 2 ]) || ( a.mV [ 3 ] < b.mV [ 3 ]); }

	friend USFloat4 operator + ( USFloat4 a, USFloat4 b ) { return {{ a.mV [ 0 ] + b.mV [ 0 ], a.mV [ 1 ] + b.mV [ 1 ], a.mV [ 2 ] + b.mV [ 2 ], a.mV [ 3 ] + b.mV [ 3 ]}}; }
	friend USFloat4 operator - ( USFloat4 a, USFloat4 b ) { return {{ a.mV [ 0 ] - b.mV [ 0 ], a.mV [ 1 ] - b.mV [ 1 ], a.mV [ 2 ] - b.mV [ 2 ], a.mV [ 3 ] - b.mV [ 3 ]}}; }
	friend USFloat4 operator * ( USFloat4 a, USFloat4 b ) { return {{ a.mV [ 0 ] * b.mV [ 0 ], a.mV [ 1 ] * b.mV [ 1 ], a.mV [ 2 ] * b.mV [ 2 ], a.mV [ 3 ] * b.mV [ 3 ]}}; }
	friend USFloat4 operator - ( USFloat4 a ) { return {{ -a.mV [ 0 ], -a.mV [ 1 ], -a.mV [ 2 ], -a.mV [ 3 ]}}; }

	static USFloat4 Min     ( USFloat4 a, USFloat4 b ) { USFloat4 r; for ( int i = 0; i < 4; ++i ) r.mV [ i ] = a.mV [ i ] < b.mV [ i ] ? a.mV [ i ] : b.mV [ i ]; return r; }
	static USFloat4 Max     ( USFloat4 a, USFloat4 b ) { USFloat4 r; for ( int i = 0; i < 4; ++i ) r.mV [ i ] = a.mV [ i ] > b.mV [ i ] ? a.mV [ i ] : b.mV [ i ]; return r; }
	static USFloat4 RsqrtEstimate ( USFloat4 a ) { USFloat4 r; for ( int i = 0; i < 4; ++i ) r.mV [ i ] = 1.0f / std::sqrt ( a.mV [ i ]); return r; }
	static USFloat4 RcpEstimate ( USFloat4 a ) { USFloat4 r; for ( int i = 0; i < 4; ++i ) r.mV [ i ] = 1.0f / a.mV [ i ]; return r; }

	static USFloat4 And     ( USFloat4 a, USFloat4 b ) { return Bitwise ( a, b, []( u32 x, u32 y ) { return x & y; }); }
	static USFloat4 Or      ( USFloat4 a, USFloat4 b ) { return Bitwise ( a, b, []( u32 x, u32 y ) { return x | y; }); }
	static USFloat4 AndNot  ( USFloat4 a, USFloat4 b ) { return Bitwise ( a, b, []( u32 x, u32 y ) { return x & ~y; }); }

	static USFloat4 MaskEq  ( USFloat4 a, USFloat4 b ) { return Mask ( a.mV [ 0 ] == b.mV [ 0 ], a.mV [ 1 ] == b.mV [ 1 ], a.mV [ 2 ] == b.mV [ 2 ], a.mV [ 3 ] == b.mV [ 3 ]); }
	static USFloat4 MaskGt  ( USFloat4 a, USFloat4 b ) { return Mask ( a.mV [ 0 ] > b.mV [ 0 ], a.mV [ 1 ] > b.mV [ 1 ], a.mV [ 2 ] > b.mV [ 2 ], a.mV [ 3 ] > b.mV [ 3 ]); }
	static USFloat4 MaskLt  ( USFloat4 a, USFloat4 b ) { return Mask ( a.mV [ 0 ] < b.mV [ 0 ], a.mV [ 1 ] < b.mV [ 1 ], a.mV [ 2 ] < b.mV [ 2 ], a.mV [ 3 ] < b.mV [ 3 ]); }
	static bool     AllSet  ( USFloat4 mask ) { return std::signbit ( mask.mV [ 0 ]) && std::signbit ( mask.mV [ 1 ]) && std::signbit ( mask.mV [ 2 ]) && std::signbit ( mask.mV [ 3 ]); }

	static USFloat4 UnpackLow  ( USFloat4 a, USFloat4 b ) { return Pick < 0, 2, 1, 3 >( Pick < 0, 1, 0, 1 >( a, b ), Pick < 0, 1, 0, 1 >( a, b )); }
	static USFloat4 UnpackHigh ( USFloat4 a, USFloat4 b ) { return Pick < 0, 2, 1, 3 >( Pick < 2, 3, 2, 3 >( a, b ), Pick < 2, 3, 2, 3 >( a, b )); }

private:

	template < typename OP >
	static USFloat4 Bitwise ( USFloat4 a, USFloat4 b, OP op ) {
		USFloat4 r;
		for ( int i = 0; i < 4; ++i ) {
			u32 x, y;
			memcpy ( &x, &a.mV [ i ], 4 );
			memcpy ( &y, &b.mV [ i ], 4 );
			u32 bits = op ( x, y );
			memcpy ( &r.mV [ i ], &bits, 4 );
		}
		return r;
	}
	static USFloat4 Mask ( bool x, bool y, bool z, bool w ) {
		USFloat4 r;
		const bool lanes [ 4 ] = { x, y, z, w };
		for ( int i = 0; i < 4; ++i ) {
			const u32 bits = lanes [ i ] ? 0xffffffff : 0;
			memcpy ( &r.mV [ i ], &bits, 4 );
		}
		return r;
	}

#endif

public:

	//----------------------------------------------------------------//
	// Rows a, b, c, d become the columns: lane i of result k is lane k of
	// row i. Bits unchanged.
	static void Transpose ( USFloat4& a, USFloat4& b, USFloat4& c, USFloat4& d ) {
		USFloat4 ab0 = UnpackLow ( a, b );
		USFloat4 cd0 = UnpackLow ( c, d );
		USFloat4 ab1 = UnpackHigh ( a, b );
		USFloat4 cd1 = UnpackHigh ( c, d );
		a = Pick < 0, 1, 0, 1 >( ab0, cd0 );
		b = Pick < 2, 3, 2, 3 >( ab0, cd0 );
		c = Pick < 0, 1, 0, 1 >( ab1, cd1 );
		d = Pick < 2, 3, 2, 3 >( ab1, cd1 );
	}
};

#endif
