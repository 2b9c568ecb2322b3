// Emitter descriptions from outside: the text is read into a plug-in, which
// then starts a particle and renders it for a few steps with exactly the
// user registers it asks for, so a register index beyond its size shows as
// an overflow of the particle's row.

#include "FuzzInput.h"
#include "kgecore/particles/KGEParticleEmitter.h"
#include "kgecore/particles/KGEParticlePexPlugin.h"

#include <string>
#include <vector>

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	std::string text (( const char* )data, size );
	KGEParticlePexPlugin plugin;
	plugin.Parse ( text.c_str ());

	FUZZ_CHECK ( plugin.GetSize () >= 0 );
	FUZZ_CHECK ( plugin.GetEmissionCount () <= KGEParticleEmitter::MAX_EMISSION );
	// a system has no particles of so many registers, and refuses to run it
	if ( plugin.GetSize () > ( s32 )KGEParticleSystem::MAX_USER_REGISTERS ) return 0;

	std::vector < float > row ( KGEParticleSystem::PARTICLE_BLOCK + ( size_t )plugin.GetSize (), 0.0f );
	row [ 0 ] = 1.0f;
	row [ 1 ] = 2.0f;
	row [ 2 ] = 0.5f;
	row [ 3 ] = -0.5f;
	float* registers = row.data () + KGEParticleSystem::PARTICLE_BLOCK;

	plugin.OnInit ( row.data (), registers );
	KGEParticleSprite sprite {};
	for ( int i = 0; i < 3; ++i ) {
		plugin.OnRender ( row.data (), registers, sprite, i * 0.25f, ( i + 1 ) * 0.25f, 2.0f );
	}
	return 0;
}
