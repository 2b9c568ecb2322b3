#ifndef KGE_FMOD_STAND_INS_H
#define KGE_FMOD_STAND_INS_H

#include "kgecore/KGEStandIn.h"

// The audio extension's scriptable classes until the audio layer is built.
KGE_STAND_IN_SINGLETON ( KGEFmodEventMgr, KGELuaObject )
KGE_STAND_IN_FACTORY ( KGEFmodEventInstance, KGELuaObject )
KGE_STAND_IN_FACTORY ( KGEFmodMicrophone, KGELuaObject )

#endif
