#ifndef QN_EFFECTS_NOISE_TABLE_H
#define QN_EFFECTS_NOISE_TABLE_H

#include "QNEffects/Src/Math/Vector.h"

class RandomNumberGenerator;

//================================================================//
// NoiseTable
//================================================================//
// The lattice of the particles' turbulence: a permutation of 0..255 and
// 256 unit gradients in the plane, built once by the particle manager and
// read by every job without a lock. A plane of gradient noise runs one
// spatial coordinate against time. A plain value.
struct NoiseTable {

	static constexpr u32 kuSize             = 256;
	static constexpr float kfDerivativeStep = 0.0001f;

	s32         permutation [ kuSize ];
	float       scalars [ kuSize ];         // uniform [-1, 1); not read by the simulation
	Vector2D    gradients [ kuSize ];

	//----------------------------------------------------------------//
	// Three draws an entry (scalar, gradient x, gradient y), then 256 for
	// the shuffle.
	void        Build               ( RandomNumberGenerator& generator );
	// n ( x + step ) - n ( x - step ) of the plane with spatial offset o at
	// coordinate c and time tau: the cells by truncation (saturating), the
	// fractions from the floors, the shifted fractions kept in the cell.
	float       PlaneDerivative     ( s32 o, float c, float tau ) const;
	// n ( x + epsilon ) - n ( x - epsilon ) in spatial cell i and time cell j
	// of the plane with spatial offset 98 and time offset 23873 (65 modulo
	// the table's size), x and t the fractions within the cells.
	float       SampleDerivative    ( s32 i, s32 j, float x, float t, float epsilon ) const;

	// From the simulation's generator when asked, else the effects'.
	explicit    NoiseTable          ( bool bUseSimulationGenerator );

private:

	//----------------------------------------------------------------//
	// n ( x + epsilon ) - n ( x - epsilon ) between the lattice corners of
	// spatial cell i and time cell j (their offsets added), x and t the
	// fractions within the cells.
	float       CellDerivative      ( u32 i, u32 j, float x, float t, float epsilon ) const;
};

#endif
