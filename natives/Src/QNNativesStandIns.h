#ifndef QN_NATIVES_STAND_INS_H
#define QN_NATIVES_STAND_INS_H

#include "kgecore/KGEStandIn.h"

// The game natives' scriptable classes until each is built.
KGE_STAND_IN_FACTORY ( QNDynamicMesh, KGELuaObject )

#endif
