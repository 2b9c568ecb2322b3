/*
 * Turns particle records into vertices, four particles at a time in SIMD lanes. ParticleVertex
 * first splats the curves and the call's constants into VertexCurves and VertexLanes, then passes
 * both to WriteGroup for each group of four records. WriteGroup transposes the records so that one
 * lane belongs to one particle, moves the positions by the camera offset, takes the near fade from
 * the moved positions and evaluates the curves at age t. It then transposes back to one vector per
 * attribute and stores each particle four times, once per corner.
 */
#include "QNEffects/Src/ParticleVertex.h"
#include "zlcore/ZLAssert.h"

#include <cstring>

namespace {

// A particle's projected size: the half diagonal of its larger side.
constexpr float kfHalfDiagonal      = 0.70710599f;
constexpr u32 kuFloatsPerRecord     = 12;

//----------------------------------------------------------------//
// mask's lanes from a, the others from b.
USFloat4 Select ( USFloat4 mask, USFloat4 a, USFloat4 b ) {
	// Blends by bits, so each mask lane must be all ones or all zeros, as the comparisons give.
	// AndNot takes the value first and the mask to clear second.
	return USFloat4::Or ( USFloat4::And ( mask, a ), USFloat4::AndNot ( b, mask ));
}

//----------------------------------------------------------------//
// Held to [ 0, 1 ]; a NaN lane becomes 0.
USFloat4 Clamp01 ( USFloat4 v ) {
	return USFloat4::Min ( USFloat4::Max ( v, USFloat4::Splat ( 0.0f )), USFloat4::Splat ( 1.0f ));
}

//================================================================//
// VertexCurves
//================================================================//
// The nine curves the vertices carry, splatted once a call.
struct VertexCurves {

	AttributeCurve::Lanes   mAlpha;
	AttributeCurve::Lanes   mColorR;
	AttributeCurve::Lanes   mColorG;
	AttributeCurve::Lanes   mColorB;
	AttributeCurve::Lanes   mIncandescence;
	AttributeCurve::Lanes   mRotation3DFactor;
	AttributeCurve::Lanes   mAnimationTime;
	AttributeCurve::Lanes   mUVDisplacementFactor;
	AttributeCurve::Lanes   mUserCurve;

	explicit VertexCurves ( const ParticleSystemParams& params ) :
		mAlpha ( params.m_alpha ),
		mColorR ( params.m_colorR ),
		mColorG ( params.m_colorG ),
		mColorB ( params.m_colorB ),
		mIncandescence ( params.m_incandescence ),
		mRotation3DFactor ( params.m_rotation3DFactor ),
		mAnimationTime ( params.m_animationTime ),
		mUVDisplacementFactor ( params.m_uvDisplacementFactor ),
		mUserCurve ( params.m_userCurve ) {
	}
};

//================================================================//
// VertexLanes
//================================================================//
// The values of one call, splatted once.
struct VertexLanes {

	USFloat4    mCameraToEmitter [ 3 ];
	USFloat4    mProjectW [ 3 ];        // the view-projection's fourth row
	USFloat4    mEmitterW;              // that row at the emitter
	USFloat4    mNearLow;
	USFloat4    mNearHigh;
	USFloat4    mNearInvRange;
	USFloat4    mCameraOffset;
	USFloat4    mFadeScale;
	USFloat4    mIntensity;
	USFloat4    mCorners [ ParticleVertexRecord::kuPerParticle ];

