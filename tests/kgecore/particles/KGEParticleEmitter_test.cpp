#include "ParticleFixture.h"

namespace {

// Seeds the generator so that its next value is the one given.
void SeedToDraw ( int value ) {
	for ( u32 seed = 0;; ++seed ) {
		USRand::Seed ( seed );
		if ( USRand::Next () == value ) {
			USRand::Seed ( seed );
			return;
		}
	}
}

//----------------------------------------------------------------//
// A burst size is the draw's point in the range, truncated: the top of the
// range only on the generator's top value.
TEST_F ( ParticleFixture, TheTopOfABurstRangeComesOnlyWithTheGeneratorsTopValue ) {

	Script ( "emitter = KGEParticleEmitter.new () emitter:setEmission ( 2, 4 )" );
	KGEParticleEmitter* emitter = Global < KGEParticleEmitter >( "emitter" );
	ASSERT_TRUE ( emitter );

	struct Case { int mDraw; u32 mBurst; };
	const Case cases [] = {{ 0, 2 }, { 16383, 2 }, { 16384, 3 }, { 32766, 3 }, { USRand::MAX, 4 }};
	for ( const Case& c : cases ) {
		SeedToDraw ( c.mDraw );
		EXPECT_EQ ( emitter->RandomEmission (), c.mBurst ) << "draw " << c.mDraw;
	}
}

} // namespace
