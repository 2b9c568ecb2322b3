#ifndef US_SIMD_H
#define US_SIMD_H

// Which lane code the math classes build: SSE2 where the target has it,
// unless the build asks for the scalar forms everywhere (KGE_NO_SIMD), as
// the test step that runs those forms does. Code outside uslscore/math
// works through USFloat4 and its helpers and never tests this itself.
#if defined ( __SSE2__ ) && !defined ( KGE_NO_SIMD )
	#define US_SIMD_SSE2 1
	#include <emmintrin.h>
#else
	#define US_SIMD_SSE2 0
#endif

#endif
