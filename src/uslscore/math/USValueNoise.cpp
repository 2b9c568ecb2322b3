#include "uslscore/math/USValueNoise.h"
#include "uslscore/math/USRand.h"

#include <cmath>

namespace {

// Built during static initialization, before any program code can seed the
// generator; only read afterwards, so every thread may sample it.
const USValueNoise sGlobalNoise;

} // namespace

//================================================================//
// USValueNoise
//================================================================//

//----------------------------------------------------------------//
USValueNoise::USValueNoise () {
	for ( int i = 0; i < TABLE_SIZE; ++i ) {
		this->mTable [ i ] = ( float )(( USRand::Next () % 100001 ) * 0.00001 );
	}
}

//----------------------------------------------------------------//
float USValueNoise::Noise1D ( float x, float frequency ) {
	return sGlobalNoise.Sample ( x, frequency );
}

//----------------------------------------------------------------//
// The cell is found with floor and a non-negative remainder, which equals
// truncation for the non-negative arguments callers pass and keeps negative,
// huge and non-finite arguments inside the table (non-finite ones sample 0).
float USValueNoise::Sample ( float x, float frequency ) const {

	float c = x * frequency;
	if ( !std::isfinite ( c )) c = 0.0f;

	float cell = std::floor ( c );
	float f = c - cell;

	float k = std::fmod ( cell, ( float )TABLE_PERIOD );    // exact, in ( -511, 511 )
	if ( k < 0.0f ) k += ( float )TABLE_PERIOD;
	int index = ( int )k;

	float w = USValueNoise::SmoothStep ( f );
	return (( 1.0f - w ) * this->mTable [ index ]) + ( w * this->mTable [ index + 1 ]);
}

//----------------------------------------------------------------//
float USValueNoise::SmoothStep ( float t ) {
	return ( 3.0f - ( 2.0f * t )) * t * t;
}
