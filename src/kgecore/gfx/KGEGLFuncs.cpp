#include "kgecore/gfx/KGEGLFuncs.h"

namespace {

// One forwarder per entry point: GLEW's names are macros over pointers that
// exist only once a context has loaded them, so they are read at each call.
#define KGE_GL_LIBRARY_FUNC(result, name, params, args) \
	result Library##name params { return gl##name args; }
KGE_GL_ENTRY_POINTS ( KGE_GL_LIBRARY_FUNC )
#undef KGE_GL_LIBRARY_FUNC

//----------------------------------------------------------------//
// Not experimental: that mode would also report an extension the context
// leaves out whenever the driver has its entry points.
bool LibraryInitExtensions () {
	return glewInit () == GLEW_OK;
}

//----------------------------------------------------------------//
bool LibraryIsExtensionSupported ( const char* name ) {
	return glewIsSupported ( name ) == GL_TRUE;
}

} // namespace

KGEGLFuncs g_kgeGL = KGEGLFuncs::Library ();

//----------------------------------------------------------------//
KGEGLFuncs KGEGLFuncs::Library () {

	KGEGLFuncs funcs;
	#define KGE_GL_LIBRARY_ENTRY(result, name, params, args) funcs.name = Library##name;
	KGE_GL_ENTRY_POINTS ( KGE_GL_LIBRARY_ENTRY )
	KGE_GL_LOADER_POINTS ( KGE_GL_LIBRARY_ENTRY )
	#undef KGE_GL_LIBRARY_ENTRY
	return funcs;
}
