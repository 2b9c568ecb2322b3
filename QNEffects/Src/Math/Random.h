#ifndef QN_EFFECTS_RANDOM_H
#define QN_EFFECTS_RANDOM_H

#include "zlcore/zl_types.h"

//================================================================//
// RandomNumberGenerator
//================================================================//
// The effects library's Mersenne twister (MT19937 regeneration and
// tempering). It differs from the published generator only in its start:
// the first 624 draws after seeding temper the seeded words themselves, and
// the 625th draw is the first to use a regenerated word. Seeding fills the
// state with x[i] = 69069 x[i-1] from the seed. No lock: each generator is
// drawn on one thread (the effects library draws on the main thread only).
class RandomNumberGenerator {
public:

	static constexpr u32 kuN        = 624;
	static constexpr u32 kuM        = 397;
	static constexpr u32 kuMax      = 0xFFFFFFFF;   // the largest draw

private:

	u32     m_aState [ kuN ];
	u32     m_uMTI;             // the next word to temper, always below kuN
	u32     m_uSeed;

	//----------------------------------------------------------------//
	void            Fill            ( u32 uSeed );
	void            Regenerate      ();
	static u32      Temper          ( u32 y );

public:

	//----------------------------------------------------------------//
	u32             GetSeed         () const { return this->m_uSeed; }
	u32             Next            ();
	u32             Peek            () const;
	// Seed 0 is taken as 1.
	void            Seed            ( u32 uSeed );
	// A draw as a float in [0, 1): draw x 2^-32, the few draws that round up
	// to 1 in single precision give the largest float below 1.
	static float    ToUnitFloat     ( u32 uDraw );

	                RandomNumberGenerator   ();
};

// A draw times this is its fraction of 2^32.
constexpr float kfRandScale = 1.0f / 4294967296.0f;

// Quasi-random points: i's digits in base b mirrored behind the point
// (the radical inverse). HaltonPoints writes count points ( inverse of i in
// base 2, inverse of i in base 3 ) for i = first, first + 1, ...
// HammersleyPoint answers ( i's bits reversed, exclusive-or scramble ) x
// 2^-32.
struct Vector2D;

void            HaltonPoints        ( u32 count, Vector2D* out, u32 first );
float           HammersleyPoint     ( u32 i, u32 scramble );

// The library's three generators, each seeded with 1 at start-up and never
// reseeded, so every run draws the same numbers in the same order of use:
// g_rngEffects feeds the particle manager's tables and new instances,
// g_rngSimulation is the noise table's alternative source, g_rngSpare is
// drawn by nothing.
extern RandomNumberGenerator g_rngSimulation;
extern RandomNumberGenerator g_rngEffects;
extern RandomNumberGenerator g_rngSpare;

#endif
