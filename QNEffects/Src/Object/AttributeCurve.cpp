/*
 * Stores a function of t on [ 0, 1 ] as three quartic pieces, with a second set of quartics for
 * its spread, and evaluates base + r * spread for one value or four lanes. Build merges near keys,
 * writes constant and straight curves directly, and sends the rest through ChooseSplits and
 * FitPiece, which samples Hermite spans, fits them and rewrites the result in t. Columns 0 to 2 of
 * m_aRows hold the pieces by power of t; column 3 holds splits and limits, so code that clears the
 * rows must set those again. Text output and colour helpers follow.
 */
#include "QNEffects/Inc/Math/MathGeneral.h"
#include "QNEffects/Src/Math/DenseMatrix.h"
#include "QNEffects/Src/Object/AttributeCurve.h"
#include "zlcore/ZLAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr u32 kuNumPieces = 3;

// The curve builder's tolerances: keys closer in time than kfKeyMerge are
// one key; data (and end times) within kfKeyEqual agree.
constexpr float kfKeyMerge      = 0.001f;
constexpr float kfKeyEqual      = 0.00001f;
// Samples per fitted piece, and the degree of the fit.
constexpr u32 kuFitSamples      = 30;
constexpr u32 kuFitDegree       = 4;
// The split points of a curve with too few keys to place them.
constexpr float kfThird         = 1.0f / 3.0f;
constexpr float kfTwoThirds     = 2.0f / 3.0f;
// The error every tried pair of splits must beat.
constexpr double kdNoFitYet     = 10000.0;

//----------------------------------------------------------------//
// Sum of c_k t^k, in double.
double Polynomial ( const Array < double >& c, double t ) {
	// The power is carried from term to term, so c = { 1, 2, 3 } at t = 2 gives 1 + 4 + 12 = 17,
	// and an empty c gives 0.
	double dSum = 0.0;
	double dPower = 1.0;
	for ( u32 k = 0; k < c.Num (); ++k ) {
		dSum += c [ k ] * dPower;
		dPower *= t;
	}
	return dSum;
}

//----------------------------------------------------------------//
bool KeyDataDiffer ( const CurveKey& a, const CurveKey& b ) {
	return Abs ( a.value - b.value ) > kfKeyEqual || Abs ( a.slope - b.slope ) > kfKeyEqual || Abs ( a.spread - b.spread ) > kfKeyEqual;
}

//----------------------------------------------------------------//
// Binomial coefficient n over k, n at most 4.
double Binomial ( u32 n, u32 k ) {
	// Row n holds the coefficients of ( a + b )^n. The table ends at 4, so a higher kuFitDegree
	// would need more rows here as well as more stored coefficients.
	static const double kTable [ 5 ][ 5 ] = {
		{ 1, 0, 0, 0, 0 }, { 1, 1, 0, 0, 0 }, { 1, 2, 1, 0, 0 }, { 1, 3, 3, 1, 0 }, { 1, 4, 6, 4, 1 },
	};
	return kTable [ n ][ k ];
}

//----------------------------------------------------------------//
// ((((c1 t + c0) + c2 t^2) + c3 t^3) + c4 t^4): the one order every form
// of the evaluation keeps, so scalar and lanes agree bit for bit.
template < typename T >
T Quartic ( const T c [ 5 ], T t, T t2, T t3, T t4 ) {
	return ((( c [ 1 ] * t + c [ 0 ]) + c [ 2 ] * t2 ) + c [ 3 ] * t3 ) + c [ 4 ] * t4;
}

} // namespace

//================================================================//
// AttributeCurve::Lanes
//================================================================//

//----------------------------------------------------------------//
// All three pieces run in every lane; the splits then choose, lane by lane,
// by the tests Evaluate makes.
USFloat4 AttributeCurve::Lanes::Evaluate ( USFloat4 t, USFloat4 t2, USFloat4 t3, USFloat4 t4, USFloat4 r ) const {

	USFloat4 aPieceValues [ kuNumPieces ];
	for ( u32 uPiece = 0; uPiece < kuNumPieces; ++uPiece ) {
		aPieceValues [ uPiece ] = Quartic ( this->mBase [ uPiece ], t, t2, t3, t4 ) + r * Quartic ( this->mSpread [ uPiece ], t, t2, t3, t4 );
	}
	// The s2 choice is made first and the s1 choice laid over it, so s1 has the last word, as in
	// SelectPiece. With s1 = 0.3, s2 = 0.6 and a lane at t = 0.2, vLater holds piece 1 and the
	// next line replaces it by piece 0.
	USFloat4 vLater = USFloat4::IfAtLeastZero ( this->mS2 - t, aPieceValues [ 1 ], aPieceValues [ 2 ]);
	return USFloat4::IfAtLeastZero ( this->mS1 - t, aPieceValues [ 0 ], vLater );
}

