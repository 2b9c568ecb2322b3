/*
 * Keeps the GL calls of the engine in two list macros and expands them into a struct of function
 * pointers, called as g_kgeGL.Name ( ... ). Each list applies the macro it is given to all its
 * lines: here that declares the members, in KGEGLFuncs.cpp it defines the forwarders and fills the
 * table. One new line in a list therefore adds member, forwarder and table entry together, and
 * they cannot drift apart. The table can be filled before a context exists, but entries past GL
 * 1.1 may be called only after InitExtensions has succeeded with a context current.
 */
#ifndef KGE_GL_FUNCS_H
#define KGE_GL_FUNCS_H

#include <GL/glew.h>

// Every OpenGL entry point the graphics code calls, as one table of function
// pointers. The engine calls GL only through g_kgeGL, so a test can put a
// table of its own in place to count, record or answer the calls (see
// tests/support/GLRecorder.h). Each line: result type, name without the
// "gl" prefix, parameter list, argument list.
#define KGE_GL_ENTRY_POINTS(X) \
	X ( void,           ActiveTexture,              ( GLenum texture ), ( texture )) \
	X ( void,           AttachShader,               ( GLuint program, GLuint shader ), ( program, shader )) \
	X ( void,           BindAttribLocation,         ( GLuint program, GLuint index, const GLchar* name ), ( program, index, name )) \
	X ( void,           BindBuffer,                 ( GLenum target, GLuint name ), ( target, name )) \
	X ( void,           BindFramebuffer,            ( GLenum target, GLuint name ), ( target, name )) \
	X ( void,           BindRenderbuffer,           ( GLenum target, GLuint name ), ( target, name )) \
	X ( void,           BindTexture,                ( GLenum target, GLuint name ), ( target, name )) \
	X ( void,           BindVertexArray,            ( GLuint name ), ( name )) \
	X ( void,           BlendEquation,              ( GLenum mode ), ( mode )) \
	X ( void,           BlendFunc,                  ( GLenum source, GLenum destination ), ( source, destination )) \
	X ( void,           BufferData,                 ( GLenum target, GLsizeiptr size, const void* data, GLenum usage ), ( target, size, data, usage )) \
	X ( GLenum,         CheckFramebufferStatus,     ( GLenum target ), ( target )) \
	X ( void,           Clear,                      ( GLbitfield mask ), ( mask )) \
	X ( void,           ClearColor,                 ( GLfloat r, GLfloat g, GLfloat b, GLfloat a ), ( r, g, b, a )) \
	X ( void,           CompileShader,              ( GLuint shader ), ( shader )) \
	X ( void,           CompressedTexImage2D,       ( GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLint border, GLsizei size, const void* data ), ( target, level, internalFormat, width, height, border, size, data )) \
	X ( GLuint,         CreateProgram,              (), ()) \
	X ( GLuint,         CreateShader,               ( GLenum type ), ( type )) \
	X ( void,           CullFace,                   ( GLenum mode ), ( mode )) \
	X ( void,           DeleteBuffers,              ( GLsizei count, const GLuint* names ), ( count, names )) \
	X ( void,           DeleteFramebuffers,         ( GLsizei count, const GLuint* names ), ( count, names )) \
	X ( void,           DeleteProgram,              ( GLuint name ), ( name )) \
	X ( void,           DeleteRenderbuffers,        ( GLsizei count, const GLuint* names ), ( count, names )) \
	X ( void,           DeleteShader,               ( GLuint name ), ( name )) \
	X ( void,           DeleteTextures,             ( GLsizei count, const GLuint* names ), ( count, names )) \
	X ( void,           DeleteVertexArrays,         ( GLsizei count, const GLuint* names ), ( count, names )) \
	X ( void,           DepthFunc,                  ( GLenum func ), ( func )) \
	X ( void,           DepthMask,                  ( GLboolean flag ), ( flag )) \
	X ( void,           Disable,                    ( GLenum cap ), ( cap )) \
	X ( void,           DisableVertexAttribArray,   ( GLuint index ), ( index )) \
	X ( void,           DrawArrays,                 ( GLenum mode, GLint first, GLsizei count ), ( mode, first, count )) \
	X ( void,           DrawElements,               ( GLenum mode, GLsizei count, GLenum type, const void* offset ), ( mode, count, type, offset )) \
	X ( void,           Enable,                     ( GLenum cap ), ( cap )) \
	X ( void,           EnableVertexAttribArray,    ( GLuint index ), ( index )) \
	X ( void,           Flush,                      (), ()) \
	X ( void,           FramebufferRenderbuffer,    ( GLenum target, GLenum attachment, GLenum renderbufferTarget, GLuint renderbuffer ), ( target, attachment, renderbufferTarget, renderbuffer )) \
	X ( void,           FramebufferTexture2D,       ( GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture, GLint level ), ( target, attachment, textureTarget, texture, level )) \
	X ( void,           GenBuffers,                 ( GLsizei count, GLuint* names ), ( count, names )) \
	X ( void,           GenFramebuffers,            ( GLsizei count, GLuint* names ), ( count, names )) \
	X ( void,           GenRenderbuffers,           ( GLsizei count, GLuint* names ), ( count, names )) \
	X ( void,           GenTextures,                ( GLsizei count, GLuint* names ), ( count, names )) \
	X ( void,           GenVertexArrays,            ( GLsizei count, GLuint* names ), ( count, names )) \
	X ( GLenum,         GetError,                   (), ()) \
	X ( void,           GetIntegerv,                ( GLenum name, GLint* value ), ( name, value )) \
	X ( void,           GetProgramInfoLog,          ( GLuint program, GLsizei size, GLsizei* length, GLchar* log ), ( program, size, length, log )) \
	X ( void,           GetProgramiv,               ( GLuint program, GLenum name, GLint* value ), ( program, name, value )) \
	X ( void,           GetShaderInfoLog,           ( GLuint shader, GLsizei size, GLsizei* length, GLchar* log ), ( shader, size, length, log )) \
	X ( void,           GetShaderiv,                ( GLuint shader, GLenum name, GLint* value ), ( shader, name, value )) \
	X ( const GLubyte*, GetString,                  ( GLenum name ), ( name )) \
	X ( GLint,          GetUniformLocation,         ( GLuint program, const GLchar* name ), ( program, name )) \
	X ( void,           LineWidth,                  ( GLfloat width ), ( width )) \
	X ( void,           LinkProgram,                ( GLuint program ), ( program )) \
	X ( void,           PixelStorei,                ( GLenum name, GLint value ), ( name, value )) \
	X ( void,           PointSize,                  ( GLfloat size ), ( size )) \
	X ( void,           PolygonMode,                ( GLenum face, GLenum mode ), ( face, mode )) \
	X ( void,           ReadPixels,                 ( GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels ), ( x, y, width, height, format, type, pixels )) \
	X ( void,           RenderbufferStorage,        ( GLenum target, GLenum format, GLsizei width, GLsizei height ), ( target, format, width, height )) \
	X ( void,           Scissor,                    ( GLint x, GLint y, GLsizei width, GLsizei height ), ( x, y, width, height )) \
	X ( void,           ShaderSource,               ( GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths ), ( shader, count, strings, lengths )) \
	X ( void,           TexImage2D,                 ( GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels ), ( target, level, internalFormat, width, height, border, format, type, pixels )) \
	X ( void,           TexParameteri,              ( GLenum target, GLenum name, GLint value ), ( target, name, value )) \
	X ( void,           TexSubImage2D,              ( GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels ), ( target, level, x, y, width, height, format, type, pixels )) \
	X ( void,           Uniform1f,                  ( GLint location, GLfloat value ), ( location, value )) \
	X ( void,           Uniform1i,                  ( GLint location, GLint value ), ( location, value )) \
	X ( void,           Uniform2fv,                 ( GLint location, GLsizei count, const GLfloat* values ), ( location, count, values )) \
	X ( void,           Uniform3fv,                 ( GLint location, GLsizei count, const GLfloat* values ), ( location, count, values )) \
	X ( void,           Uniform4fv,                 ( GLint location, GLsizei count, const GLfloat* values ), ( location, count, values )) \
	X ( void,           UniformMatrix4fv,           ( GLint location, GLsizei count, GLboolean transpose, const GLfloat* values ), ( location, count, transpose, values )) \
	X ( void,           UseProgram,                 ( GLuint name ), ( name )) \
	X ( void,           ValidateProgram,            ( GLuint program ), ( program )) \
	X ( void,           VertexAttribPointer,        ( GLuint index, GLint count, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer ), ( index, count, type, normalized, stride, pointer )) \
	X ( void,           Viewport,                   ( GLint x, GLint y, GLsizei width, GLsizei height ), ( x, y, width, height )) \

