/*
 * Keeps the finder that Current calls, null until SetFinder stores one.
 */
#include "kgecore/core/KGESimServices.h"

KGESimServices::Finder KGESimServices::sFinder = nullptr;