//----------------------------------------------------------------//
USFloat4 AttributeCurve::Lanes::EvaluateBelowOne ( USFloat4 t, USFloat4 t2, USFloat4 t3, USFloat4 t4, USFloat4 r ) const {
	// When s1 is at least 1, a t up to 1 falls in piece 0, so the other two need not run. The
	// shortcut matches Evaluate only while t stays at or below s1, which is why callers must keep
	// t from exceeding 1.
	if ( !this->mFirstPieceToOne ) {
		return this->Evaluate ( t, t2, t3, t4, r );
	}
	return Quartic ( this->mBase [ 0 ], t, t2, t3, t4 ) + r * Quartic ( this->mSpread [ 0 ], t, t2, t3, t4 );
}

//----------------------------------------------------------------//
AttributeCurve::Lanes::Lanes ( const AttributeCurve& curve ) {
	// Coefficients and splits are copied and the spreads widened once, so repeated evaluations
	// skip that work. A later change to the curve does not reach a Lanes already built from it.
	for ( u32 uPiece = 0; uPiece < kuNumPieces; ++uPiece ) {
		for ( u32 k = 0; k < kuNumRows; ++k ) {
			this->mBase [ uPiece ][ k ] = USFloat4::Splat ( curve.m_aRows [ k ][ uPiece ]);
			this->mSpread [ uPiece ][ k ] = USFloat4::Splat ( ExpandSpread ( curve.m_aSpread [ SpreadPosition ( k, uPiece )]));
		}
	}
	this->mS1 = USFloat4::Splat ( curve.m_aRows [ kLIMIT_S1_T ][ 3 ]);
	this->mS2 = USFloat4::Splat ( curve.m_aRows [ kLIMIT_S2_T ][ 3 ]);
	this->mFirstPieceToOne = curve.m_aRows [ kLIMIT_S1_T ][ 3 ] >= 1.0f;
}

//================================================================//
// AttributeCurve
//================================================================//

//----------------------------------------------------------------//
AttributeCurve::AttributeCurve () :
	m_aRows {},
	m_aSpread {} {
	// With both splits at 1, SelectPiece takes piece 0 for t up to 1, so a curve made of one
	// polynomial needs only column 0 filled.
	this->m_aRows [ kLIMIT_S1_T ][ 3 ] = 1.0f;
	this->m_aRows [ kLIMIT_S2_T ][ 3 ] = 1.0f;
}

//----------------------------------------------------------------//
AttributeCurve::AttributeCurve ( float fValue ) :
	AttributeCurve () {
	// Only the constant term is set. The spread stays zero, so r adds nothing and both limits
	// equal the value.
	this->m_aRows [ 0 ][ 0 ] = fValue;
	this->m_aRows [ kLIMIT_Min ][ 3 ] = fValue;
	this->m_aRows [ kLIMIT_Max ][ 3 ] = fValue;
}

//----------------------------------------------------------------//
AttributeCurve::AttributeCurve ( const USMetaVec2D < float >& values, const USMetaVec2D < float >& spreads ) :
	AttributeCurve () {
	// A line from mX at t = 0 to mY at t = 1, the spread running likewise. Value minus spread and
	// value plus spread are then straight in t too, so their extremes lie at the ends: values ( 2,
	// 5 ) with spreads ( 0.5, 1 ) give coefficients 2 and 3 and limits 1.5 and 6.
	this->m_aRows [ 0 ][ 0 ] = values.mX;
	this->m_aRows [ 1 ][ 0 ] = values.mY - values.mX;
	this->m_aSpread [ SpreadPosition ( 0, 0 )] = UpperHalf ( spreads.mX );
	this->m_aSpread [ SpreadPosition ( 1, 0 )] = UpperHalf ( spreads.mY - spreads.mX );
	this->m_aRows [ kLIMIT_Min ][ 3 ] = std::min ( values.mX - spreads.mX, values.mY - spreads.mY );
	this->m_aRows [ kLIMIT_Max ][ 3 ] = std::max ( values.mX + spreads.mX, values.mY + spreads.mY );
}

//----------------------------------------------------------------//
AttributeCurve::AttributeCurve ( const Rows& rows, const Spread& spread ) {
	// Both arrays are taken as given, column 3 included. Nothing here recomputes splits or limits,
	// so the caller must supply ones that fit the coefficients.
	memcpy ( this->m_aRows, rows, sizeof ( Rows ));
	memcpy ( this->m_aSpread, spread, sizeof ( Spread ));
}

//----------------------------------------------------------------//
AttributeCurve::AttributeCurve ( const Array < CurveKey >& keys ) :
	AttributeCurve () {
	this->Build ( keys );
}

