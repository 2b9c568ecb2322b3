#ifndef AKU_PARTICLES_H
#define AKU_PARTICLES_H

#include "kgecore/particles/KGEParticleCallbackPlugin.h"

#include <lua.hpp>

// Particle presets: native init and render functions published to scripts as
// callback plug-ins in a global table.

// Pushes a new callback plug-in set up with the functions and register count.
void    AKUNewParticleCallbackPlugin    ( lua_State* L, KGEParticleInitFunc initFunc, KGEParticleRenderFunc renderFunc, int size );
// Stores a new callback plug-in under the preset name in the global table, made when missing.
void    AKUSetParticlePreset            ( const char* tableName, const char* presetName, KGEParticleInitFunc initFunc, KGEParticleRenderFunc renderFunc, int size );

// The built-in preset "test" in the table "ParticlePresets", and its render function.
void    RegisterTestPreset              ();
void    TestPresetRender                ( float* particle, float* registers, KGEParticleSprite* sprite, float t0, float t1, float term );

#endif
