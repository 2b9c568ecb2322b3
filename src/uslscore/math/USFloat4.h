#ifndef US_FLOAT4_H
#define US_FLOAT4_H

#include "zlcore/zl_types.h"

#if defined ( __SSE2__ )
	#include <emmintrin.h>
#else
	#include <cstring>
#endif

//================================================================//
// USFloat4
//================================================================//
// Four floats worked on lane by lane: one SSE register where the target has
// SSE2, four scalars elsewhere. Each lane sees exactly the one operation
// asked for (the build contracts nothing into fused multiply-adds), so a
// sum of products written with it has the bits of the same sum in scalars.
class USFloat4 {
public:

#if defined ( __SSE2__ )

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
	template < int A0, int A1, int B0, int B1 >
	static USFloat4 Pick    ( USFloat4 a, USFloat4 b ) { USFloat4 r; memcpy ( r.mV, &a.mV [ A0 ], 4 ); memcpy ( r.mV + 1, &a.mV [ A1 ], 4 ); memcpy ( r.mV + 2, &b.mV [ B0 ], 4 ); memcpy ( r.mV + 3, &b.mV [ B1 ], 4 ); return r; }
	USFloat4        ShiftUp () const { USFloat4 r; memset ( r.mV, 0, 4 ); memcpy ( r.mV + 1, this->mV, 12 ); return r; }
	USFloat4        ShiftDown () const { USFloat4 r; memcpy ( r.mV, this->mV + 1, 12 ); memset ( r.mV + 3, 0, 4 ); return r; }

	static USFloat4 IfAtLeastZero ( USFloat4 test, USFloat4 a, USFloat4 b ) { USFloat4 r; for ( int i = 0; i < 4; ++i ) memcpy ( &r.mV [ i ], test.mV [ i ] >= 0.0f ? &a.mV [ i ] : &b.mV [ i ], 4 ); return r; }
	static bool     AnyLess ( USFloat4 a, USFloat4 b ) { return ( a.mV [ 0 ] < b.mV [ 0 ]) || ( a.mV [ 1 ] < b.mV [ 1 ]) || ( a.mV [ 2 ] < b.mV [ 2 ]) || ( a.mV [ 3 ] < b.mV [ 3 ]); }

	friend USFloat4 operator + ( USFloat4 a, USFloat4 b ) { return {{ a.mV [ 0 ] + b.mV [ 0 ], a.mV [ 1 ] + b.mV [ 1 ], a.mV [ 2 ] + b.mV [ 2 ], a.mV [ 3 ] + b.mV [ 3 ]}}; }
	friend USFloat4 operator - ( USFloat4 a, USFloat4 b ) { return {{ a.mV [ 0 ] - b.mV [ 0 ], a.mV [ 1 ] - b.mV [ 1 ], a.mV [ 2 ] - b.mV [ 2 ], a.mV [ 3 ] - b.mV [ 3 ]}}; }
	friend USFloat4 operator * ( USFloat4 a, USFloat4 b ) { return {{ a.mV [ 0 ] * b.mV [ 0 ], a.mV [ 1 ] * b.mV [ 1 ], a.mV [ 2 ] * b.mV [ 2 ], a.mV [ 3 ] * b.mV [ 3 ]}}; }

#endif
};

#endif