//----------------------------------------------------------------//
// Constant and straight curves are written directly; any other is fitted
// piece by piece from the Hermite spline through the keys.
void AttributeCurve::Build ( const Array < CurveKey >& keys ) {

	KGE_ASSERT ( keys.Num () > 0 );
	// Leaving before anything is cleared keeps the curve as it was; for the constructor that takes
	// keys, that is the zero curve.
	if ( keys.Num () == 0 ) return;

	// Merging and the pinning of the end times both change keys, so they work on a copy and the
	// caller's array stays intact.
	Array < CurveKey > work;
	for ( u32 i = 0; i < keys.Num (); ++i ) {
		work.Add ( keys [ i ]);
	}
	RemoveDuplicateKeys ( work );
	// This clears column 3 together with the coefficients, so each path below has to write both
	// splits and both limits again.
	memset ( this->m_aRows, 0, sizeof ( Rows ));
	memset ( this->m_aSpread, 0, sizeof ( Spread ));

	if ( IsConstant ( work )) {
		this->BuildConstant ( work [ 0 ]);
		return;
	}
	if ( IsLinear ( work )) {
		this->BuildLinear ( work [ 0 ], work [ 1 ]);
		return;
	}

	u32 uLast = work.Num () - 1;
	if ( Abs ( work [ 0 ].t ) > kfKeyEqual || Abs ( work [ uLast ].t - 1.0f ) > kfKeyEqual ) {
		printf ( "First/last keyframes don't start/end at 0,1!" );
	}
	// The fitted pieces cover exactly 0 to 1, so the outer knots are moved there whatever times
	// the keys had. The merge has already run: a final pair at 0.9995 and 1 has become the key at
	// 0.9995, which now moves to 1.
	work [ 0 ].t = 0.0f;
	work [ uLast ].t = 1.0f;

	Array < HermiteSpan > valueSpans;
	Array < HermiteSpan > spreadSpans;
	Array < float > knots;
	float fMin = work [ 0 ].value - work [ 0 ].spread;
	float fMax = work [ 0 ].value + work [ 0 ].spread;
	for ( u32 i = 0; i <= uLast; ++i ) {
		const CurveKey& key = work [ i ];
		if ( i < uLast ) {
			const CurveKey& next = work [ i + 1 ];
			valueSpans.Add ({ key.value, next.value, key.slope, next.slope });
			// Spread spans get zero end slopes; only the value spans take slopes from the keys.
			spreadSpans.Add ({ key.spread, next.spread, 0.0f, 0.0f });
		}
		knots.Add ( key.t );
		// The limits cover value minus spread and value plus spread at the keys; the spans between
		// keys are not sampled for them.
		fMin = std::min ( fMin, key.value - key.spread );
		fMax = std::max ( fMax, key.value + key.spread );
	}
	this->m_aRows [ kLIMIT_Min ][ 3 ] = fMin;
	this->m_aRows [ kLIMIT_Max ][ 3 ] = fMax;
	this->FitPieces ( work, valueSpans, spreadSpans, knots );
}

//----------------------------------------------------------------//
void AttributeCurve::BuildConstant ( const CurveKey& key ) {
	// The other coefficients are not touched and must already be zero, which Build sees to before
	// it calls this.
	this->m_aRows [ 0 ][ 0 ] = key.value;
	this->m_aSpread [ SpreadPosition ( 0, 0 )] = UpperHalf ( key.spread );
	this->m_aRows [ kLIMIT_S1_T ][ 3 ] = 1.0f;
	this->m_aRows [ kLIMIT_S2_T ][ 3 ] = 1.0f;
	this->m_aRows [ kLIMIT_Min ][ 3 ] = key.value - key.spread;
	this->m_aRows [ kLIMIT_Max ][ 3 ] = key.value + key.spread;
}

//----------------------------------------------------------------//
void AttributeCurve::BuildLinear ( const CurveKey& k0, const CurveKey& k1 ) {
	// The key times are not read: k0 stands for t = 0 and k1 for t = 1. As in BuildConstant, the
	// remaining coefficients must already be zero.
	this->m_aRows [ 0 ][ 0 ] = k0.value;
	this->m_aRows [ 1 ][ 0 ] = k1.value - k0.value;
	this->m_aSpread [ SpreadPosition ( 0, 0 )] = UpperHalf ( k0.spread );
	this->m_aSpread [ SpreadPosition ( 1, 0 )] = UpperHalf ( k1.spread - k0.spread );
	this->m_aRows [ kLIMIT_S1_T ][ 3 ] = 1.0f;
	this->m_aRows [ kLIMIT_S2_T ][ 3 ] = 1.0f;
	this->m_aRows [ kLIMIT_Min ][ 3 ] = std::min ( k1.value - k1.spread, k0.value - k0.spread );
	this->m_aRows [ kLIMIT_Max ][ 3 ] = std::max ( k1.value + k1.spread, k0.value + k0.spread );
}

