/*
 * Holds the process's one host callback record, built on first use.
 */
#include "kgecore/core/KGEHostCallbacks.h"

//----------------------------------------------------------------//
KGEHostCallbacks& KGEHostCallbacks::Get () {
	static KGEHostCallbacks sCallbacks;
	return sCallbacks;
}
