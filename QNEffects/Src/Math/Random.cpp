/*
 * Turns a 32-bit seed into a repeatable stream of draws, and an index into evenly spread points
 * without touching a generator. Seeding fills 624 words; each draw tempers the next word, and the
 * draw that uses the last one rebuilds the whole table before it returns.
 */
#include "QNEffects/Src/Math/Random.h"
#include "QNEffects/Src/Math/Vector.h"
#include "zlcore/ZLAssert.h"

#include <cmath>

namespace {

constexpr u32 kuUpperMask   = 0x80000000;
constexpr u32 kuLowerMask   = 0x7FFFFFFF;
constexpr u32 kuMatrixA     = 0x9908B0DF;

//----------------------------------------------------------------//
u32 Twist ( u32 uWord, u32 uNextWord, u32 uPartner ) {
	// The low bit of the joined word, lost by the shift, decides whether kuMatrixA is mixed in.
	u32 y = ( uWord & kuUpperMask ) | ( uNextWord & kuLowerMask );
	return uPartner ^ ( y >> 1 ) ^ (( y & 1 ) ? kuMatrixA : 0 );
}

//----------------------------------------------------------------//
double RadicalInverse ( u32 i, u32 base ) {
	// The lowest digit gets the largest weight: 6 is 110 in base 2 and gives 0/2 + 1/4 + 1/8 =
	// 0.375. Index 0 gives 0.
	double inverse = 0.0;
	double digitScale = 1.0 / base;
	for ( ; i; i /= base ) {
		inverse += digitScale * ( i % base );
		digitScale /= base;
	}
	return inverse;
}

//----------------------------------------------------------------//
u32 ReverseBits ( u32 i ) {
	u32 reversed = 0;
	// All 32 rounds must run, even once i is 0, so that bit 0 ends at bit 31.
	for ( u32 bit = 0; bit < 32; ++bit, i >>= 1 ) {
		reversed = ( reversed << 1 ) | ( i & 1 );
	}
	return reversed;
}

} // namespace

// Defined in this order, so they are constructed in this order.
RandomNumberGenerator g_rngSimulation;
RandomNumberGenerator g_rngEffects;
RandomNumberGenerator g_rngSpare;

//================================================================//
// RandomNumberGenerator
//================================================================//

//----------------------------------------------------------------//
void RandomNumberGenerator::Fill ( u32 uSeed ) {
	this->m_aState [ 0 ] = uSeed;
	for ( u32 i = 1; i < kuN; ++i ) {
		this->m_aState [ i ] = this->m_aState [ i - 1 ] * 69069u;
	}
	this->m_uSeed = uSeed;
	this->m_uMTI = 0;
}

//----------------------------------------------------------------//
// The draw is the word read before any regeneration.
u32 RandomNumberGenerator::Next () {
	KGE_ASSERT_TEXT ( this->m_uMTI < kuN, "m_uMTI < N" );
	u32 y = this->m_aState [ this->m_uMTI % kuN ];
	// Regenerating here, not on the next call, keeps m_uMTI below kuN between calls, so Peek can
	// stay const.
	if ( ++this->m_uMTI >= kuN ) {
		this->Regenerate ();
		this->m_uMTI = 0;
	}
	return Temper ( y );
}

//----------------------------------------------------------------//
u32 RandomNumberGenerator::Peek () const {
	KGE_ASSERT_TEXT ( this->m_uMTI < kuN, "m_uMTI < N" );
	return Temper ( this->m_aState [ this->m_uMTI % kuN ]);
}

//----------------------------------------------------------------//
RandomNumberGenerator::RandomNumberGenerator () {
	this->Fill ( 1 );
}

//----------------------------------------------------------------//
void RandomNumberGenerator::Regenerate () {
	// Works in place, in rising order: from k = 227 on the partner is a word already rebuilt ( 227
	// + 397 wraps to 0 ), and k = 623 takes the new word 0 as its next. Another order changes the
	// sequence.
	for ( u32 k = 0; k < kuN; ++k ) {
		u32 uNext = this->m_aState [( k + 1 ) % kuN ];
		this->m_aState [ k ] = Twist ( this->m_aState [ k ], uNext, this->m_aState [( k + kuM ) % kuN ]);
	}
}

//----------------------------------------------------------------//
void RandomNumberGenerator::Seed ( u32 uSeed ) {
	// From seed 0 every word would be 0, and Twist of zeros is 0, so each draw would be 0 for
	// ever.
	this->Fill ( uSeed ? uSeed : 1 );
}

//----------------------------------------------------------------//
u32 RandomNumberGenerator::Temper ( u32 y ) {
	y ^= y >> 11;
	y ^= ( y << 7 ) & 0x9D2C5680;
	y ^= ( y << 15 ) & 0xEFC60000;
	y ^= y >> 18;
	return y;
}

//----------------------------------------------------------------//
float RandomNumberGenerator::ToUnitFloat ( u32 uDraw ) {
	float fUnit = ( float )uDraw * kfRandScale;
	// Draws from 0xFFFFFF80 up become 2^32 as floats, which scales to exactly 1.
	return fUnit < 1.0f ? fUnit : std::nextafter ( 1.0f, 0.0f );
}

//================================================================//
// Quasi-random points
//================================================================//

//----------------------------------------------------------------//
void HaltonPoints ( u32 count, Vector2D* out, u32 first ) {
	for ( u32 k = 0; k < count; ++k ) {
		u32 i = first + k;
		out [ k ].Set (( float )RadicalInverse ( i, 2 ), ( float )RadicalInverse ( i, 3 ));
	}
}

//----------------------------------------------------------------//
float HammersleyPoint ( u32 i, u32 scramble ) {
	return ( float )( ReverseBits ( i ) ^ scramble ) * kfRandScale;
}
