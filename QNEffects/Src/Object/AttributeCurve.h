#ifndef QN_EFFECTS_ATTRIBUTE_CURVE_H
#define QN_EFFECTS_ATTRIBUTE_CURVE_H

#include "QNEffects/Inc/Core/Array.h"
#include "uslscore/math/USFloat4.h"
#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USMetaVec4D.h"

#include <string>
#include <type_traits>

//================================================================//
// CurveKey, HermiteSpan
//================================================================//
// A keyframe of the curve builder: time (0 to 1), value, slope (the Hermite
// tangent at the key, used as given) and spread.
struct CurveKey {

	float   t;
	float   value;
	float   slope;
	float   spread;
};

// A cubic Hermite piece over u in [ 0, 1 ].
struct HermiteSpan {

	float   start;
	float   end;
	float   startTangent;
	float   endTangent;

	//----------------------------------------------------------------//
	// start ( 2u^3 - 3u^2 + 1 ) + startTangent ( u^3 - 2u^2 + u ) + end
	// ( 3u^2 - 2u^3 ) + endTangent ( u^3 - u^2 ), tangents not scaled by the
	// span's length.
	float Evaluate ( float u ) const {
		float u2 = u * u;
		float u3 = u2 * u;
		return this->start * ( 2.0f * u3 - 3.0f * u2 + 1.0f ) + this->startTangent * ( u3 - 2.0f * u2 + u ) + this->end * ( 3.0f * u2 - 2.0f * u3 ) + this->endTangent * ( u3 - u2 );
	}
};

//================================================================//
// AttributeCurve
//================================================================//
// A particle parameter over the normalized time t in [0, 1]: up to three
// quartic pieces in the global t, with a second quartic per piece, the
// spread, that scales a caller's random factor r. The value at t is
// base(t) + r x spread(t) of the piece t falls in: piece 0 up to s1_T,
// piece 1 up to s2_T, piece 2 beyond (and for a t that is not a number).
//
// 112 bytes, 16-byte aligned, so the simulation loads its rows and spread
// block with aligned vector loads:
// - 5 coefficient rows of 4 floats: row k holds coefficient k (of t^k) of
//   pieces 0, 1 and 2; the fourth column of rows 0 to 3 holds s1_T, s2_T,
//   the minimum and the maximum of the curve (value +- spread), row 4's is
//   unused (0);
// - 16 spread coefficients of 16 bits, each the upper half of a float's
//   bit pattern: positions 4k to 4k + 2 hold coefficient k (k = 0 to 3) of
//   pieces 0 to 2, positions 3, 7 and 11 hold coefficient 4 of pieces 0, 1
//   and 2, position 15 is unused.
// A plain record: copying it copies its bytes.
class alignas ( 16 ) AttributeCurve {
public:

	static constexpr u32 kuNumRows          = 5;
	static constexpr u32 kuNumColumns       = 4;
	static constexpr u32 kuNumSpread        = 16;

	typedef float   Rows [ kuNumRows ][ kuNumColumns ];
	typedef u16     Spread [ kuNumSpread ];

	// The fourth column of rows 0 to 3.
	enum {
		kLIMIT_S1_T,
		kLIMIT_S2_T,
		kLIMIT_Min,
		kLIMIT_Max,
	};

	//----------------------------------------------------------------//
	// The curve's coefficients splatted across four lanes once, for
	// evaluating it at many groups of four times.
	class Lanes {
	private:

		USFloat4    mBase [ 3 ][ kuNumRows ];      // [ piece ][ coefficient ]
		USFloat4    mSpread [ 3 ][ kuNumRows ];
		USFloat4    mS1;
		USFloat4    mS2;
		bool        mFirstPieceToOne;   // the first piece holds every t up to 1

	public:

		// As EvaluateLanes, bit for bit.
		USFloat4    Evaluate        ( USFloat4 t, USFloat4 t2, USFloat4 t3, USFloat4 t4, USFloat4 r ) const;
		// The same for lanes whose t lies in (-1, 1); other lanes answer
		// what their piece would not. A curve whose first piece reaches 1
		// runs that piece alone.
		USFloat4    EvaluateBelowOne ( USFloat4 t, USFloat4 t2, USFloat4 t3, USFloat4 t4, USFloat4 r ) const;

		explicit    Lanes       ( const AttributeCurve& curve );
	};

private:

	Rows        m_aRows;
	Spread      m_aSpread;

	//----------------------------------------------------------------//
	void            Build               ( const Array < CurveKey >& keys );
	void            BuildConstant       ( const CurveKey& key );
	void            BuildLinear         ( const CurveKey& k0, const CurveKey& k1 );
	void            ChooseSplits        ( const Array < CurveKey >& keys, const Array < HermiteSpan >& valueSpans, const Array < HermiteSpan >& spreadSpans, const Array < float >& knots, float& s1, float& s2 ) const;
	static u32      SpreadPosition      ( u32 uCoefficient, u32 uPiece );
	u32             SelectPiece         ( float t ) const;

public:

	//----------------------------------------------------------------//
	// The float whose upper half is the 16 bits, and the upper half of a
	// float (truncated, not rounded).
	static float    ExpandSpread        ( u16 uHalf );
	static u16      UpperHalf           ( float f );

