/*
 * Brings the effects library up in the current engine context, with the singleton made before the
 * script classes are registered.
 */
#include "QNEffects/Inc/QNParticleSystemData.h"
#include "QNEffects/Src/AKUQNEffects.h"
#include "QNEffects/Src/Core/Common.h"
#include "QNEffects/Src/QNEffects.h"
#include "QNEffects/Src/QNParticleSystem.h"

//----------------------------------------------------------------//
void AKUQNEffectsInit () {
	// True means disable here, as the parameter is bDisable.
	SetRuntimeSSE2Math ( true );
	KGEGlobals::GetOrCreateChecked < QNEffects >();
	KGERegisterLuaClass < QNEffects >();
	KGERegisterLuaClass < QNParticleSystem >();
	KGERegisterLuaClass < QNParticleSystemData >();
}
