#ifndef US_VALUE_NOISE_H
#define US_VALUE_NOISE_H

//================================================================//
// USValueNoise
//================================================================//
// One-dimensional value noise: a table of pseudo-random values read with
// smoothstep interpolation between neighbouring entries. It repeats every
// TABLE_PERIOD units of x × frequency.
class USValueNoise {
public:

	static constexpr int    TABLE_SIZE = 512;
	static constexpr int    TABLE_PERIOD = TABLE_SIZE - 1;  // the last entry is only a right neighbour

private:

	float   mTable [ TABLE_SIZE ];

public:

	// Fills the table from the engine's generator (USRand) in its current state.
	USValueNoise ();

	float           Sample      ( float x, float frequency ) const;

	static float    SmoothStep  ( float t );

	// Samples the process-wide table, filled at start-up from the generator's
	// default state, so it is the same on every run.
	static float    Noise1D     ( float x, float frequency );
};

#endif
