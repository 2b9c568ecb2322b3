#include "QNEffects/Src/Core/Common.h"

//----------------------------------------------------------------//
// This runtime has no switch: its math routines run SSE code on x86_64
// whatever is asked, and nothing in the library relies on which code runs.
void SetRuntimeSSE2Math ( bool ) {
}
