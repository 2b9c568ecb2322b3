#include "QNEffects/Src/AKUQNEffects.h"
#include "QNEffects/Src/QNEffectsStandIns.h"

//----------------------------------------------------------------//
void AKUQNEffectsInit () {
	QNEffects::GetOrCreate ();
	KGERegisterLuaClass < QNEffects >();
	KGERegisterLuaClass < QNParticleSystem >();
	KGERegisterLuaClass < QNParticleSystemData >();
}
