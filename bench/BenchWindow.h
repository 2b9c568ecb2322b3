#ifndef BENCH_BENCH_WINDOW_H
#define BENCH_BENCH_WINDOW_H

// glew before any other GL header
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <cstdlib>

//----------------------------------------------------------------//
// A square freeglut window of the side for benchmarks that draw, opened
// once and kept; false without a display. freeglut ends the process
// without a display, so it is probed first.
inline bool OpenBenchWindow ( const char* name, int side ) {
	static Display* probe = getenv ( "DISPLAY" ) ? XOpenDisplay ( nullptr ) : nullptr;
	static bool opened = false;
	if ( opened || !probe ) return opened;
	int argc = 1;
	char program [] = "bench";
	char* argv [] = { program, nullptr };
	glutInit ( &argc, argv );
	glutInitDisplayMode ( GLUT_RGBA | GLUT_DOUBLE );
	glutInitWindowSize ( side, side );
	glutCreateWindow ( name );
	opened = true;
	return true;
}

#endif