//----------------------------------------------------------------//
// Two keys split in thirds, three around the middle key, four at the inner
// keys; from five on, the pair of inner keys whose three pieces fit best.
// Splits out of order (keys not sorted by time) fall back on the thirds.
void AttributeCurve::ChooseSplits ( const Array < CurveKey >& keys, const Array < HermiteSpan >& valueSpans, const Array < HermiteSpan >& spreadSpans, const Array < float >& knots, float& s1, float& s2 ) const {

	u32 n = keys.Num ();
	// These defaults also remain when five or more keys yield no pair with an error below
	// kdNoFitYet.
	s1 = kfThird;
	s2 = kfTwoThirds;
	if ( n == 3 ) {
		float c = keys [ 1 ].t;
		// The longer side of the middle key is halved: c = 0.8 gives splits 0.4 and 0.8, while c =
		// 0.2 gives 0.2 and 0.6.
		s1 = c > 0.5f ? c / 2.0f : c;
		s2 = c > 0.5f ? c : ( c + 1.0f ) / 2.0f;
	}
	else if ( n == 4 ) {
		s1 = keys [ 1 ].t;
		s2 = keys [ 2 ].t;
	}
	else if ( n >= 5 ) {
		Array < double > value;
		Array < double > spread;
		double dBest = kdNoFitYet;
		// Both indices stay on inner keys, and each pair costs three piece fits: five keys have
		// three inner ones, so three pairs and nine fits. The work grows with the square of the
		// key count.
		for ( u32 i = 1; i + 1 < n; ++i ) {
			for ( u32 j = i + 1; j + 1 < n; ++j ) {
				float ti = keys [ i ].t;
				float tj = keys [ j ].t;
				// A pair that is out of order or touches 0 or 1 would make a piece of no or
				// negative length, which Reparametrize refuses. Written as a negation, the test
				// also drops times that are not numbers.
				if ( !( 0.0f < ti && ti < tj && tj < 1.0f )) continue;
				double dError =
					FitPiece ( kuFitSamples, 0, 0.0f, ti, valueSpans, spreadSpans, knots, value, spread ) +
					FitPiece ( kuFitSamples, 0, ti, tj, valueSpans, spreadSpans, knots, value, spread ) +
					FitPiece ( kuFitSamples, 0, tj, 1.0f, valueSpans, spreadSpans, knots, value, spread );
				// The comparison is strict, so on a tie the pair found first stays. FitPiece
				// measures its error on the values alone; how well the spread fits has no say in
				// the choice.
				if ( dError < dBest ) {
					dBest = dError;
					s1 = ti;
					s2 = tj;
				}
			}
		}
	}

	if ( n >= 3 ) {
		KGE_ASSERT_TEXT ( s1 > 0.f, "s1_T > 0.f" );
		KGE_ASSERT_TEXT ( s2 < 1.f, "s2_T < 1.f" );
		KGE_ASSERT_TEXT ( s1 < s2, "s1_T < s2_T" );
		if ( !( s1 > 0.0f && s2 < 1.0f && s1 < s2 )) {
			s1 = kfThird;
			s2 = kfTwoThirds;
		}
	}
}

//----------------------------------------------------------------//
float AttributeCurve::Evaluate ( float t, float t2, float t3, float t4, float r ) const {

	// t alone picks the piece, while t2, t3 and t4 come from the caller and must be powers of that
	// same t. An r of 0 gives the base curve; -1 and 1 give it minus and plus the spread.
	u32 uPiece = this->SelectPiece ( t );
	float aBase [ kuNumRows ];
	float aSpread [ kuNumRows ];
	for ( u32 k = 0; k < kuNumRows; ++k ) {
		aBase [ k ] = this->m_aRows [ k ][ uPiece ];
		aSpread [ k ] = ExpandSpread ( this->m_aSpread [ SpreadPosition ( k, uPiece )]);
	}
	return Quartic ( aBase, t, t2, t3, t4 ) + r * Quartic ( aSpread, t, t2, t3, t4 );
}

//----------------------------------------------------------------//
// Each lane gathers the coefficients of the piece its own curve and time
// select; the polynomials then run in the lanes.
USFloat4 AttributeCurve::Evaluate4 ( USFloat4 x, USFloat4 r, const AttributeCurve& c0, const AttributeCurve& c1, const AttributeCurve& c2, const AttributeCurve& c3 ) {

	const AttributeCurve* apCurves [ 4 ] = { &c0, &c1, &c2, &c3 };
	float aX [ 4 ];
	x.Store ( aX );

	u32 aPieces [ 4 ];
	for ( u32 i = 0; i < 4; ++i ) {
		// The choice is made in scalars because each lane may need a different piece of a
		// different curve.
		aPieces [ i ] = apCurves [ i ]->SelectPiece ( aX [ i ]);
	}

	USFloat4 aBase [ kuNumRows ];
	USFloat4 aSpread [ kuNumRows ];
	for ( u32 k = 0; k < kuNumRows; ++k ) {
		float aLaneBase [ 4 ];
		float aLaneSpread [ 4 ];
		for ( u32 i = 0; i < 4; ++i ) {
			// The gather transposes: for one power k it collects that coefficient from four
			// curves, so aBase [ k ] lines up with lane i's own x and piece.
			aLaneBase [ i ] = apCurves [ i ]->m_aRows [ k ][ aPieces [ i ]];
			aLaneSpread [ i ] = ExpandSpread ( apCurves [ i ]->m_aSpread [ SpreadPosition ( k, aPieces [ i ])]);
		}
		aBase [ k ] = USFloat4::Load ( aLaneBase );
		aSpread [ k ] = USFloat4::Load ( aLaneSpread );
	}

	// Each power is x times the one before. Callers of the forms that take the powers as arguments
	// need the same grouping to get equal bits.
	USFloat4 x2 = x * x;
	USFloat4 x3 = x * x2;
	USFloat4 x4 = x * x3;
	return Quartic ( aBase, x, x2, x3, x4 ) + r * Quartic ( aSpread, x, x2, x3, x4 );
}

