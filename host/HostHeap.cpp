/*
 * Decides from a setting, or failing that from the OpenGL renderer's name, whether the process
 * keeps its freed heap.
 */
#include "HostHeap.h"

#include "uslscore/system/USProcessMemory.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

namespace {

// Names that Mesa's software rasterizers put in their renderer string.
const char* const SOFTWARE_RENDERERS [] = { "llvmpipe", "softpipe", "swrast", "Software Rasterizer" };

bool IsSoftwareRenderer ( const char* renderer ) {
	// Null, which glGetString returns without a current context, counts as no software renderer.
	if ( !renderer ) return false;
	for ( const char* name : SOFTWARE_RENDERERS ) {
		if ( strstr ( renderer, name )) return true;
	}
	return false;
}

} // namespace

//----------------------------------------------------------------//
bool HostKeepsFreedHeap ( const char* setting, const char* renderer ) {
	// Only exactly "1" or "0" decides; unset, empty or "yes" falls through to the renderer.
	if ( setting && ( strcmp ( setting, "1" ) == 0 )) return true;
	if ( setting && ( strcmp ( setting, "0" ) == 0 )) return false;
	return IsSoftwareRenderer ( renderer );
}

//----------------------------------------------------------------//
void HostChooseHeapPolicy () {
	const char* renderer = reinterpret_cast < const char* >( glGetString ( GL_RENDERER ));
	if ( HostKeepsFreedHeap ( getenv ( "KGE_KEEP_FREED_HEAP" ), renderer )) {
		USProcessMemory::KeepFreedHeap ();
	}
}
