#ifndef US_FLOAT4_H
#define US_FLOAT4_H

#if defined ( __SSE2__ )
	#include <emmintrin.h>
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
	static USFloat4 Splat   ( float f ) { return { _mm_set1_ps ( f )}; }
	void            Store   ( float* p ) const { _mm_storeu_ps ( p, this->mV ); }
	// Every lane holds lane LANE.
	template < int LANE >
	USFloat4        Lane    () const { return { _mm_shuffle_ps ( this->mV, this->mV, _MM_SHUFFLE ( LANE, LANE, LANE, LANE ))}; }

	friend USFloat4 operator + ( USFloat4 a, USFloat4 b ) { return { _mm_add_ps ( a.mV, b.mV )}; }
	friend USFloat4 operator * ( USFloat4 a, USFloat4 b ) { return { _mm_mul_ps ( a.mV, b.mV )}; }

#else

	float   mV [ 4 ];

	static USFloat4 Load    ( const float* p ) { return {{ p [ 0 ], p [ 1 ], p [ 2 ], p [ 3 ]}}; }
	static USFloat4 Splat   ( float f ) { return {{ f, f, f, f }}; }
	void            Store   ( float* p ) const { for ( int i = 0; i < 4; ++i ) p [ i ] = this->mV [ i ]; }
	template < int LANE >
	USFloat4        Lane    () const { return Splat ( this->mV [ LANE ]); }

	friend USFloat4 operator + ( USFloat4 a, USFloat4 b ) { return {{ a.mV [ 0 ] + b.mV [ 0 ], a.mV [ 1 ] + b.mV [ 1 ], a.mV [ 2 ] + b.mV [ 2 ], a.mV [ 3 ] + b.mV [ 3 ]}}; }
	friend USFloat4 operator * ( USFloat4 a, USFloat4 b ) { return {{ a.mV [ 0 ] * b.mV [ 0 ], a.mV [ 1 ] * b.mV [ 1 ], a.mV [ 2 ] * b.mV [ 2 ], a.mV [ 3 ] * b.mV [ 3 ]}}; }

#endif
};

#endif