	explicit VertexLanes ( const ParticleVertexInputs& inputs ) {

		const ParticleSystemParams& params = *inputs.m_pParams;
		const float* m = inputs.m_aViewProj;
		const Vector3D& e = inputs.m_vEmitterPosition;
		const Vector3D& c = inputs.m_vCameraToEmitter;

		this->mCameraToEmitter [ 0 ] = USFloat4::Splat ( c.x );
		this->mCameraToEmitter [ 1 ] = USFloat4::Splat ( c.y );
		this->mCameraToEmitter [ 2 ] = USFloat4::Splat ( c.z );
		this->mProjectW [ 0 ] = USFloat4::Splat ( m [ 3 ]);
		this->mProjectW [ 1 ] = USFloat4::Splat ( m [ 7 ]);
		this->mProjectW [ 2 ] = USFloat4::Splat ( m [ 11 ]);
		// The constant part of w: the row applied to the emitter, plus its translation term.
		// WriteGroup then only adds the row times a position relative to the emitter.
		this->mEmitterW = USFloat4::Splat ( m [ 3 ] * e.x + m [ 7 ] * e.y + m [ 11 ] * e.z + m [ 15 ]);
		this->mNearLow = USFloat4::Splat ( params.m_nearCullRange.mX );
		this->mNearHigh = USFloat4::Splat ( params.m_nearCullRange.mY );
		// With equal range ends this is infinite and the fade becomes a step: NearFade gives 1 up
		// to that size and 0 beyond it.
		this->mNearInvRange = USFloat4::Splat ( 1.0f / ( params.m_nearCullRange.mY - params.m_nearCullRange.mX ));
		this->mCameraOffset = USFloat4::Splat ( params.m_cameraOffset );
		this->mFadeScale = USFloat4::Splat ( inputs.m_fFadeScale );
		this->mIntensity = USFloat4::Splat ( inputs.m_fIntensity );
		// The corner sits in the last lane and the others are zero bits, so OR-ing one of these
		// into attribute 1 changes only its corner slot.
		for ( u32 uCorner = 0; uCorner < ParticleVertexRecord::kuPerParticle; ++uCorner ) {
			this->mCorners [ uCorner ] = USFloat4::Of ( 0.0f, 0.0f, 0.0f, ( float )uCorner );
		}
	}
};

//----------------------------------------------------------------//
// The near fade of four particles from their projected sizes: 1 up to the
// range's low end, falling to 0 at its high end, times the fade scale; a
// NaN becomes 0.
USFloat4 NearFade ( const VertexLanes& lanes, USFloat4 screen ) {
	// For a range of 0.2 to 0.6, a size of 0.3 gives ( 0.6 - 0.3 ) / 0.4 = 0.75.
	USFloat4 inside = Clamp01 (( lanes.mNearHigh - screen ) * lanes.mNearInvRange );
	USFloat4 f = Select ( USFloat4::MaskGt ( screen, lanes.mNearLow ), inside, USFloat4::Splat ( 1.0f )) * lanes.mFadeScale;
	// NaN never equals itself, so its lane is masked to 0. Clamp01 has already cleared the ramp,
	// so a NaN here comes from the fade scale.
	return USFloat4::And ( USFloat4::MaskEq ( f, f ), f );
}

//----------------------------------------------------------------//
// Four particles (records pIn [ 0 to 3 ]) into their sixteen vertices.
void WriteGroup ( const VertexCurves& curves, const VertexLanes& lanes, const float* pLut, const ParticleState* pIn, ParticleVertexRecord* pOut ) {

	USFloat4 row [ 3 ][ 4 ];
	u32 aSeeds [ 4 ];
	for ( u32 k = 0; k < 4; ++k ) {
		const float* pRecord = reinterpret_cast < const float* >( pIn + k );
		for ( u32 uRow = 0; uRow < 3; ++uRow ) {
			row [ uRow ][ k ] = USFloat4::Load ( pRecord + uRow * 4 );
		}
		aSeeds [ k ] = pIn [ k ].m_uSeed;
	}
	// Rows 0 and 2 are transposed because their words are computed with; row 1 stays as loaded and
	// is copied whole into attribute 2.
	USFloat4 p [ 4 ] = { row [ 0 ][ 0 ], row [ 0 ][ 1 ], row [ 0 ][ 2 ], row [ 0 ][ 3 ]};
	USFloat4::Transpose ( p [ 0 ], p [ 1 ], p [ 2 ], p [ 3 ]);
	USFloat4 s [ 4 ] = { row [ 2 ][ 0 ], row [ 2 ][ 1 ], row [ 2 ][ 2 ], row [ 2 ][ 3 ]};
	USFloat4::Transpose ( s [ 0 ], s [ 1 ], s [ 2 ], s [ 3 ]);
	USFloat4 r [ 4 ];
	// Curves given the same factor vary together: r [ 0 ] drives alpha, r [ 1 ] the four curves of
	// attribute 4, r [ 2 ] all three colour channels and r [ 3 ] incandescence.
	ParticleSystemInstance::GatherVarianceLanes ( pLut, aSeeds, r );

	const USFloat4 size = s [ 0 ];
	const USFloat4 yScale = s [ 1 ];
	const USFloat4 t = s [ 3 ] * p [ 3 ];
	const USFloat4 t2 = t * t;
	const USFloat4 t3 = t * t2;
	const USFloat4 t4 = t * t3;

	// pushed along the view ray by the camera offset
	USFloat4 d [ 3 ];
	for ( u32 a = 0; a < 3; ++a ) {
		d [ a ] = lanes.mCameraToEmitter [ a ] + p [ a ];
	}
	// a particle right at the camera has no view ray and stays where it is
	const USFloat4 length2 = (( d [ 0 ] * d [ 0 ]) + ( d [ 1 ] * d [ 1 ])) + ( d [ 2 ] * d [ 2 ]);
	const USFloat4 atCamera = USFloat4::MaskEq ( length2, USFloat4::Splat ( 0.0f ));
	// The offset divided by the distance. For d = ( 0, 3, 4 ) and an offset of 0.5, g is about 0.1
	// and the particle moves 0.5 away from the camera. At zero length the estimate is not usable,
	// so the mask clears g.
	const USFloat4 g = USFloat4::AndNot ( lanes.mCameraOffset * USFloat4::RsqrtEstimate ( length2 ), atCamera );
	for ( u32 a = 0; a < 3; ++a ) {
		p [ a ] = p [ a ] + ( g * d [ a ]);
	}

	// Uses the moved position, so the offset must be applied before this.
	const USFloat4 w = ((( lanes.mProjectW [ 0 ] * p [ 0 ]) + ( lanes.mProjectW [ 1 ] * p [ 1 ])) + ( lanes.mProjectW [ 2 ] * p [ 2 ])) + lanes.mEmitterW;
	// A size of 2 with a y-scale of 1.5 at w = 10 gives 0.707 x 3 / 10, about 0.21. A negative w
	// clamps to 0.
	const USFloat4 screen = Clamp01 (( USFloat4::Splat ( kfHalfDiagonal ) * USFloat4::Max ( size, size * yScale )) * USFloat4::RcpEstimate ( w ));
	const USFloat4 alpha = ( curves.mAlpha.Evaluate ( t, t2, t3, t4, r [ 0 ]) * NearFade ( lanes, screen )) * lanes.mIntensity;
	const USFloat4 cut = USFloat4::MaskLt ( alpha, USFloat4::SplatBits ( kuParticleAlphaCutBits ));

	USFloat4 a0 [ 4 ] = { p [ 0 ], p [ 1 ], p [ 2 ], t };
	// A cut particle keeps its vertices but with no extent, so the output holds a fixed number per
	// particle. The last slot must stay zero for the corner.
	USFloat4 a1 [ 4 ] = { USFloat4::AndNot ( size, cut ), USFloat4::AndNot ( yScale, cut ), curves.mIncandescence.Evaluate ( t, t2, t3, t4, r [ 3 ]), USFloat4::Splat ( 0.0f )};
	USFloat4 a3 [ 4 ] = {
		curves.mColorR.Evaluate ( t, t2, t3, t4, r [ 2 ]),
		curves.mColorG.Evaluate ( t, t2, t3, t4, r [ 2 ]),
		curves.mColorB.Evaluate ( t, t2, t3, t4, r [ 2 ]),
		alpha,
	};
	USFloat4 a4 [ 4 ] = {
		curves.mRotation3DFactor.Evaluate ( t, t2, t3, t4, r [ 1 ]),
		curves.mAnimationTime.Evaluate ( t, t2, t3, t4, r [ 1 ]),
		curves.mUVDisplacementFactor.Evaluate ( t, t2, t3, t4, r [ 1 ]),
		curves.mUserCurve.Evaluate ( t, t2, t3, t4, r [ 1 ]),
	};
	// From here, index k selects a particle: a0 [ k ] is its complete attribute 0.
	USFloat4::Transpose ( a0 [ 0 ], a0 [ 1 ], a0 [ 2 ], a0 [ 3 ]);
	USFloat4::Transpose ( a1 [ 0 ], a1 [ 1 ], a1 [ 2 ], a1 [ 3 ]);
	USFloat4::Transpose ( a3 [ 0 ], a3 [ 1 ], a3 [ 2 ], a3 [ 3 ]);
	USFloat4::Transpose ( a4 [ 0 ], a4 [ 1 ], a4 [ 2 ], a4 [ 3 ]);

	for ( u32 k = 0; k < 4; ++k ) {
		for ( u32 uCorner = 0; uCorner < ParticleVertexRecord::kuPerParticle; ++uCorner ) {
			// Corners of one particle are adjacent: particle 2, corner 3 is vertex 2 x 4 + 3 = 11
			// of the group.
			float ( &out )[ ParticleVertexRecord::kuAttributes ][ 4 ] = pOut [ k * ParticleVertexRecord::kuPerParticle + uCorner ].m_aAttributes;
			a0 [ k ].Store ( out [ 0 ]);
			USFloat4::Or ( a1 [ k ], lanes.mCorners [ uCorner ]).Store ( out [ 1 ]);
			row [ 1 ][ k ].Store ( out [ 2 ]);
			a3 [ k ].Store ( out [ 3 ]);
			a4 [ k ].Store ( out [ 4 ]);
		}
	}
}

} // namespace