//----------------------------------------------------------------//
USFloat4 AttributeCurve::EvaluateLanes ( USFloat4 t, USFloat4 t2, USFloat4 t3, USFloat4 t4, USFloat4 r ) const {
	// A Lanes is built for this one call, which widens all coefficients again; code that evaluates
	// one curve many times does better to keep a Lanes.
	return Lanes ( *this ).Evaluate ( t, t2, t3, t4, r );
}

//----------------------------------------------------------------//
float AttributeCurve::ExpandSpread ( u16 uHalf ) {
	// The low 16 bits come back as zero. The copy through memcpy reads the bits as a float without
	// breaking the aliasing rules.
	u32 uBits = ( u32 )uHalf << 16;
	float f;
	memcpy ( &f, &uBits, sizeof ( f ));
	return f;
}

//----------------------------------------------------------------//
// Pieces over [ 0, s1 ], [ s1, s2 ] and [ s2, 1 ], packed as the record
// holds them.
double AttributeCurve::FitPieces ( const Array < CurveKey >& keys, const Array < HermiteSpan >& valueSpans, const Array < HermiteSpan >& spreadSpans, const Array < float >& knots ) {

	float s1;
	float s2;
	this->ChooseSplits ( keys, valueSpans, spreadSpans, knots, s1, s2 );
	this->m_aRows [ kLIMIT_S1_T ][ 3 ] = s1;
	this->m_aRows [ kLIMIT_S2_T ][ 3 ] = s2;

	const float aBounds [ kuNumPieces + 1 ] = { 0.0f, s1, s2, 1.0f };
	double dError = 0.0;
	for ( u32 uPiece = 0; uPiece < kuNumPieces; ++uPiece ) {
		Array < double > value;
		Array < double > spread;
		dError += FitPiece ( kuFitSamples, 0, aBounds [ uPiece ], aBounds [ uPiece + 1 ], valueSpans, spreadSpans, knots, value, spread );
		// A fit that fails leaves value and spread empty, so the bounds on their counts stop the
		// loop at once and the piece keeps the coefficients it had, which are zeros when Build is
		// the caller.
		for ( u32 k = 0; k < kuNumRows && k < value.Num () && k < spread.Num (); ++k ) {
			this->m_aRows [ k ][ uPiece ] = ( float )value [ k ];
			this->m_aSpread [ SpreadPosition ( k, uPiece )] = UpperHalf (( float )spread [ k ]);
		}
	}
	return dError / ( double )( kuNumPieces * kuFitSamples );
}

//----------------------------------------------------------------//
// Samples at u = i / ( count - 1 ) (slightly beyond [ 0, 1 ] for the extra
// ones), fitted in u and rewritten in t.
double AttributeCurve::FitPiece ( u32 uCount, u32 uExtra, float fStart, float fEnd, const Array < HermiteSpan >& valueSpans, const Array < HermiteSpan >& spreadSpans, const Array < float >& knots, Array < double >& outValue, Array < double >& outSpread ) {

	KGE_ASSERT ( uCount > 1 );
	if ( uCount < 2 ) return -1.0;

	Array < FitSample > values;
	Array < FitSample > spreads;
	s32 iFirst = -( s32 )uExtra;
	s32 iEnd = ( s32 )( uCount + uExtra );
	for ( s32 i = iFirst; i < iEnd; ++i ) {
		// With 30 samples u steps by 1 / 29 from 0 to 1. An extra sample at i = -1 would be at
		// about -0.034 and is held to -0.02; the calls in this file ask for no extras.
		double u = std::min ( std::max (( double )i / ( double )( uCount - 1 ), -0.02 ), 1.02 );
		// The sampled time is held to [ 0, 1 ] so that extra samples at the outer pieces do not
		// read beyond the curve's ends.
		float x = Clamp (( float )u * ( fEnd - fStart ) + fStart, 0.0f, 1.0f );
		USMetaVec3D < float > sample = SampleSpans ( x, valueSpans, spreadSpans, knots );
		values.Add ({ u, sample.mY });
		spreads.Add ({ u, sample.mZ });
	}

	// Fitting into local arrays keeps the caller's outputs untouched when either fit fails.
	// Working in u gives the fit positions from 0 to 1 however narrow the piece is.
	Array < double > value;
	Array < double > spread;
	if ( PolyFit ( values, kuFitDegree, value ) < 0.0 || PolyFit ( spreads, kuFitDegree, spread ) < 0.0 ) return -1.0;
	Reparametrize ( fStart, fEnd, value );
	Reparametrize ( fStart, fEnd, spread );

	double dError = 0.0;
	// The error is taken after the rewrite in t, so it measures the polynomial that is handed out,
	// still in double. Starting at uExtra passes over the leading extra samples.
	for ( u32 i = 0; i < uCount; ++i ) {
		const FitSample& sample = values [ uExtra + i ];
		double t = sample.x * (( double )fEnd - fStart ) + fStart;
		double dGap = Polynomial ( value, t ) - sample.y;
		dError += dGap * dGap;
	}

	outValue.SetNum ( 0, true );
	outSpread.SetNum ( 0, true );
	for ( u32 k = 0; k < value.Num (); ++k ) {
		outValue.Add ( value [ k ]);
		outSpread.Add ( spread [ k ]);
	}
	return dError / uCount;
}