	//----------------------------------------------------------------//
	float           Evaluate            ( float t, float t2, float t3, float t4, float r ) const;
	// The same with the powers of t made here.
	float Evaluate ( float t, float r ) const {
		float t2 = t * t;
		float t3 = t * t2;
		return this->Evaluate ( t, t2, t3, t * t3, r );
	}
	// Four times of this curve at once: every lane keeps the piece its own
	// t selects, with the bits Evaluate gives.
	USFloat4        EvaluateLanes       ( USFloat4 t, USFloat4 t2, USFloat4 t3, USFloat4 t4, USFloat4 r ) const;
	// Lane i is curve i at x [ i ] with the random factor r [ i ], as
	// Evaluate gives it; x is used as given (callers clamp).
	static USFloat4 Evaluate4           ( USFloat4 x, USFloat4 r, const AttributeCurve& c0, const AttributeCurve& c1, const AttributeCurve& c2, const AttributeCurve& c3 );
	USMetaVec4D < float > GetLimits     () const;
	// The larger of the maximum and minus the minimum.
	float           GetReach            () const;
	// Whether the reach exceeds 0.00001.
	bool            IsSignificant       () const { return this->GetReach () > 0.00001f; }
	// The one shared constant-zero curve (an unused lane of Evaluate4, the
	// parameters' defaults).
	static const AttributeCurve& Zero   ();
	const Rows&     GetRows             () const { return this->m_aRows; }
	const Spread&   GetSpread           () const { return this->m_aSpread; }
	// Vector k becomes coefficient k of pieces 0 to 2; five vectors.
	void            PackCoefficients    ( const Array < USMetaVec3D < float > >& c );
	void            PackSpread          ( const Array < USMetaVec3D < float > >& v );
	void            SetLimits           ( const USMetaVec4D < float >& limits );
	// The five coefficient rows, the fourth column 0.
	void            UnpackCoefficients  ( USMetaVec4D < float > out [ kuNumRows ]) const;
	// The 15 spread coefficients as floats in the rows' shape: row k holds
	// coefficient k of pieces 0 to 2, row 4 the fourth coefficients; the
	// fourth column 0.
	void            UnpackSpread        ( USMetaVec4D < float > out [ kuNumRows ]) const;

	//----------------------------------------------------------------//
	// The curve builder: keyframes to the three quartic pieces.
	//
	// Keys within 0.001 in time of the key before are dropped (reported
	// when their data differ).
	static void     RemoveDuplicateKeys ( Array < CurveKey >& keys );
	// One key, or neighbours with equal value, slope and spread.
	static bool     IsConstant          ( const Array < CurveKey >& keys );
	// Two keys whose equal slopes run from one value to the other.
	static bool     IsLinear            ( const Array < CurveKey >& keys );
	// The keyframe spline at t: ( t, value, spread ).
	static USMetaVec3D < float > SampleSpans ( float t, const Array < HermiteSpan >& valueSpans, const Array < HermiteSpan >& spreadSpans, const Array < float >& knots );
	// Chooses s1_T and s2_T, fits and packs the three pieces; answers the
	// mean squared error of the value fit.
	double          FitPieces           ( const Array < CurveKey >& keys, const Array < HermiteSpan >& valueSpans, const Array < HermiteSpan >& spreadSpans, const Array < float >& knots );
	// Fits one piece over [ start, end ] from count samples (and extra ones
	// beyond each end), coefficients in t; answers the mean squared error of
	// the value fit over the count samples, -1 (outputs untouched) for fewer
	// than two samples.
	static double   FitPiece            ( u32 uCount, u32 uExtra, float fStart, float fEnd, const Array < HermiteSpan >& valueSpans, const Array < HermiteSpan >& spreadSpans, const Array < float >& knots, Array < double >& outValue, Array < double >& outSpread );
	// Five coefficients of a quartic in u = ( t - start ) / ( end - start )
	// rewritten in t; left as they are unless end > start.
	static void     Reparametrize       ( double start, double end, Array < double >& coeff );

	// Constant 0.
	                AttributeCurve      ();
	explicit        AttributeCurve      ( float fValue );
	// The straight line from values.mX at t = 0 to values.mY at t = 1, its
	// spread going linearly from spreads.mX to spreads.mY.
	                AttributeCurve      ( const USMetaVec2D < float >& values, const USMetaVec2D < float >& spreads );
	                AttributeCurve      ( const Rows& rows, const Spread& spread );
	// Fitted from the keys (at least one; none gives the constant 0).
	explicit        AttributeCurve      ( const Array < CurveKey >& keys );
};

// Appends the curve as the text of setValue's two arrays: "5", the rows
// (four floats each, ", " between them), "16", the spread values, a line
// each.
void            DumpCurve               ( const AttributeCurve& curve, std::string& text );

// Colours to tell curves apart: ( r, g, b ) of hue, saturation and value
// (each held to [ 0, 1 ]), and an opaque colour mixed from an integer.
USMetaVec3D < float >   HSVToRGB        ( float fHue, float fSaturation, float fValue );
USMetaVec4D < float >   ColorFromInteger ( u32 x );

static_assert ( sizeof ( AttributeCurve ) == 112, "a curve is 112 bytes" );
static_assert ( alignof ( AttributeCurve ) == 16, "curves are loaded with aligned 16-byte loads" );
static_assert ( std::is_trivially_copyable < AttributeCurve >::value, "copying a curve copies its bytes" );

#endif
