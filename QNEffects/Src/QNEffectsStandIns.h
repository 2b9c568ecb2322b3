#ifndef QN_EFFECTS_STAND_INS_H
#define QN_EFFECTS_STAND_INS_H

#include "kgecore/KGEStandIn.h"

// The effects engine's scriptable classes until the effects engine is built.
KGE_STAND_IN_FACTORY ( QNParticleSystem, KGELuaObject )

#endif