//----------------------------------------------------------------//
USMetaVec4D < float > AttributeCurve::GetLimits () const {
	USMetaVec4D < float > limits;
	limits.Init ( this->m_aRows [ 0 ][ 3 ], this->m_aRows [ 1 ][ 3 ], this->m_aRows [ 2 ][ 3 ], this->m_aRows [ 3 ][ 3 ]);
	return limits;
}

//----------------------------------------------------------------//
float AttributeCurve::GetReach () const {
	USMetaVec4D < float > limits = this->GetLimits ();
	// For a lower limit mZ and an upper limit mW this is the largest magnitude between them: -3
	// and 2 give 3, 1 and 2 give 2.
	return std::max ( limits.mW, -limits.mZ );
}

//----------------------------------------------------------------//
void AttributeCurve::PackCoefficients ( const Array < USMetaVec3D < float > >& c ) {

	KGE_ASSERT_TEXT ( c.Num () == kuNumRows, "c.Num() == 5" );
	if ( c.Num () != kuNumRows ) return;

	// The components x, y and z of entry k are its coefficient in pieces 0, 1 and 2. Column 3 is
	// not written, so the splits and limits stay and must suit the new coefficients.
	for ( u32 k = 0; k < kuNumRows; ++k ) {
		this->m_aRows [ k ][ 0 ] = c [ k ].mX;
		this->m_aRows [ k ][ 1 ] = c [ k ].mY;
		this->m_aRows [ k ][ 2 ] = c [ k ].mZ;
	}
}

//----------------------------------------------------------------//
void AttributeCurve::PackSpread ( const Array < USMetaVec3D < float > >& v ) {

	KGE_ASSERT_TEXT ( v.Num () == kuNumRows, "v.Num() == 5" );
	if ( v.Num () != kuNumRows ) return;

	for ( u32 k = 0; k < kuNumRows; ++k ) {
		this->m_aSpread [ SpreadPosition ( k, 0 )] = UpperHalf ( v [ k ].mX );
		this->m_aSpread [ SpreadPosition ( k, 1 )] = UpperHalf ( v [ k ].mY );
		this->m_aSpread [ SpreadPosition ( k, 2 )] = UpperHalf ( v [ k ].mZ );
	}
}

