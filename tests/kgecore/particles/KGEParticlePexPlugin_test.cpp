#include "ParticleFixture.h"

namespace {

class KGEParticlePexPluginTest : public ParticleFixture {};

//----------------------------------------------------------------//
// A loaded plug-in keeps the name of its file as load was given it; a new
// one has none.
TEST_F ( KGEParticlePexPluginTest, LoadKeepsTheFileName ) {
	Script (
		"loaded = KGEParticlePexPlugin.load ( writeFile ( 'kept.pex', '<particleEmitterConfig><speed a=\"2\"/></particleEmitterConfig>' ))\n"
		"made = KGEParticlePexPlugin.new ()\n" );
	KGEParticlePexPlugin* loaded = Global < KGEParticlePexPlugin >( "loaded" );
	KGEParticlePexPlugin* made = Global < KGEParticlePexPlugin >( "made" );
	ASSERT_TRUE ( loaded && made );
	EXPECT_EQ ( loaded->GetFileName (), Folder ().Path ( "kept.pex" ));
	EXPECT_EQ ( made->GetFileName (), "" );
}

} // namespace