// Loader calls that are not GL entry points but must be replaceable with them:
// loading the extension entry points of the current context (true on
// success) and asking whether the context has an extension.
#define KGE_GL_LOADER_POINTS(X) \
	X ( bool,           InitExtensions,             (), ()) \
	X ( bool,           IsExtensionSupported,       ( const char* name ), ( name )) \

//================================================================//
// KGEGLFuncs
//================================================================//
struct KGEGLFuncs {

	// The BindBuffer line becomes void ( *BindBuffer ) ( GLenum target, GLuint name ); and
	// CreateProgram, with its empty pair, GLuint ( *CreateProgram ) (). The parentheses around a
	// parameter list keep its commas inside one macro argument. The last argument goes unused here
	// but must be accepted, as the forwarders need it. Names leave out the prefix because GLEW
	// defines many of the full names as macros, which would rewrite a member so called. The
	// pointers have plain C++ types without GL's calling convention, so they are set to
	// forwarders, not to GL functions themselves.
	#define KGE_GL_FUNC_MEMBER(result, name, params, args) result ( *name ) params;
	// Members follow the order of the lists, GL entries first and loader calls after them. None
	// has an initialiser, so a local KGEGLFuncs starts with indeterminate pointers, and a table
	// put together by hand must set each entry that will be called. Starting from Library () and
	// replacing single entries avoids gaps, since it fills the table from the same two lists. The
	// struct holds nothing but pointers, so plain assignment saves, swaps or restores a whole
	// table. In the lists above, the last line also ends in a backslash: the blank line after it
	// ends the macro, and text put there would join it.
	KGE_GL_ENTRY_POINTS ( KGE_GL_FUNC_MEMBER )
	KGE_GL_LOADER_POINTS ( KGE_GL_FUNC_MEMBER )
	#undef KGE_GL_FUNC_MEMBER

	// The table that calls the real GL library (through GLEW past GL 1.1).
	static KGEGLFuncs   Library     ();
};

// The one table behind the engine's GL calls, defined in KGEGLFuncs.cpp and filled from Library
// (). It is not const, so another table can be assigned to it; each call reads its pointer anew,
// and the change holds for all callers from their next call on. With the library's table,
// g_kgeGL.Clear ( mask ) runs LibraryClear, which calls glClear. It is set by a function call at
// start-up, so a static initialiser in another source file must not count on it being filled yet.
extern KGEGLFuncs g_kgeGL;

#endif
