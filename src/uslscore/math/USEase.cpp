/*
 * Maps a normalized time to eased progress and blends values with it. Curve picks one of three
 * shapes by type: a power, two mirrored power halves, or a polynomial with fixed coefficients. The
 * shapes are worked in long double and narrowed to float on return. Interpolate applies the curve
 * to a pair of values through Mix, while InterpolateBlend first weighs it against linear progress
 * through CurveBlend.
 */
#include "uslscore/math/USEase.h"

namespace {

//----------------------------------------------------------------//
long double Power ( float base, u32 exponent ) {
	long double result = 1.0;
	for ( u32 i = 0; i < exponent; ++i ) {
		result *= base;
	}
	return result;
}

//----------------------------------------------------------------//
// 1 - (t - 1)^n: fast out of the start, settling into the end.
long double EaseIn ( float t, u32 exponent ) {
	// e runs from -1 to 0, so the exponent must be even: at t = 0 an even power gives 1 - 1 = 0,
	// while an odd one would give 2.
	float e = t - 1.0f;
	return 1.0 - Power ( e, exponent );
}

//----------------------------------------------------------------//
// Slow out of the start and into the end, symmetric about t = 0.5.
long double Smooth ( float t, u32 exponent ) {
	if ( t < 0.5f ) {
		float p = t * 2.0f;
		return 0.5 * Power ( p, exponent );
	}
	// q runs from -1 to 0 here, so this half needs an even exponent too. At t = 0.5 it gives 0.5 *
	// (2 - 1) = 0.5, where the first half ends. With exponent 2, t = 0.25 gives 0.125 and t = 0.75
	// gives 0.875.
	float q = ( t * 2.0f ) - 2.0f;
	return 0.5 * ( 2.0 - Power ( q, exponent ));
}

//----------------------------------------------------------------//
// c0 + c1 t + c2 t^2 + ... by Horner's rule.
long double Polynomial ( float t, const long double* coefficients, u32 count ) {
	long double result = 0.0;
	// The test comes before the decrement takes effect, so the unsigned index covers 0 and the
	// loop still stops.
	for ( u32 i = count; i-- > 0; ) {
		result = ( result * t ) + coefficients [ i ];
	}
	return result;
}

} // namespace

//================================================================//
// USEase
//================================================================//

//----------------------------------------------------------------//
float USEase::Curve ( u32 type, float t ) {

	// coefficients from t^0 up
	static const long double elasticIn [] = { 0.0, 15.0, -67.0, 126.0, -106.0, 33.0 };
	// In each table the first coefficient is 0 and the sum is 1, which pins the curve to 0 at t =
	// 0 and 1 at t = 1; here -5 + 32 - 59 + 33 = 1. Keep both when tuning.
	static const long double elasticOut [] = { 0.0, 0.0, -5.0, 32.0, -59.0, 33.0 };
	static const long double backEaseIn [] = { 0.0, 8.0, -15.0, 10.0, -2.0 };
	static const long double backEaseOut [] = { 0.0, 0.0, -3.0, 2.0, 2.0 };
	static const long double smallElasticIn [] = { 0.0, 1.25, 14.595, -44.685, 45.5825, -15.7425 };

	// The count passed to Polynomial must match the length of its table.
	switch ( type ) {
		case EASE_IN:           return ( float )EaseIn ( t, 4 );
		case EASE_OUT:          return ( float )Power ( t, 4 );
		case FLAT:              return t < 1.0f ? 0.0f : 1.0f;
		case LINEAR:            return t;
		case SHARP_EASE_IN:     return ( float )EaseIn ( t, 8 );
		case SHARP_EASE_OUT:    return ( float )Power ( t, 6 );
		case SHARP_SMOOTH:      return ( float )Smooth ( t, 6 );
		case SMOOTH:            return ( float )Smooth ( t, 4 );
		case SOFT_EASE_IN:      return ( float )EaseIn ( t, 2 );
		case SOFT_EASE_OUT:     return ( float )Power ( t, 2 );
		case SOFT_SMOOTH:       return ( float )Smooth ( t, 2 );
		case ELASTIC_IN:        return ( float )Polynomial ( t, elasticIn, 6 );
		case ELASTIC_OUT:       return ( float )Polynomial ( t, elasticOut, 6 );
		case BACK_EASE_IN:      return ( float )Polynomial ( t, backEaseIn, 5 );
		case BACK_EASE_OUT:     return ( float )Polynomial ( t, backEaseOut, 5 );
		case SMALL_ELASTIC_IN:  return ( float )Polynomial ( t, smallElasticIn, 6 );
	}
	return 0.0f;
}

//----------------------------------------------------------------//
float USEase::CurveBlend ( u32 type, float t, float weight ) {
	float c = Curve ( type, t );
	// A curve value of 0.25 at t = 0.5 with weight 0.5 gives 0.375.
	return t + (( c - t ) * weight );
}

//----------------------------------------------------------------//
float USEase::Interpolate ( u32 type, float a, float b, float t ) {
	// Mix settles FLAT from t alone, so the curve is not evaluated for it and 0 is a placeholder.
	return Mix ( type, a, b, t, type == FLAT ? 0.0f : Curve ( type, t ));
}

//----------------------------------------------------------------//
float USEase::InterpolateBlend ( u32 type, float a, float b, float t, float weight ) {
	// FLAT is not special here: with a weight below 1 the value drifts linearly before t reaches
	// 1, so at t = 0.5 and weight 0.5 it is a quarter of the way to b.
	return a + (( b - a ) * CurveBlend ( type, t, weight ));
}
