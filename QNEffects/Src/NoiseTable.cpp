/*
 * Fills a 256-entry lattice from a random generator and reads two-dimensional gradient noise from
 * it as differences along the spatial axis. PlaneDerivative and SampleDerivative each turn their
 * arguments into a cell and fractions and pass them to CellDerivative, which blends the gradients
 * of the four surrounding corners. Reading is const and draws nothing, so results depend only on
 * the table Build last filled.
 */
#include "QNEffects/Src/NoiseTable.h"
#include "QNEffects/Src/Math/Random.h"

#include <utility>

namespace {

//----------------------------------------------------------------//
float SmoothStep ( float w ) {
	// Rises from 0 at w = 0 to 1 at w = 1 with zero slope at both ends, so the blend has no kink
	// where cells meet; w = 0.25 gives 0.1875 - 0.03125 = 0.15625.
	return 3.0f * w * w - 2.0f * w * w * w;
}

//----------------------------------------------------------------//
float Dot ( const Vector2D& g, float a, float b ) {
	return g.x * a + g.y * b;
}

//----------------------------------------------------------------//
float Signed ( RandomNumberGenerator& generator ) {
	return 2.0f * RandomNumberGenerator::ToUnitFloat ( generator.Next ()) - 1.0f;
}

} // namespace

//================================================================//
// NoiseTable
//================================================================//

//----------------------------------------------------------------//
void NoiseTable::Build ( RandomNumberGenerator& generator ) {

	for ( u32 i = 0; i < kuSize; ++i ) {
		this->permutation [ i ] = ( s32 )i;
		this->scalars [ i ] = Signed ( generator );
		Vector2D g;
		// Separate statements fix which draw goes to x and which to y.
		g.x = Signed ( generator );
		g.y = Signed ( generator );
		g.Normalize ();
		this->gradients [ i ] = g;
	}
	for ( u32 i = 0; i < kuSize; ++i ) {
		// The mask yields an index below kuSize because that is a power of two. Swapping entries
		// keeps each value from 0 to 255 present once.
		u32 j = generator.Next () & ( kuSize - 1 );
		std::swap ( this->permutation [ j ], this->permutation [ i ]);
	}
}

//----------------------------------------------------------------//
NoiseTable::NoiseTable ( bool bUseSimulationGenerator ) {
	this->Build ( bUseSimulationGenerator ? g_rngSimulation : g_rngEffects );
}

//----------------------------------------------------------------//
// Cell arithmetic is unsigned, so a saturated or offset cell wraps into
// the table instead of overflowing.
float NoiseTable::CellDerivative ( u32 i, u32 j, float x, float t, float epsilon ) const {

	const u32 uMask = kuSize - 1;
	j &= uMask;
	u32 A0 = ( u32 )this->permutation [ i & uMask ] + j;
	u32 A1 = ( u32 )this->permutation [( i + 1 ) & uMask ] + j;
	const Vector2D& g00 = this->gradients [ this->permutation [ A0 & uMask ]];
	const Vector2D& g10 = this->gradients [ this->permutation [ A1 & uMask ]];
	const Vector2D& g01 = this->gradients [ this->permutation [( A0 + 1 ) & uMask ]];
	const Vector2D& g11 = this->gradients [ this->permutation [( A1 + 1 ) & uMask ]];

	float St = SmoothStep ( t );
	auto n = [ & ]( float fx ) {
		float Sx = SmoothStep ( fx );
		float early = ( 1.0f - Sx ) * Dot ( g00, fx, t ) + Sx * Dot ( g10, fx - 1.0f, t );
		float late = ( 1.0f - Sx ) * Dot ( g01, fx, t - 1.0f ) + Sx * Dot ( g11, fx - 1.0f, t - 1.0f );
		return ( 1.0f - St ) * early + St * late;
	};
	// The difference is left undivided: a slope needs a further division by 2 epsilon.
	return n ( x + epsilon ) - n ( x - epsilon );
}

//----------------------------------------------------------------//
float NoiseTable::PlaneDerivative ( s32 o, float c, float tau ) const {

	u32 i = ( u32 )TruncateToInt ( c ) + ( u32 )o;
	u32 j = ( u32 )TruncateToInt ( tau ) + 65u;
	return this->CellDerivative ( i, j, c - std::floor ( c ), tau - std::floor ( tau ), kfDerivativeStep );
}

//----------------------------------------------------------------//
float NoiseTable::SampleDerivative ( s32 i, s32 j, float x, float t, float epsilon ) const {
	return this->CellDerivative (( u32 )i + 98u, ( u32 )j + 23873u, x, t, epsilon );
}