//----------------------------------------------------------------//
u32 ParticleVertex ( const ParticleVertexInputs& inputs, const ParticleState* pState, u32 uCount, ParticleVertexRecord* pOut ) {

	KGE_ASSERT_TEXT ( inputs.m_pParams != NULL && pState != NULL, "systemData != NULL && pState != NULL" );
	// A null pOut also answers 0, without tripping the assertion.
	if ( !( inputs.m_pParams && pState && pOut )) return 0;

	const VertexCurves curves ( *inputs.m_pParams );
	const VertexLanes lanes ( inputs );

	// A count of 5 runs two groups; the second writes vertices 16 to 31, of which only 16 to 19
	// belong to a live particle.
	for ( u32 i = 0; i < uCount; i += 4 ) {
		// the next group's records while this one is worked on
		__builtin_prefetch ( reinterpret_cast < const float* >( pState + i + 4 ));
		// Two records further, halfway into that group. Prefetches are hints and do not fault, so
		// addresses past the last record do no harm.
		__builtin_prefetch ( reinterpret_cast < const float* >( pState + i + 4 ) + kuFloatsPerRecord * 2 );
		WriteGroup ( curves, lanes, inputs.m_pVarianceLut, pState + i, pOut + i * ParticleVertexRecord::kuPerParticle );
	}
	return uCount;
}