//----------------------------------------------------------------//
bool AttributeCurve::IsConstant ( const Array < CurveKey >& keys ) {
	// Neighbours are compared exactly, so when all pairs match, the first key can stand for the
	// whole array. A single key passes because the loop never runs.
	for ( u32 i = 1; i < keys.Num (); ++i ) {
		const CurveKey& a = keys [ i - 1 ];
		const CurveKey& b = keys [ i ];
		if ( !( a.value == b.value && a.spread == b.spread && a.slope == b.slope )) return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool AttributeCurve::IsLinear ( const Array < CurveKey >& keys ) {
	if ( keys.Num () != 2 ) return false;
	// A cubic Hermite span whose end slopes both equal its rise is a straight line: from 2 to 5
	// with slopes 3 and 3. Any other pair of slopes bends it and needs the fit.
	return Abs ( keys [ 0 ].slope - keys [ 1 ].slope ) < kfKeyEqual && Abs ( keys [ 1 ].value - keys [ 0 ].value - keys [ 0 ].slope ) < kfKeyEqual;
}

//----------------------------------------------------------------//
// The earlier of two near keys stays.
void AttributeCurve::RemoveDuplicateKeys ( Array < CurveKey >& keys ) {
	// Only neighbours are compared, so near keys are found only when they sit side by side. The
	// index stays put after a removal, so the kept key meets the next one: of times 0, 0.0006 and
	// 0.0012 the second goes and the third stays, being 0.0012 from the first.
	u32 i = 0;
	while ( i + 1 < keys.Num ()) {
		if ( !( Abs ( keys [ i + 1 ].t - keys [ i ].t ) < kfKeyMerge )) {
			++i;
			continue;
		}
		if ( KeyDataDiffer ( keys [ i ], keys [ i + 1 ])) {
			printf ( "duplicate knots at %f have different values!", keys [ i ].t );
		}
		keys.RemoveAt ( i + 1 );
	}
}

//----------------------------------------------------------------//
// With u = l t + m, l = 1 / ( end - start ), m = -start l, each power
// ( l t + m )^j spreads over the powers of t by the binomial rule.
void AttributeCurve::Reparametrize ( double start, double end, Array < double >& coeff ) {

	KGE_ASSERT(coeff.Num() == 5);
	KGE_ASSERT(end > start);
	if ( coeff.Num () != kuNumRows || !( end > start )) return;

	double l = 1.0 / ( end - start );
	double m = -start * l;
	double aIn [ kuNumRows ];
	// A separate output is needed because aOut [ k ] gathers from each aIn [ j ] with j >= k;
	// writing in place would spoil inputs still to be read.
	double aOut [ kuNumRows ] = {};
	for ( u32 j = 0; j < kuNumRows; ++j ) {
		aIn [ j ] = coeff [ j ];
	}
	for ( u32 j = 0; j < kuNumRows; ++j ) {
		for ( u32 k = 0; k <= j; ++k ) {
			// For a piece from 0.5 to 1, l = 2 and m = -1, so u^2 becomes 1 - 4 t + 4 t^2. For a
			// piece that starts at 0, m is zero and only k = j survives, since std::pow gives 1
			// for a zero exponent.
			aOut [ k ] += aIn [ j ] * Binomial ( j, k ) * std::pow ( l, ( double )k ) * std::pow ( m, ( double )( j - k ));
		}
	}
	for ( u32 k = 0; k < kuNumRows; ++k ) {
		coeff [ k ] = aOut [ k ];
	}
}

//----------------------------------------------------------------//
// The span is the last one whose start knot lies below t (the first span
// for t at or before the first knot); t beyond the last knot extrapolates
// the last span.
USMetaVec3D < float > AttributeCurve::SampleSpans ( float t, const Array < HermiteSpan >& valueSpans, const Array < HermiteSpan >& spreadSpans, const Array < float >& knots ) {

	USMetaVec3D < float > sample;
	sample.Init ( t, 0.0f, 0.0f );
	// With no knots this unsigned subtraction wraps to a huge value; the count test comes first in
	// the condition below and returns before uLast is used as an index.
	u32 uLast = knots.Num () - 1;
	KGE_ASSERT ( knots.Num () >= 2 && valueSpans.Num () >= uLast && spreadSpans.Num () >= uLast );
	if ( knots.Num () < 2 || valueSpans.Num () < uLast || spreadSpans.Num () < uLast ) return sample;

	u32 i = 1;
	// With knots 0, 0.25 and 1, t = 0.5 ends in span 1 at u = 1 / 3, while t = 0.25 stays in span
	// 0 at u = 1, because a knot belongs to the span it ends.
	while ( i < uLast && knots [ i ] < t ) {
		++i;
	}
	--i;
	// Neighbouring knots must differ, or this divides by zero.
	float u = ( t - knots [ i ]) / ( knots [ i + 1 ] - knots [ i ]);
	sample.mY = valueSpans [ i ].Evaluate ( u );
	sample.mZ = spreadSpans [ i ].Evaluate ( u );
	return sample;
}

//----------------------------------------------------------------//
// Each split test asks whether split - t >= 0: a t that is not a number
// fails both and takes the last piece.
u32 AttributeCurve::SelectPiece ( float t ) const {
	// A split belongs to the piece before it. The s1 test comes first, so when both splits are
	// equal piece 1 is never chosen.
	if ( this->m_aRows [ kLIMIT_S1_T ][ 3 ] - t >= 0.0f ) return 0;
	if ( !( this->m_aRows [ kLIMIT_S2_T ][ 3 ] - t >= 0.0f )) return 2;
	return 1;
}

//----------------------------------------------------------------//
void AttributeCurve::SetLimits ( const USMetaVec4D < float >& limits ) {
	// Rows 0 to 3 of column 3 are written in the order GetLimits reads them, so the two
	// round-trip.
	this->m_aRows [ 0 ][ 3 ] = limits.mX;
	this->m_aRows [ 1 ][ 3 ] = limits.mY;
	this->m_aRows [ 2 ][ 3 ] = limits.mZ;
	this->m_aRows [ 3 ][ 3 ] = limits.mW;
}

//----------------------------------------------------------------//
// Coefficients 0 to 3 sit in the first three slots of their group of four;
// coefficient 4 of piece p takes the fourth slot of group p.
u32 AttributeCurve::SpreadPosition ( u32 uCoefficient, u32 uPiece ) {
	// Coefficient 2 of piece 1 lands at 9 and coefficient 4 of piece 1 at 7. The fifteen pairs
	// take positions 0 to 14 without a clash, and no pair maps to 15.
	return uCoefficient < 4 ? ( 4 * uCoefficient ) + uPiece : ( 4 * uPiece ) + 3;
}

//----------------------------------------------------------------//
void AttributeCurve::UnpackCoefficients ( USMetaVec4D < float > out [ kuNumRows ]) const {
	for ( u32 k = 0; k < kuNumRows; ++k ) {
		out [ k ].Init ( this->m_aRows [ k ][ 0 ], this->m_aRows [ k ][ 1 ], this->m_aRows [ k ][ 2 ], 0.0f );
	}
}

//----------------------------------------------------------------//
void AttributeCurve::UnpackSpread ( USMetaVec4D < float > out [ kuNumRows ]) const {
	for ( u32 k = 0; k < kuNumRows; ++k ) {
		out [ k ].Init (
			ExpandSpread ( this->m_aSpread [ SpreadPosition ( k, 0 )]),
			ExpandSpread ( this->m_aSpread [ SpreadPosition ( k, 1 )]),
			ExpandSpread ( this->m_aSpread [ SpreadPosition ( k, 2 )]),
			0.0f
		);
	}
}

//----------------------------------------------------------------//
u16 AttributeCurve::UpperHalf ( float f ) {
	u32 uBits;
	memcpy ( &uBits, &f, sizeof ( uBits ));
	// The upper half keeps the sign, the exponent and seven fraction bits; the rest is cut off,
	// not rounded, so the magnitude never grows: 0.1 comes back as 0.099609375.
	return ( u16 )( uBits >> 16 );
}

//----------------------------------------------------------------//
const AttributeCurve& AttributeCurve::Zero () {
	// Built on the first call and shared by later ones, so the returned reference stays valid
	// after the call.
	static const AttributeCurve sZero;
	return sZero;
}

//================================================================//
// Curve text and colours
//================================================================//

//----------------------------------------------------------------//
// Floats with nine significant digits, enough to read back every bit.
void DumpCurve ( const AttributeCurve& curve, std::string& text ) {

	char buffer [ 128 ];
	// Each block opens with its entry count: five rows of four floats, then sixteen spreads
	// written as their raw 16-bit integers, not as floats.
	text += "5\n";
	for ( const auto& row : curve.GetRows ()) {
		// Four floats at nine digits take at most about 70 characters with their separators, well
		// within the buffer.
		snprintf ( buffer, sizeof ( buffer ), "%.9g, %.9g, %.9g, %.9g\n", row [ 0 ], row [ 1 ], row [ 2 ], row [ 3 ]);
		text += buffer;
	}
	text += "16\n";
	for ( u16 uSpread : curve.GetSpread ()) {
		snprintf ( buffer, sizeof ( buffer ), "%u\n", ( unsigned )uSpread );
		text += buffer;
	}
}

//----------------------------------------------------------------//
// hue x 6 picks one of six sectors of the colour wheel.
USMetaVec3D < float > HSVToRGB ( float fHue, float fSaturation, float fValue ) {

	float h = Clamp ( fHue, 0.0f, 1.0f ) * 6.0f;
	float s = Clamp ( fSaturation, 0.0f, 1.0f );
	float v = Clamp ( fValue, 0.0f, 1.0f );
	USMetaVec3D < float > rgb;
	if ( s == 0.0f ) {
		rgb.Init ( v, v, v );
		return rgb;
	}
	// Hue 1 is the same colour as hue 0. Without the wrap it would reach the default case with f =
	// 0 and turn out as ( v, p, v ) instead of ( v, p, p ).
	if ( h >= 6.0f ) {
		h -= 6.0f;
	}
	int iSector = ( int )h;
	float f = h - ( float )iSector;
	float p = v * ( 1.0f - s );
	// p is the lowest channel, q falls and t rises across a sector. Hue 0.5 at full saturation and
	// value gives sector 3 with f = 0, so p = 0, q = 1 and the colour is ( 0, 1, 1 ).
	float q = v * ( 1.0f - s * f );
	float t = v * ( 1.0f - s * ( 1.0f - f ));
	switch ( iSector ) {
		case 0:     rgb.Init ( v, t, p ); break;
		case 1:     rgb.Init ( q, v, p ); break;
		case 2:     rgb.Init ( p, v, t ); break;
		case 3:     rgb.Init ( p, q, v ); break;
		case 4:     rgb.Init ( t, p, v ); break;
		default:    rgb.Init ( v, p, q ); break;
	}
	return rgb;
}

//----------------------------------------------------------------//
// x is mixed so that neighbouring integers land far apart on the wheel.
USMetaVec4D < float > ColorFromInteger ( u32 x ) {

	const u32 kuMix = 0x5BD1E995;
	x *= kuMix;
	// The top byte is folded into the lowest one, since the steps below take fields from the low
	// bits. The constant also keeps x = 0 from staying 0 after the multiplication.
	x ^= ( x >> 24 ) ^ kuMix;
	// The two parts form one of 217 evenly spaced hues: the second picks a step of 1 / 31 and the
	// first one of seven places inside it. The largest is 6 / 217 + 30 / 31 = 216 / 217, so the
	// hue stays below 1.
	float fHue = ( float )( x % 7 ) / ( 7.0f * 31.0f ) + ( float )(( x >> 3 ) % 31 ) / 31.0f;
	float s = ( float )(( x >> 8 ) % 16 ) / 8.0f;
	float fSaturation = 0.8f + 0.2f * s - 0.2f * ( 1.0f - s );
	float w = ( float )(( x >> 12 ) % 16 ) / 16.0f;
	// This equals 0.6 + 0.4 w, so the value runs from 0.6 at w = 0 to 0.975 at w = 15 / 16 and no
	// colour comes out very dark.
	float fValue = 0.8f + 0.2f * w - 0.2f * ( 1.0f - w );

	USMetaVec3D < float > rgb = HSVToRGB ( fHue, fSaturation, fValue );
	USMetaVec4D < float > color;
	color.Init ( rgb.mX, rgb.mY, rgb.mZ, 1.0f );
	return color;
}
