#ifndef KGE_STAND_IN_CLASSES_H
#define KGE_STAND_IN_CLASSES_H

#include "kgecore/scene/KGEColor.h"
#include "kgecore/sim/KGECoroutine.h"
#include "kgecore/core/KGEEventSource.h"
#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/node/KGENode.h"
#include "kgecore/KGEStandIn.h"
#include "kgecore/scene/KGEProp.h"
#include "kgecore/scene/KGETransform.h"

// Engine classes whose subsystems are not built yet. Each exists under its own
// name, Lua form and bases so that the start-up list registers the whole Lua
// API; the class built later replaces its line here and keeps its place in
// the start-up list.

#endif
